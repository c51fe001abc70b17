// How the model is built: what Model.cpp and ModelLists.cpp share, and nothing else includes.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Model.h"

namespace qelgen {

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

  const Member* WithIdentifier(std::string_view identifier) const {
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
  // The names are the members', which stay where they are.
  std::unordered_map<std::string_view, const Member*> byIdentifier_;
  std::unordered_map<std::string_view, std::pair<const Member*, int>> explicitByName_;
};

// The positions that the members of these classes make, taken in this order.
std::vector<const Member*> LayOut(const std::vector<const Entity*>& classes);

// No step of the builder recurses, nor takes longer than about the size of what it reads and
// makes: a schema may nest as deep as it likes.
class Builder {
 public:
  Builder(const Declarations& declarations, const Macros& macros, Model& model)
      : in_(declarations), macros_(macros), model_(model) {}

  void Build();

 private:
  enum class Kind { Enumeration, Select, Defined, Entity };

  void DeclareTypes();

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

  void AddEnumeration(const ListDeclaration& declaration);

  void AddSelects();

  void NumberEntities();

  // Derives each entity, by type number, after its supertypes, in the order in which a walk in
  // depth first from each would; without recursion, as a chain of supertypes may be long.
  void DeriveAll();

  static std::size_t Index(const Entity& entity) {
    return static_cast<std::size_t>(entity.number - kFirstTypeNumber);
  }

  // How many entries the subtype lists of each entity hold. Each descendant needs one, so in a
  // sound schema no entity has more descendants than that, and all of them no more ancestors: the
  // lists bound the work of finding them. A schema may exceed the bound by as many as it has
  // entities before this is checked, so that a small one is refused for its first fault, wherever
  // that is, and the lists are checked as a whole when all else is.
  void CountListEntries();

  // Gives `entity` its ancestors, members and positions; its supertypes have theirs.
  void Derive(Entity& entity);

  // Some entity has more descendants than its lists have entries: refuses the first descendant
  // that the lists of the first such entity lack, as RefuseUnlisted does.
  [[noreturn]] void RefuseShortList() const;

  // Refuses `descendant`, which the lists of the entities `lacking` lack, of which those
  // `unlisted` have no list at all.
  [[noreturn]] static void RefuseUnlisted(const Entity& descendant,
                                          std::vector<const Entity*> lacking,
                                          const std::vector<const Entity*>& unlisted);

  void AddMembers(Entity& entity) const;

  std::string HolderOf(const AttributeDeclaration& attribute) const;

  void AddSubtypeLists() const;

  // Whether the list names every descendant of its entity.
  bool AddSubtypeList(const SubtypeList& list, const Scope& foreignSchemas) const;

  const MemberIndex& IndexOf(const Entity& entity) const {
    return indexes_.try_emplace(&entity, entity.positions).first->second;
  }

  // For each type that refers, and there for each position: the inverse members that it feeds.
  using Chains = std::map<int, std::vector<const Member*>>;
  using ChainsByTypeNumber = std::map<int, Chains>;

  void AddRelation(const Member& inverse, const AttributeDeclaration& declaration,
                   ChainsByTypeNumber& chains) const;
  void AddSteps() const;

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

}  // namespace qelgen
