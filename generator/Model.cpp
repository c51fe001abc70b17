#include "Model.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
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

// The members among some positions, by identifier and, of the explicit ones, by name.
class MemberIndex {
 public:
  explicit MemberIndex(const std::vector<const Member*>& positions) {
    for (const Member* member : positions) {
      byIdentifier_.emplace(member->identifier, member);  // The first of an identifier stays.
      if (member->role == Role::Inverse) continue;
      auto& [first, count] = explicitByName_[member->name.text];
      if (count++ == 0) first = member;
    }
  }

  const Member* WithIdentifier(const std::string& identifier) const {
    const auto found = byIdentifier_.find(identifier);
    return found == byIdentifier_.end() ? nullptr : found->second;
  }

  // The one explicit attribute of this name.
  const Member& Explicit(const Word& name, const std::string& among) const {
    const auto found = explicitByName_.find(name.text);
    const int count = found == explicitByName_.end() ? 0 : found->second.second;
    if (count == 1) return *found->second.first;
    throw SchemaError(name.where, among + (count == 0 ? " no" : " more than one") +
                                      " explicit attribute " + name.text);
  }

 private:
  std::unordered_map<std::string, const Member*> byIdentifier_;
  std::unordered_map<std::string, std::pair<const Member*, int>> explicitByName_;
};

// The positions that the members of these classes make, taken in this order.
std::vector<const Member*> LayOut(const std::vector<const Entity*>& classes) {
  std::vector<const Member*> positions;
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
  std::stable_partition(positions.begin(), positions.end(),
                        [](const Member* m) { return m->role != Role::Inverse; });
  return positions;
}

// No step of the builder recurses, nor takes longer than about the size of what it reads and
// makes: a schema may nest as deep as it likes.
class Builder {
 public:
  Builder(const Declarations& declarations, const Macros& macros, Model& model)
      : in_(declarations), macros_(macros), model_(model) {}

  void Build() {
    DeclareTypes();
    for (const ListDeclaration& enumeration : in_.enumerations) AddEnumeration(enumeration);
    AddSelects();
    NumberEntities();
    CountListEntries();
    DeriveAll();
    for (const Entity& entity : model_.entities) {
      for (const Entity* ancestor : entity.ancestors) {
        EntityAt(ancestor->number).descendants.push_back(&entity);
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

  Entity& EntityAt(int number) const {
    return model_.entities[static_cast<std::size_t>(number - kFirstTypeNumber)];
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

  void AddSelects() {
    for (const ListDeclaration& declaration : in_.selects) {
      Scope().Add(declaration.items);
      Select select{declaration.name, {}, {}};
      for (const Word& type : declaration.items) {
        select.memberTypes.push_back({type.text, KindOf(type) == Kind::Entity});
      }
      model_.selects.push_back(std::move(select));
    }
    std::vector<std::vector<std::string>> enumerations = EnumerationsOfSelects();
    for (std::size_t i = 0; i < enumerations.size(); ++i) {
      model_.selects[i].enumerations = std::move(enumerations[i]);
    }
  }

  // For each select, the enumerations that a walk reaches which takes each type once, depth first,
  // from its member types in their order. The select itself is not taken at first, so where it
  // lies on a cycle of selects its walk enters it again where the cycle comes back to it. Where a
  // walk comes to a select that does not reach back to it, it takes what a walk from that select
  // reaches, that select taken at first, as that is what it would reach itself, in the same order.
  // So each walk goes through the selects of its own cycle only, and the selects are answered in
  // the order in which Tarjan's algorithm closes their cycles, each after all that it reaches.
  std::vector<std::vector<std::string>> EnumerationsOfSelects() const {
    const std::size_t count = in_.selects.size();
    std::unordered_map<std::string, std::size_t> indexOf;
    for (std::size_t i = 0; i < count; ++i) indexOf[in_.selects[i].name.text] = i;
    std::vector<std::vector<std::size_t>> nested(count);
    for (std::size_t i = 0; i < count; ++i) {
      for (const Word& type : in_.selects[i].items) {
        const auto found = indexOf.find(type.text);
        if (found != indexOf.end()) nested[i].push_back(found->second);
      }
    }
    std::vector<std::size_t> cycleOf(count, 0);
    std::vector<std::size_t> closingOrder;
    FindCycles(nested, cycleOf, closingOrder);
    std::vector<std::size_t> cycleSize(count, 0);
    for (const std::size_t cycle : cycleOf) ++cycleSize[cycle];

    std::vector<std::vector<std::string>> fromOutside(count);  // The select taken at first.
    const auto walk = [&](std::size_t root, bool isRootTaken) {
      std::vector<std::string> answer;
      std::unordered_set<std::string> reached;
      if (isRootTaken) reached.insert(in_.selects[root].name.text);
      std::vector<std::pair<std::size_t, std::size_t>> path = {{root, 0}};  // Select, next item.
      while (!path.empty()) {
        const std::vector<Word>& items = in_.selects[path.back().first].items;
        if (path.back().second == items.size()) {
          path.pop_back();
          continue;
        }
        const Word& type = items[path.back().second++];
        if (!reached.insert(type.text).second) continue;
        if (KindOf(type) == Kind::Enumeration) answer.push_back(type.text);
        const auto found = indexOf.find(type.text);
        if (found == indexOf.end()) continue;
        if (cycleOf[found->second] == cycleOf[root]) {
          path.emplace_back(found->second, 0);
          continue;
        }
        for (const std::string& enumeration : fromOutside[found->second]) {
          if (reached.insert(enumeration).second) answer.push_back(enumeration);
        }
      }
      return answer;
    };
    std::vector<std::vector<std::string>> answers(count);
    for (const std::size_t select : closingOrder) {
      fromOutside[select] = walk(select, true);
      // Alone on its cycle, a select that the walk comes back to is taken then, and changes no
      // order.
      answers[select] = cycleSize[cycleOf[select]] == 1 ? fromOutside[select] : walk(select, false);
    }
    return answers;
  }

  // Tarjan's algorithm, without recursion: numbers the cycles of the graph `next`, a node that is
  // on none making one of its own, and lists the nodes as their cycles are closed, each after the
  // nodes that it reaches on other cycles.
  static void FindCycles(const std::vector<std::vector<std::size_t>>& next,
                         std::vector<std::size_t>& cycleOf,
                         std::vector<std::size_t>& closingOrder) {
    const std::size_t count = next.size();
    constexpr std::size_t kUnseen = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> seenAs(count, kUnseen);
    std::vector<std::size_t> low(count, 0);
    std::vector<bool> isOpen(count, false);
    std::vector<std::size_t> open;
    std::size_t seen = 0;
    std::size_t cycles = 0;
    std::vector<std::pair<std::size_t, std::size_t>> path;  // Node, next edge.
    const auto enter = [&](std::size_t node) {
      seenAs[node] = low[node] = seen++;
      open.push_back(node);
      isOpen[node] = true;
      path.emplace_back(node, 0);
    };
    for (std::size_t start = 0; start < count; ++start) {
      if (seenAs[start] != kUnseen) continue;
      enter(start);
      while (!path.empty()) {
        const std::size_t node = path.back().first;
        if (path.back().second < next[node].size()) {
          const std::size_t to = next[node][path.back().second++];
          if (seenAs[to] == kUnseen) {
            enter(to);
          } else if (isOpen[to]) {
            low[node] = std::min(low[node], seenAs[to]);
          }
          continue;
        }
        if (low[node] == seenAs[node]) {
          std::size_t member = 0;
          do {
            member = open.back();
            open.pop_back();
            isOpen[member] = false;
            cycleOf[member] = cycles;
            closingOrder.push_back(member);
          } while (member != node);
          ++cycles;
        }
        path.pop_back();
        if (!path.empty()) low[path.back().first] = std::min(low[path.back().first], low[node]);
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

  // Derives each entity, by type number, after its supertypes, in the order in which a walk in
  // depth first from each would; without recursion, as a chain of supertypes may be long.
  void DeriveAll() {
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
        if (isDerived[Index(supertype)]) {
          entity.supertypes.push_back(&supertype);
          ++path.back().second;
        } else if (isBegun[Index(supertype)]) {
          throw SchemaError(supertype.name.where, supertype.name.text + " is its own ancestor");
        } else {
          begin(supertype);
        }
      }
    }
  }

  static std::size_t Index(const Entity& entity) {
    return static_cast<std::size_t>(entity.number - kFirstTypeNumber);
  }

  // How many entries the subtype lists of each entity hold. Each descendant needs one, so in a
  // sound schema no entity has more descendants than that, and all of them no more ancestors: the
  // lists bound the work of finding them. A schema may exceed the bound by as many as it has
  // entities before this is checked, so that a small one is refused for its first fault, wherever
  // that is, and the lists are checked as a whole when all else is.
  void CountListEntries() {
    const std::size_t count = model_.entities.size();
    subtypes_.assign(count, {});
    for (Entity& entity : model_.entities) {
      for (const Word& name : DeclarationOf(entity).supertypes) {
        const auto found = entities_.find(name.text);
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

  // Gives `entity` its ancestors, members and positions; its supertypes have theirs.
  void Derive(Entity& entity) {
    for (const Entity* supertype : entity.supertypes) {
      for (const Entity* ancestor : supertype->Parts()) {
        const std::size_t index = Index(*ancestor);
        if (ancestorOf_[index] == entity.number) continue;
        ancestorOf_[index] = entity.number;
        entity.ancestors.push_back(ancestor);
        ++descendantsFound_[index];
        if (ancestorsLeft_-- == 0) RefuseShortList();
      }
    }
    AddMembers(entity);
    entity.positions = LayOut(entity.Parts());
    for (std::size_t i = 0; i < entity.positions.size(); ++i) {
      entity.positionOfOrigin.emplace(entity.positions[i]->origin, static_cast<int>(i));
    }
  }

  // Some entity has more descendants than its lists have entries: names the first such, and the
  // first descendant that its lists lack.
  [[noreturn]] void RefuseShortList() const {
    const Entity& entity =
        *std::find_if(model_.entities.begin(), model_.entities.end(), [&](const Entity& candidate) {
          return descendantsFound_[Index(candidate)] > listEntries_[Index(candidate)];
        });
    if (listEntries_[Index(entity)] == 0) RefuseMissingList(entity);
    std::vector<const Entity*> descendants;
    std::vector<bool> isFound(model_.entities.size(), false);
    for (std::vector<const Entity*> next = {&entity}; !next.empty();) {
      const Entity* above = next.back();
      next.pop_back();
      for (const Entity* subtype : subtypes_[Index(*above)]) {
        if (isFound[Index(*subtype)]) continue;
        isFound[Index(*subtype)] = true;
        descendants.push_back(subtype);
        next.push_back(subtype);
      }
    }
    std::sort(descendants.begin(), descendants.end(),
              [](const Entity* a, const Entity* b) { return a->number < b->number; });
    std::set<std::string> listed;
    const SubtypeList* first = nullptr;
    for (const SubtypeList& list : in_.subtypeLists) {
      if (list.entity.text != entity.name.text) continue;
      if (first == nullptr) first = &list;
      for (const SubtypeEntry& entry : list.entries) {
        if (entry.schema.empty()) listed.insert(entry.name.text);
      }
    }
    for (const Entity* descendant : descendants) {
      if (listed.contains(descendant->name.text)) continue;
      RefuseIncompleteList(*first, *descendant);
    }
    throw std::logic_error("a list of " + entity.name.text + " lacks none of its descendants");
  }

  [[noreturn]] static void RefuseMissingList(const Entity& entity) {
    throw SchemaError(entity.name.where, entity.name.text + " has subtypes, but no subtype list");
  }

  [[noreturn]] static void RefuseIncompleteList(const SubtypeList& list, const Entity& descendant) {
    throw SchemaError(list.entity.where, "the list lacks the descendant " + descendant.name.text);
  }

  void AddMembers(Entity& entity) const {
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
      member.origin =
          attribute.role == Role::Redeclared
              ? inherited.Explicit(attribute.name, entity.name.text + " inherits").origin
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
      if (!entity.descendants.empty() && !listed.Has(entity.name.text)) RefuseMissingList(entity);
    }
  }

  void AddSubtypeList(const SubtypeList& list, const Scope& foreignSchemas) const {
    Entity& entity = EntityNamed(list.entity);
    const std::unordered_set<const Entity*> descendants(entity.descendants.begin(),
                                                        entity.descendants.end());
    Scope entries;
    for (const auto& [schema, name, again] : list.entries) {
      if (schema.empty() && !descendants.contains(&EntityNamed(name))) {
        throw SchemaError(name.where, name.text + " is no descendant of " + entity.name.text);
      }
      if (!schema.empty() && !foreignSchemas.Has(schema)) {
        throw SchemaError(name.where, "unknown schema " + schema);
      }
      const std::string qualified =
          schema.empty() ? EntityNamed(name).QualifiedName() : schema + "::" + name.text;
      if (qualified.size() > kLongestLiteral) {
        throw SchemaError(name.where, Fill("${schema}::${name} has ${length} characters, more "
                                           "than a string literal that every compiler takes, "
                                           "${most}",
                                           {{"schema", schema},
                                            {"name", name.text},
                                            {"length", std::to_string(qualified.size())},
                                            {"most", std::to_string(kLongestLiteral)}}));
      }
      if (!again) entries.Add({qualified, name.where});
      if (!entries.Has(qualified)) {
        throw SchemaError(name.where, name.text + " did not stand before");
      }
      entity.subtypeList.push_back(qualified);
    }
    for (const Entity* descendant : entity.descendants) {
      if (!entries.Has(descendant->QualifiedName())) RefuseIncompleteList(list, *descendant);
    }
  }

  const MemberIndex& IndexOf(const Entity& entity) const {
    return indexes_.try_emplace(&entity, entity.positions).first->second;
  }

  // For each type that refers, and there for each position: the inverse members that it feeds.
  using Chains = std::map<int, std::vector<const Member*>>;
  using ChainsByTypeNumber = std::map<int, Chains>;

  void AddRelation(const Member& inverse, const AttributeDeclaration& declaration,
                   ChainsByTypeNumber& chains) const {
    const Entity& declared = EntityNamed(declaration.type);
    const Member& forward =
        IndexOf(declared).Explicit(declaration.forward, declared.name.text + " has");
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
  std::vector<std::vector<Entity*>> subtypes_;  // By index, the direct ones, as declared.
  std::vector<std::size_t> listEntries_;        // By index.
  std::vector<std::size_t> descendantsFound_;   // By index.
  std::vector<int> ancestorOf_;    // By index, the number of the last entity that took it as one.
  std::size_t ancestorsLeft_ = 0;  // That may be found before the lists are checked.
  mutable std::unordered_map<const Entity*, MemberIndex> indexes_;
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

int Entity::PositionOf(const Member& member) const { return positionOfOrigin.at(member.origin); }

Model::Model(const Declarations& declarations, const Macros& macros) {
  Builder(declarations, macros, *this).Build();
}

}  // namespace qelgen
