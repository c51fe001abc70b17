#include "Model.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

const std::map<std::string, std::string> kHolderOfKind = {
    {"aggregate", "QelAggregation"}, {"boolean", "QelBoolean"},
    {"integer", "QelInteger"},       {"link", "QelLink"},
    {"logical", "QelLogical"},       {"real", "QelReal"},
    {"string", "QelString"}};

template <class Range, class Value>
bool Contains(const Range& range, const Value& value) {
  return std::find(range.begin(), range.end(), value) != range.end();
}

// Names that must all differ.
class Scope {
 public:
  void Add(const Word& name) {
    const auto [first, isNew] = seen_.emplace(name.text, name.where);
    if (isNew) return;
    throw SchemaError(name.where,
                      name.text + " stands twice; first at " + first->second.ToString());
  }

  void Add(const std::vector<Word>& names) {
    for (const Word& name : names) Add(name);
  }

  bool Has(const std::string& name) const { return seen_.contains(name); }

 private:
  std::map<std::string, Location> seen_;
};

// Names that must differ in C++ as well, where a keyword or a macro gains an underscore. Names that
// are the same in the schema are left to a Scope.
class IdentifierScope {
 public:
  explicit IdentifierScope(const Macros& macros) : macros_(macros) {}

  // Answers the name in C++.
  std::string Add(const Word& name) {
    const auto [first, isNew] = seen_.emplace(Identifier(name.text, macros_), name);
    if (isNew || first->second.text == name.text) return first->first;
    throw SchemaError(name.where, name.text + " and " + first->second.text + " are both " +
                                      first->first + " in C++; " + first->second.text +
                                      " stands at " + first->second.where.ToString());
  }

 private:
  const Macros& macros_;
  std::map<std::string, Word> seen_;
};

// The one explicit attribute of this name among `positions`.
const Member& FindExplicit(const std::vector<const Member*>& positions, const Word& name,
                           const std::string& among) {
  const auto matches = [&](const Member* member) {
    return member->name.text == name.text && member->role != Role::Inverse;
  };
  const auto count = std::count_if(positions.begin(), positions.end(), matches);
  if (count == 1) return **std::find_if(positions.begin(), positions.end(), matches);
  throw SchemaError(name.where, among + (count == 0 ? " no" : " more than one") +
                                    " explicit attribute " + name.text);
}

// The positions that the members of these classes make, taken in this order.
std::vector<const Member*> LayOut(const std::vector<const Entity*>& classes) {
  std::vector<const Member*> positions;
  for (const Entity* part : classes) {
    for (const Member& member : part->members) {
      if (member.role == Role::Redeclared) {
        *std::find_if(positions.begin(), positions.end(), [&](const Member* inherited) {
          return inherited->origin == member.origin;
        }) = &member;
      } else {
        positions.push_back(&member);
      }
    }
  }
  std::stable_partition(positions.begin(), positions.end(),
                        [](const Member* m) { return m->role != Role::Inverse; });
  return positions;
}

class Builder {
 public:
  Builder(const Declarations& declarations, const Macros& macros, Model& model)
      : in_(declarations), macros_(macros), model_(model) {}

  void Build() {
    DeclareTypes();
    for (const ListDeclaration& enumeration : in_.enumerations) AddEnumeration(enumeration);
    for (const ListDeclaration& select : in_.selects) AddSelect(select);
    NumberEntities();
    for (Entity& entity : model_.entities) Derive(entity);
    for (const Entity& entity : model_.entities) {
      for (const Entity* ancestor : entity.ancestors) {
        EntityNamed(ancestor->name).descendants.push_back(&entity);
      }
    }
    AddSubtypeLists();
    AddSteps();
  }

 private:
  enum class Kind { Enumeration, Select, Defined, Entity };

  void DeclareTypes() {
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

  Kind KindOf(const Word& name) const {
    const auto found = kinds_.find(name.text);
    if (found == kinds_.end()) throw SchemaError(name.where, "unknown type " + name.text);
    return found->second;
  }

  Entity& EntityNamed(const Word& name) const {
    const auto found = entities_.find(name.text);
    if (found == entities_.end()) throw SchemaError(name.where, "unknown entity " + name.text);
    return *found->second;
  }

  const EntityDeclaration& DeclarationOf(const Entity& entity) const {
    return *byNumber_.at(entity.number);
  }

  void AddEnumeration(const ListDeclaration& declaration) {
    Scope().Add(declaration.items);
    IdentifierScope identifiers(macros_);
    Enumeration enumeration{declaration.name, {}};
    for (const Word& literal : declaration.items) {
      enumeration.literals.push_back({literal.text, identifiers.Add(literal)});
    }
    model_.enumerations.push_back(std::move(enumeration));
  }

  void AddSelect(const ListDeclaration& declaration) {
    Scope().Add(declaration.items);
    Select select{declaration.name, {}, {}};
    for (const Word& type : declaration.items) {
      select.memberTypes.push_back({type.text, KindOf(type) == Kind::Entity});
    }
    std::set<std::string> reached;
    CollectEnumerations(declaration, reached, select.enumerations);
    model_.selects.push_back(std::move(select));
  }

  void CollectEnumerations(const ListDeclaration& select, std::set<std::string>& reached,
                           std::vector<std::string>& enumerations) const {
    for (const Word& type : select.items) {
      if (!reached.insert(type.text).second) continue;
      if (KindOf(type) == Kind::Enumeration) enumerations.push_back(type.text);
      for (const ListDeclaration& nested : in_.selects) {
        if (nested.name.text == type.text) CollectEnumerations(nested, reached, enumerations);
      }
    }
  }

  void NumberEntities() {
    for (const EntityDeclaration& declaration : in_.entities) {
      const auto [first, isNew] = byNumber_.emplace(declaration.number, &declaration);
      if (isNew) continue;
      throw SchemaError(declaration.name.where, "type number " +
                                                    std::to_string(declaration.number) +
                                                    " is taken by " + first->second->name.text);
    }
    model_.entities.reserve(byNumber_.size());  // They must not move from here on.
    int expected = kFirstTypeNumber;
    for (const auto& [number, declaration] : byNumber_) {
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

  // Gives `entity` its ancestors, members and positions, after doing so for its supertypes.
  void Derive(Entity& entity) {
    if (derived_.contains(&entity)) return;
    if (!begun_.insert(&entity).second) {
      throw SchemaError(entity.name.where, entity.name.text + " is its own ancestor");
    }
    Scope().Add(DeclarationOf(entity).supertypes);
    for (const Word& name : DeclarationOf(entity).supertypes) {
      Entity& supertype = EntityNamed(name);
      Derive(supertype);
      entity.supertypes.push_back(&supertype);
      for (const Entity* ancestor : supertype.Parts()) {
        if (!Contains(entity.ancestors, ancestor)) entity.ancestors.push_back(ancestor);
      }
    }
    AddMembers(entity);
    entity.positions = LayOut(entity.Parts());
    derived_.insert(&entity);
  }

  void AddMembers(Entity& entity) const {
    const std::vector<const Member*> inherited = LayOut(entity.ancestors);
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

      const auto namesake = std::find_if(inherited.begin(), inherited.end(), [&](const Member* m) {
        return m->identifier == identifier;
      });
      if (attribute.role != Role::Redeclared && namesake != inherited.end()) {
        const std::string& inheritedName = (*namesake)->name.text;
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
      member.origin =
          attribute.role == Role::Redeclared
              ? FindExplicit(inherited, attribute.name, entity.name.text + " inherits").origin
              : &member;
    }
  }

  std::string HolderOf(const AttributeDeclaration& attribute) const {
    const Word& type = attribute.type;
    if (attribute.role == Role::Inverse) return kHolderOfKind.at("aggregate");
    if (kHolderOfKind.contains(type.text)) return kHolderOfKind.at(type.text);
    if (KindOf(type) == Kind::Enumeration || KindOf(type) == Kind::Select) return type.text;
    throw SchemaError(type.where, type.text + " has no holder class; write link, string, real...");
  }

  void AddSubtypeLists() const {
    Scope foreignSchemas;
    foreignSchemas.Add(in_.foreignSchemas);
    for (const Word& schema : in_.foreignSchemas) {
      if (schema.text == kSchemaName) {
        throw SchemaError(schema.where, schema.text + " is this schema, which is not foreign");
      }
    }
    Scope listed;
    for (const SubtypeList& list : in_.subtypeLists) {
      listed.Add(list.entity);
      AddSubtypeList(list, foreignSchemas);
    }
    for (const Entity& entity : model_.entities) {
      if (entity.descendants.empty() || listed.Has(entity.name.text)) continue;
      throw SchemaError(entity.name.where, entity.name.text + " has subtypes, but no subtype list");
    }
  }

  void AddSubtypeList(const SubtypeList& list, const Scope& foreignSchemas) const {
    Entity& entity = EntityNamed(list.entity);
    Scope entries;
    for (const auto& [schema, name, again] : list.entries) {
      if (schema.empty() && !Contains(entity.descendants, &EntityNamed(name))) {
        throw SchemaError(name.where, name.text + " is no descendant of " + entity.name.text);
      }
      if (!schema.empty() && !foreignSchemas.Has(schema)) {
        throw SchemaError(name.where, "unknown schema " + schema);
      }
      const std::string qualified =
          schema.empty() ? EntityNamed(name).QualifiedName() : schema + "::" + name.text;
      if (!again) entries.Add({qualified, name.where});
      if (!entries.Has(qualified)) {
        throw SchemaError(name.where, name.text + " did not stand before");
      }
      entity.subtypeList.push_back(qualified);
    }
    for (const Entity* descendant : entity.descendants) {
      if (entries.Has(descendant->QualifiedName())) continue;
      throw SchemaError(list.entity.where,
                        "the list lacks the descendant " + descendant->name.text);
    }
  }

  // For each type that refers, and there for each position: the inverse members that it feeds.
  using Chains = std::map<int, std::vector<const Member*>>;
  using ChainsByTypeNumber = std::map<int, Chains>;

  void AddRelation(const Member& inverse, const AttributeDeclaration& declaration,
                   ChainsByTypeNumber& chains) const {
    const Entity& declared = EntityNamed(declaration.type);
    const Member& forward =
        FindExplicit(declared.positions, declaration.forward, declared.name.text + " has");
    std::vector<const Entity*> sources = declared.descendants;
    sources.push_back(&declared);
    for (const Entity* source : sources) {
      const int position = source->PositionOf(forward);
      const Member& member = *source->positions[position];
      if (member.holder != "QelLink" && member.holder != "QelAggregation") {
        throw SchemaError(inverse.name.where, member.owner->name.text + '.' + member.name.text +
                                                  " is neither a link nor an aggregate");
      }
      chains[source->number][position].push_back(&inverse);
    }
  }

  void AddSteps() const {
    ChainsByTypeNumber chains;
    for (const Entity& target : model_.entities) {
      for (std::size_t i = 0; i < target.members.size(); ++i) {
        if (target.members[i].role != Role::Inverse) continue;
        AddRelation(target.members[i], DeclarationOf(target).attributes[i], chains);
      }
    }

    Scope().Add(in_.steps);
    for (const Word& name : in_.steps) {
      ResolutionStep step{&EntityNamed(name), {}};
      const auto node = chains.extract(step.source->number);
      if (!node) throw SchemaError(name.where, name.text + " feeds no inverse attribute");
      for (const auto& [position, chain] : node.mapped()) {
        step.sections.push_back({step.source->positions[position], chain});
      }
      model_.steps.push_back(std::move(step));
    }
    if (!chains.empty()) {
      const Word& name = byNumber_.at(chains.begin()->first)->name;
      throw SchemaError(name.where, name.text + " feeds an inverse attribute, but has no step");
    }
  }

  const Declarations& in_;
  const Macros& macros_;
  Model& model_;
  std::map<std::string, Kind> kinds_;
  std::map<std::string, Entity*> entities_;
  std::map<int, const EntityDeclaration*> byNumber_;
  std::set<const Entity*> begun_;
  std::set<const Entity*> derived_;
};

}  // namespace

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
  return ExplicitCount() -
         static_cast<int>(std::count_if(members.begin(), members.end(), isExplicit));
}

int Entity::PositionOf(const Member& member) const {
  const auto found = std::find_if(positions.begin(), positions.end(),
                                  [&](const Member* m) { return m->origin == member.origin; });
  return static_cast<int>(found - positions.begin());
}

Model::Model(const Declarations& declarations, const Macros& macros) {
  Builder(declarations, macros, *this).Build();
}

}  // namespace qelgen
