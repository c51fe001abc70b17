/*
 * Turns the declarations read from the schema into a checked Model in which pointers replace
 * names. Constructing a Model runs one Builder over it, whose steps have a fixed order: the kinds
 * of all names, then enumerations and selects, then numbered entities, then what each inherits.
 * Each entity keeps pointers into its ancestors and their members, so the vectors that hold them
 * get their full capacity before they are filled. LayOut decides which member holds which
 * position, and the queries of Entity read that layout. A fault throws a SchemaError out of the
 * constructor, so no half-built model is left.
 */
#include "Model.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "ModelBuilder.h"
#include "Names.h"
#include "Selects.h"
#include "Text.h"

namespace qelgen {
namespace {

// HolderOf looks here before it looks among the declared types, so these words win over a declared
// type of the same name.
const std::map<std::string, std::string> kHolderOfKind = {
    {"aggregate", "QelAggregation"}, {"boolean", "QelBoolean"},
    {"integer", "QelInteger"},       {"link", "QelLink"},
    {"logical", "QelLogical"},       {"real", "QelReal"},
    {"string", "QelString"}};

// Names that must differ in C++ as well, where a keyword or a macro gains an underscore. Names that
// are the same in the schema are left to a Scope.
class IdentifierScope {
 public:
  explicit IdentifierScope(const Macros& macros) : macros_(macros) {}

  // Answers the name in C++.
  std::string Add(const Word& name) {
    const auto [first, isNew] = seen_.emplace(Identifier(name.text, macros_), name);
    // The same text again passes and gets the same identifier; only a different text that comes to
    // the same C++ name is refused.
    if (isNew || first->second.text == name.text) return first->first;
    throw SchemaError(name.where, name.text + " and " + first->second.text + " are both " +
                                      first->first + " in C++; " + first->second.text +
                                      " stands at " + first->second.where.ToString());
  }

 private:
  const Macros& macros_;
  std::map<std::string, Word> seen_;
};

}  // namespace

// The positions that the members of these classes make, taken in this order.
std::vector<const Member*> LayOut(const std::vector<const Entity*>& classes) {
  std::vector<const Member*> positions;
  // Keyed by the member that introduced the attribute, so a later redeclaration finds the same
  // slot and the last one keeps it. The origin must be laid out earlier, or at() throws: classes
  // come after their ancestors.
  std::unordered_map<const Member*, std::size_t> indexOfOrigin;
  for (const Entity* part : classes) {
    for (const Member& member : part->members) {
      if (member.role == Role::Redeclared) {
        positions[indexOfOrigin.at(member.origin)] = &member;
      } else {
        indexOfOrigin.emplace(&member, positions.size());
        positions.push_back(&member);
      }
    }
  }
  // Explicit members go first, each group keeping its order. If A holds x and the inverse y, and B
  // adds z and redeclares x, the positions A.x, A.y, B.z become B.x, A.y, B.z and end as B.x, B.z,
  // A.y. The indexes noted above no longer hold.
  std::stable_partition(positions.begin(), positions.end(),
                        [](const Member* m) { return m->role != Role::Inverse; });
  return positions;
}

void Builder::Build() {
  DeclareTypes();
  for (const ListDeclaration& enumeration : in_.enumerations) AddEnumeration(enumeration);
  AddSelects();
  NumberEntities();
  CountListEntries();
  DeriveAll();
  // Runs by type number once all ancestors are known, so that descendants come out in that order,
  // whatever order DeriveAll took.
  for (const Entity& entity : model_.entities) {
    for (const Entity* ancestor : entity.ancestors) {
      EntityAt(ancestor->number).descendants.push_back(&entity);
    }
  }
  AddSubtypeLists();
  AddSteps();
}

void Builder::DeclareTypes() {
  // One scope spans all the kinds, so an entity and a select may not share a name. All are
  // declared before a type is looked up, so a type may be named ahead of its declaration.
  Scope scope;
  const auto declare = [&](const Word& name, Kind kind) {
    scope.Add(name);
    kinds_[name.text] = kind;
    if (kind == Kind::Defined) return;  // It has no class.
    const std::string fault = WhyNoClassName(name.text, macros_);
    if (!fault.empty()) throw SchemaError(name.where, fault + ", so no class can take it");
  };
  for (const auto& enumeration : in_.enumerations) declare(enumeration.name, Kind::Enumeration);
  for (const auto& select : in_.selects) declare(select.name, Kind::Select);
  for (const auto& name : in_.definedTypes) declare(name, Kind::Defined);
  for (const auto& entity : in_.entities) declare(entity.name, Kind::Entity);
}

void Builder::AddEnumeration(const ListDeclaration& declaration) {
  Scope().Add(declaration.items);
  IdentifierScope identifiers(macros_);
  Enumeration enumeration{declaration.name, {}};
  for (const Word& literal : declaration.items) {
    enumeration.literals.push_back({literal.text, identifiers.Add(literal)});
  }
  model_.enumerations.push_back(std::move(enumeration));
}

void Builder::AddSelects() {
  for (const ListDeclaration& declaration : in_.selects) {
    Scope().Add(declaration.items);
    Select select{declaration.name, {}, {}};
    for (const Word& type : declaration.items) {
      // KindOf knows only declared names, so a built-in kind such as string is refused here unless
      // the schema declares a type of that name.
      select.memberTypes.push_back({type.text, KindOf(type) == Kind::Entity});
    }
    model_.selects.push_back(std::move(select));
  }
  std::set<std::string, std::less<>> enumerationNames;
  for (const ListDeclaration& enumeration : in_.enumerations) {
    enumerationNames.insert(enumeration.name.text);
  }
  // Result i belongs to declaration i, and the loop above pushed the selects in that same order,
  // so the index joins them.
  std::vector<std::vector<std::string>> enumerations =
      EnumerationsOfSelects(in_.selects, enumerationNames);
  for (std::size_t i = 0; i < enumerations.size(); ++i) {
    model_.selects[i].enumerations = std::move(enumerations[i]);
  }
}

void Builder::NumberEntities() {
  for (const EntityDeclaration& declaration : in_.entities) {
    const auto [first, isNew] = byNumber_.emplace(declaration.number, &declaration);
    if (isNew) continue;
    throw SchemaError(declaration.name.where, "type number " + std::to_string(declaration.number) +
                                                  " is taken by " + first->second->name.text);
  }
  model_.entities.reserve(byNumber_.size());  // They must not move from here on.
  int expected = kFirstTypeNumber;
  for (const auto& [number, declaration] : byNumber_) {
    // Numbers 11, 12, 14 stop at 14, where 13 is expected. Once all pass, entity n stands at index
    // n - 11, on which Index and EntityAt rely without a check.
    if (number != expected) {
      throw SchemaError(declaration->name.where,
                        "type numbers run from " + std::to_string(kFirstTypeNumber) +
                            " without gaps: expected " + std::to_string(expected) + ", not " +
                            std::to_string(number));
    }
    Entity& entity = model_.entities.emplace_back();
    entity.name = declaration->name;
    entity.area = declaration->area;
    entity.number = expected++;
    entities_[entity.name.text] = &entity;
  }
}

void Builder::DeriveAll() {
  std::vector<bool> isBegun(model_.entities.size(), false);
  std::vector<bool> isDerived(model_.entities.size(), false);
  std::vector<std::pair<Entity*, std::size_t>> path;  // Entity, next supertype.
  const auto begin = [&](Entity& entity) {
    isBegun[Index(entity)] = true;
    Scope().Add(DeclarationOf(entity).supertypes);
    path.emplace_back(&entity, 0);
  };
  for (Entity& start : model_.entities) {
    if (isDerived[Index(start)]) continue;
    begin(start);
    while (!path.empty()) {
      Entity& entity = *path.back().first;
      const std::vector<Word>& names = DeclarationOf(entity).supertypes;
      if (path.back().second == names.size()) {
        Derive(entity);
        isDerived[Index(entity)] = true;
        path.pop_back();
        continue;
      }
      const Word& name = names[path.back().second];
      Entity& supertype = EntityNamed(name);
      // A supertype not yet derived goes on the path while the counter stays, so its name is
      // looked up again once it is derived, and only then does it join the supertypes. If 11 names
      // 12, then 12 is derived first.
      if (isDerived[Index(supertype)]) {
        entity.supertypes.push_back(&supertype);
        ++path.back().second;
      } else if (isBegun[Index(supertype)]) {
        // Begun but not derived means that it is still on the path, so it leads back to itself; an
        // entity that names itself ends here too.
        throw SchemaError(supertype.name.where, supertype.name.text + " is its own ancestor");
      } else {
        begin(supertype);
      }
    }
  }
}

void Builder::CountListEntries() {
  const std::size_t count = model_.entities.size();
  subtypes_.assign(count, {});
  for (Entity& entity : model_.entities) {
    for (const Word& name : DeclarationOf(entity).supertypes) {
      const auto found = entities_.find(name.text);
      // An unknown supertype is passed over, as DeriveAll refuses it through EntityNamed.
      if (found != entities_.end()) subtypes_[Index(*found->second)].push_back(&entity);
    }
  }
  listEntries_.assign(count, 0);
  ancestorOf_.assign(count, 0);
  descendantsFound_.assign(count, 0);
  ancestorsLeft_ = count;
  for (const SubtypeList& list : in_.subtypeLists) {
    const auto found = entities_.find(list.entity.text);
    if (found == entities_.end()) continue;  // Reported with the lists.
    listEntries_[Index(*found->second)] += list.entries.size();
    ancestorsLeft_ += list.entries.size();
  }
}

void Builder::Derive(Entity& entity) {
  for (const Entity* supertype : entity.supertypes) {
    for (const Entity* ancestor : supertype->Parts()) {
      const std::size_t index = Index(*ancestor);
      // The number of the last taker is the mark, so nothing needs clearing between entities, and
      // 0 marks none. If B and C both derive from A, then D of B and C takes A and B through the
      // first and only C through the second.
      if (ancestorOf_[index] == entity.number) continue;
      ancestorOf_[index] = entity.number;
      entity.ancestors.push_back(ancestor);
      ++descendantsFound_[index];
      // Compared before it is lowered. A chain of five entities without lists starts at 5 but
      // holds 10 pairs of entity and ancestor, so the sixth found reads 0 and refuses.
      if (ancestorsLeft_-- == 0) RefuseShortList();
    }
  }
  if (entity.ancestors.size() > kMostAncestors) {
    throw SchemaError(entity.name.where,
                      Fill("${name} has ${count} ancestors, more than ${most}, the most with which "
                           "compilers build a class in seconds, as its ancestors are virtual bases",
                           {{"name", entity.name.text},
                            {"count", std::to_string(entity.ancestors.size())},
                            {"most", std::to_string(kMostAncestors)}}));
  }
  AddMembers(entity);
  entity.positions = LayOut(entity.Parts());
  for (std::size_t i = 0; i < entity.positions.size(); ++i) {
    // Keyed by origin, not by the member in the slot, so a redeclared member and the one it
    // replaces lead to the same position.
    entity.positionOfOrigin.emplace(entity.positions[i]->origin, static_cast<int>(i));
  }
}

void Builder::AddMembers(Entity& entity) const {
  // Where two supertypes each redeclare one attribute, a single slot remains, so it can be
  // redeclared again. Unrelated attributes of one name keep a slot each, and Explicit refuses to
  // choose.
  const std::vector<const Member*> inheritedPositions = LayOut(entity.ancestors);
  const MemberIndex inherited(inheritedPositions);
  const std::vector<AttributeDeclaration>& attributes = DeclarationOf(entity).attributes;
  entity.members.reserve(attributes.size());  // They must not move from here on.
  Scope scope;
  IdentifierScope identifiers(macros_);
  bool inversesBegun = false;
  for (const AttributeDeclaration& attribute : attributes) {
    scope.Add(attribute.name);
    const std::string identifier = identifiers.Add(attribute.name);
    if (inversesBegun && attribute.role != Role::Inverse) {
      throw SchemaError(attribute.name.where, "explicit attributes stand before inverse ones");
    }
    inversesBegun = attribute.role == Role::Inverse;

    // Compares C++ identifiers, inverse members included, so it catches an equal name and also a
    // different one that becomes equal in C++.
    const Member* namesake = inherited.WithIdentifier(identifier);
    if (attribute.role != Role::Redeclared && namesake != nullptr) {
      const std::string& inheritedName = namesake->name.text;
      throw SchemaError(
          attribute.name.where,
          Fill(inheritedName == attribute.name.text
                   ? "${name} is inherited; redeclare it or rename it"
                   : "${name} is ${identifier} in C++, as the inherited ${inherited} is",
               {{"name", attribute.name.text},
                {"identifier", identifier},
                {"inherited", inheritedName}}));
    }

    Member& member = entity.members.emplace_back();
    member.name = attribute.name;
    member.identifier = identifier;
    member.role = attribute.role;
    member.holder = HolderOf(attribute);
    member.holderIsInSchema = kinds_.contains(member.holder);
    member.owner = &entity;
    // Takes the origin of the inherited member, not its address, so a chain of redeclarations
    // points straight at the member that introduced the attribute.
    member.origin = attribute.role == Role::Redeclared
                        ? inherited.Explicit(attribute.name, entity.name.text + " inherits").origin
                        : &member;
  }
}

std::string Builder::HolderOf(const AttributeDeclaration& attribute) const {
  const Word& type = attribute.type;
  if (attribute.role == Role::Inverse) return kHolderOfKind.at("aggregate");
  if (kHolderOfKind.contains(type.text)) return kHolderOfKind.at(type.text);
  // A select or an enumeration is its own holder. An entity or a defined type has none and is
  // refused below; KindOf itself refuses an undeclared name.
  if (KindOf(type) == Kind::Enumeration || KindOf(type) == Kind::Select) return type.text;
  throw SchemaError(type.where, type.text + " has no holder class; write link, string, real...");
}

std::string Entity::QualifiedName() const { return std::string(kSchemaName) + "::" + name.text; }

std::vector<const Entity*> Entity::Parts() const {
  std::vector<const Entity*> parts = ancestors;
  parts.push_back(this);
  return parts;
}

int Entity::ExplicitCount() const { return static_cast<int>(positions.size()) - InverseCount(); }

int Entity::InverseCount() const {
  return static_cast<int>(std::count_if(positions.begin(), positions.end(),
                                        [](const Member* m) { return m->role == Role::Inverse; }));
}

int Entity::StartIndex() const {
  const auto isExplicit = [](const Member& member) { return member.role != Role::Inverse; };
  // Own redeclared members are subtracted although they add no position. With a and b inherited, c
  // added and a redeclared, 3 explicit positions less 2 own members give 1, while the redeclared a
  // stands at 0.
  return ExplicitCount() -
         static_cast<int>(std::count_if(members.begin(), members.end(), isExplicit));
}

int Entity::PositionOf(const Member& member) const { return positionOfOrigin.at(member.origin); }

Model::Model(const Declarations& declarations, const Macros& macros) {
  Builder(declarations, macros, *this).Build();
}

}  // namespace qelgen
