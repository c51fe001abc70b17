// The subtype lists and the resolution steps of the model.
#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "ModelBuilder.h"
#include "Text.h"

namespace qelgen {

void Builder::RefuseShortList() const {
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

void Builder::RefuseMissingList(const Entity& entity) {
  throw SchemaError(entity.name.where, entity.name.text + " has subtypes, but no subtype list");
}

void Builder::RefuseIncompleteList(const SubtypeList& list, const Entity& descendant) {
  throw SchemaError(list.entity.where, "the list lacks the descendant " + descendant.name.text);
}

void Builder::AddSubtypeLists() const {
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

void Builder::AddSubtypeList(const SubtypeList& list, const Scope& foreignSchemas) const {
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

void Builder::AddRelation(const Member& inverse, const AttributeDeclaration& declaration,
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

void Builder::AddSteps() const {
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

}  // namespace qelgen
