/*
 * Generates inverse/ResolutionSteps.cpp, a constant table with one row for each of the model's
 * steps. Step makes the row, which holds the source entity's name and refers to an array that
 * Sections makes for the same step; each row of that array refers in turn to a chain of ChainEntry
 * lines. The arrays are tied together by generated names alone, so the text that defines a name
 * and the text that uses it must build it alike.
 */
#include <set>

#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kSource = R"(
#include <QelKOVIX/inverse/internal/ResolutionSteps.h>

${includes}

#include <array>

namespace STEP_KOVIX {
namespace {

${sections}

constexpr std::array<ResolutionStep, ${size}> kSteps = {{
    ${steps}
}};

}  // namespace

std::span<const ResolutionStep> ResolutionSteps() { return kSteps; }

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kSections = R"(
${chains}
constexpr ForwardSection kSectionsOf${source}[] = {
    ${rows}
};
)";

constexpr std::string_view kChain = R"(constexpr ChainEntry ${chain}[] = {
    ${entries}
};)";

// Of the entity that refers and the position through which it does, which is one section: its
// attribute's name is not, where two supertypes give it attributes of one name. An entity's name
// has no letter in lower case, so no two pairs meet, and neither meets a class's name.
std::string ChainName(const ResolutionStep& step, const ResolutionStep::Section& section) {
  return Fill("kChainOf${source}At${position}",
              {{"source", step.source->name.text},
               {"position", std::to_string(step.source->PositionOf(*section.forward))}});
}

// The entry names the member's owner twice: an owner POINT and an identifier users come to
// &InverseOf<POINT, &POINT::users>.
std::string ChainEntry(const Member* inverse) {
  return Fill("&InverseOf<${target}, `&${target}::${inverse}>,",
              {{"target", inverse->owner->name.text}, {"inverse", inverse->identifier}});
}

std::string Sections(const ResolutionStep& step) {
  const std::string chains = Lines(step.sections, [&](const ResolutionStep::Section& section) {
    return Fill(kChain, {{"chain", ChainName(step, section)},
                         {"entries", Lines(section.chain, ChainEntry)}});
  });
  // The rows name the chains, so kSections puts the chains above them. A forward attribute held by
  // a QelLink is Single, and one with any other holder is Aggregate.
  const std::string rows = Lines(step.sections, [&](const ResolutionStep::Section& section) {
    return Fill("{${position}, ForwardKind::${kind}, `${chain}},",
                {{"position", std::to_string(step.source->PositionOf(*section.forward))},
                 {"kind", section.forward->holder == "QelLink" ? "Single" : "Aggregate"},
                 {"chain", ChainName(step, section)}});
  });
  return Fill(kSections, {{"chains", chains}, {"source", step.source->name.text}, {"rows", rows}});
}

std::string Step(const ResolutionStep& step) {
  return Fill(R"({"${source}", `kSectionsOf${source}},)", {{"source", step.source->name.text}});
}

std::string Includes(const Model& model) {
  // A set, as an entity with several inverse members would otherwise give its include once for
  // each. The header is needed because &Class::member compiles only where the class is complete.
  std::set<std::string> includes;
  for (const Entity& entity : model.entities) {
    for (const Member& member : entity.members) {
      if (member.role == Role::Inverse) includes.insert(IncludeEntity(entity));
    }
  }
  return Join(includes, "\n");
}

}  // namespace

void EmitResolutionSteps(const Model& model, Files& out) {
  // The array's length and its rows both come from model.steps, so they agree.
  out["inverse/ResolutionSteps.cpp"] = Finish(
      "entities and schema/inverse", Fill(kSource, {{"includes", Includes(model)},
                                                    {"sections", Lines(model.steps, Sections)},
                                                    {"size", std::to_string(model.steps.size())},
                                                    {"steps", Lines(model.steps, Step)}}));
}

}  // namespace qelgen
