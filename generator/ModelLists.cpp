// The subtype lists and the resolution steps of the model.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "ModelBuilder.h"
#include "Text.h"

namespace qelgen {

namespace {

// "A", "A and B", "A, B and C"; past a few dozen, how many more there are.
std::string NamesOf(const std::vector<const Entity*>& entities) {
  // At most 24 names are written: 30 entities give 24 names and then " and 6 more", while an empty
  // list gives an empty text.
  constexpr std::size_t kMost = 24;
  const std::size_t named = entities.size() > kMost ? kMost : entities.size();
  std::string text;
  for (std::size_t i = 0; i < named; ++i) {
    // The index is compared with the full count, not with the number of names written, so a text
    // that is cut short has commas throughout and leaves its one " and " to the count that line
    // ends with.
    if (i > 0) text += i + 1 == entities.size() ? " and " : ", ";
    text += entities[i]->name.text;
  }
  if (named < entities.size()) text += " and " + std::to_string(entities.size() - named) + " more";
  return text;
}

bool ByNumber(const Entity* a, const Entity* b) { return a->number < b->number; }

}  // namespace

// Always throws, at the line where the descendant is declared. `lacking` must not be empty; it is
// taken by value because it is sorted here, whereas `unlisted` is printed as it comes, so callers
// sort it first. With A and B lacking C, and B without a list, the text reads "C is missing from
// the subtype list of each of A and B, ...; B has none yet".
void Builder::RefuseUnlisted(const Entity& descendant, std::vector<const Entity*> lacking,
                             const std::vector<const Entity*>& unlisted) {
  std::sort(lacking.begin(), lacking.end(), ByNumber);
  std::string reason = descendant.name.text + " is missing from the subtype list of " +
                       (lacking.size() == 1 ? "" : "each of ") + NamesOf(lacking) +
                       ", which names every descendant";
  if (!unlisted.empty()) {
    reason += "; " + NamesOf(unlisted) + (unlisted.size() == 1 ? " has" : " have") + " none yet";
  }
  throw SchemaError(descendant.name.where, reason);
}

// Works from the declarations and the raw lists alone, walking down by `subtypes_` and up by the
// declared supertypes, and reads neither `descendants` nor `ancestors` of an entity. Call it only
// when some entity has more descendants found than list entries, as the result of the search for
// one is dereferenced unchecked. It ends in a throw on every path.
void Builder::RefuseShortList() const {
  // The lists by their entities' names, and the first entity with more descendants than entries.
  std::map<std::string, std::set<std::string>> listed;
  for (const SubtypeList& list : in_.subtypeLists) {
    std::set<std::string>& names = listed[list.entity.text];
    for (const SubtypeEntry& entry : list.entries) {
      // An entry with a schema names a foreign entity, which must not pass for one of this schema
      // that has the same name.
      if (entry.schema.empty()) names.insert(entry.name.text);
    }
  }
  const Entity& entity =
      *std::find_if(model_.entities.begin(), model_.entities.end(), [&](const Entity& candidate) {
        return descendantsFound_[Index(candidate)] > listEntries_[Index(candidate)];
      });

  // Its first descendant, by type number, that its lists lack, as the declarations have it.
  std::vector<const Entity*> descendants;
  // Marks make each subtype count once where two paths lead to it, and end the walk even if the
  // declarations form a cycle.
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
  std::sort(descendants.begin(), descendants.end(), ByNumber);
  // False both where the owner has no list and where its list lacks the name. It looks up with
  // `find`, since `[]` would add an empty list for the owner and the later test for entities
  // without one would miss it.
  const auto isIn = [&](const Entity& owner, const Entity& name) {
    const auto found = listed.find(owner.name.text);
    return found != listed.end() && found->second.contains(name.name.text);
  };
  const auto unlisted =
      std::find_if(descendants.begin(), descendants.end(),
                   [&](const Entity* descendant) { return !isIn(entity, *descendant); });
  // A logic error, not a schema error: more descendants than entries means that one is lacking, so
  // getting here shows that the counts disagree with the lists. It also keeps the end iterator
  // from being dereferenced below.
  if (unlisted == descendants.end()) {
    throw std::logic_error("the lists of " + entity.name.text + " lack none of its descendants");
  }

  // Every ancestor of that one whose lists lack it.
  const Entity& descendant = **unlisted;
  std::vector<const Entity*> lacking;
  std::vector<const Entity*> withoutList;
  // The marks are used again for the walk upwards; left as they were, an ancestor that itself lies
  // beneath `entity` would be skipped.
  std::fill(isFound.begin(), isFound.end(), false);
  for (std::vector<const Entity*> next = {&descendant}; !next.empty();) {
    const Entity* below = next.back();
    next.pop_back();
    for (const Word& name : DeclarationOf(*below).supertypes) {
      const auto found = entities_.find(name.text);
      if (found == entities_.end() || isFound[Index(*found->second)]) continue;
      const Entity& ancestor = *found->second;
      isFound[Index(ancestor)] = true;
      // Queued before its list is looked at, because a list further up can lack the descendant
      // even where this one names it.
      next.push_back(&ancestor);
      if (isIn(ancestor, descendant)) continue;
      lacking.push_back(&ancestor);
      if (!listed.contains(ancestor.name.text)) withoutList.push_back(&ancestor);
    }
  }
  std::sort(withoutList.begin(), withoutList.end(), ByNumber);
  RefuseUnlisted(descendant, lacking, withoutList);
}

// Checks each list by itself first, which also fills the entities' `subtypeList`, and only then
// looks for descendants that no list names, so a wrong entry is reported before a missing one.
void Builder::AddSubtypeLists() const {
  Scope foreignSchemas;
  foreignSchemas.Add(in_.foreignSchemas);
  for (const Word& schema : in_.foreignSchemas) {
    if (schema.text == kSchemaName) {
      throw SchemaError(schema.where, schema.text + " is this schema, which is not foreign");
    }
  }
  Scope listed;
  std::size_t completeLists = 0;  // Of entities with descendants.
  for (const SubtypeList& list : in_.subtypeLists) {
    listed.Add(list.entity);
    const bool isComplete = AddSubtypeList(list, foreignSchemas);
    // A list of an entity without descendants is complete too, but must not count: if A and B have
    // descendants and only A and the leaf C have lists, counting C would give 2 of 2 and hide that
    // B has none.
    if (isComplete && !EntityNamed(list.entity).descendants.empty()) ++completeLists;
  }
  // Where every entity with descendants has a list that names them all, none is missing; only
  // otherwise are the lists gathered to find what is.
  const auto hasDescendants = [](const Entity& entity) { return !entity.descendants.empty(); };
  if (completeLists == static_cast<std::size_t>(std::count_if(
                           model_.entities.begin(), model_.entities.end(), hasDescendants))) {
    return;
  }

  // Each descendant in the list of each of its ancestors: the first, by type number, that is not
  // is refused at its own line, with every list that lacks it.
  std::map<const Entity*, std::set<std::string>> entries;
  for (const Entity& entity : model_.entities) {
    entries[&entity].insert(entity.subtypeList.begin(), entity.subtypeList.end());
  }
  for (const Entity& descendant : model_.entities) {
    std::vector<const Entity*> lacking;
    std::vector<const Entity*> withoutList;
    for (const Entity* ancestor : descendant.ancestors) {
      if (entries[ancestor].contains(descendant.QualifiedName())) continue;
      lacking.push_back(ancestor);
      if (!listed.Has(ancestor->name.text)) withoutList.push_back(ancestor);
    }
    if (lacking.empty()) continue;
    std::sort(withoutList.begin(), withoutList.end(), ByNumber);
    RefuseUnlisted(descendant, lacking, withoutList);
  }
}

// Appends to the entity's `subtypeList` as it goes, and returns whether the list names all
// descendants; an incomplete list is no error here, as the caller reports it with the others that
// lack the same entity.
bool Builder::AddSubtypeList(const SubtypeList& list, const Scope& foreignSchemas) const {
  Entity& entity = EntityNamed(list.entity);
  const std::unordered_set<const Entity*> descendants(entity.descendants.begin(),
                                                      entity.descendants.end());
  Scope entries;
  std::set<const Entity*> before;  // The entities that stand in the list so far.
  for (const auto& [schema, name, again] : list.entries) {
    // The schema is tested first, so that a foreign name is never looked up among this schema's
    // entities.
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
    // Can fail only for an entry marked `again`, since any other was added just above.
    if (!entries.Has(qualified)) {
      throw SchemaError(name.where, name.text + " did not stand before");
    }
    // Entries that are foreign or repeated are exempt from the order. For B beneath A, the list
    // "B, A" passes, while "A, B" is refused at B, because A is in `before` by then.
    if (schema.empty() && !again) {
      const Entity& listed = EntityNamed(name);
      for (const Entity* ancestor : listed.ancestors) {
        if (!before.contains(ancestor)) continue;
        throw SchemaError(name.where, name.text + " stands after its ancestor " +
                                          ancestor->name.text +
                                          ": in a subtype list an entity stands before its own "
                                          "ancestors");
      }
      before.insert(&listed);
    }
    // Repeated entries are appended as well, so the length of `subtypeList` says nothing of
    // completeness; `before` is counted instead.
    entity.subtypeList.push_back(qualified);
  }
  // Each of its own entities stands once, and is a descendant.
  return before.size() == entity.descendants.size();
}

// Enters one inverse attribute under every entity whose instances can feed it: the declared type
// and all its descendants, by type number and then by the position of the forward attribute in
// that entity.
void Builder::AddRelation(const Member& inverse, const AttributeDeclaration& declaration,
                          ChainsByTypeNumber& chains) const {
  const Entity& declared = EntityNamed(declaration.type);
  const Member& forward =
      IndexOf(declared).Explicit(declaration.forward, declared.name.text + " has");
  std::vector<const Entity*> sources = declared.descendants;
  sources.push_back(&declared);
  for (const Entity* source : sources) {
    const int position = source->PositionOf(forward);
    // The member checked is the one that stands at that position in this source, so each source is
    // judged by its own.
    const Member& member = *source->positions[position];
    if (member.holder != "QelLink" && member.holder != "QelAggregation") {
      throw SchemaError(inverse.name.where, member.owner->name.text + '.' + member.name.text +
                                                " is neither a link nor an aggregate");
    }
    // Keeps a pointer to the inverse member, which ends up in the model's steps, so the entities'
    // members must not move afterwards.
    chains[source->number][position].push_back(&inverse);
  }
}

// Gathers the relations of all inverse attributes by source, then hands them out to the steps in
// the order in which the schema lists them.
void Builder::AddSteps() const {
  ChainsByTypeNumber chains;
  for (const Entity& target : model_.entities) {
    for (std::size_t i = 0; i < target.members.size(); ++i) {
      if (target.members[i].role != Role::Inverse) continue;
      // One index serves both, so an entity's inverse members must stand at the same places as
      // their attributes in the declaration.
      AddRelation(target.members[i], DeclarationOf(target).attributes[i], chains);
    }
  }

  Scope().Add(in_.steps);
  for (const Word& name : in_.steps) {
    ResolutionStep step{&EntityNamed(name), {}};
    // Taken out rather than read, so that what remains after the loop is just the sources without
    // a step: with sources 5 and 9 and a step for 5 alone, 9 is left and refused below.
    const auto node = chains.extract(step.source->number);
    if (!node) throw SchemaError(name.where, name.text + " feeds no inverse attribute");
    for (const auto& [position, chain] : node.mapped()) {
      step.sections.push_back({step.source->positions[position], chain});
    }
    model_.steps.push_back(std::move(step));
  }
  if (!chains.empty()) {
    const Word& name = byNumber_.at(chains.begin()->first)->name;
    throw SchemaError(name.where, name.text + " feeds an inverse attribute, but has no step: " +
                                      (in_.steps.empty() ? "write it in a list of steps in inverse/"
                                                         : "add it to the steps at " +
                                                               in_.steps.front().where.ToString()));
  }
}

}  // namespace qelgen
