#include <algorithm>
#include <array>

#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

// The type numbers with which Init0 to Init3 begin.
constexpr std::array kChunkStarts = {kFirstTypeNumber, 411, 812, 1213};

constexpr std::string_view kChunk = R"(
#include <QelKOVIX/registration/internal/TypeRow.h>

${includes}

#include <array>

namespace STEP_KOVIX {

void EXPRESS_CLASSES_KOVIX_Factory::Init${chunk}() {
  // Type number, name, factory; explicit count, inverse count, start index;
  // supertypes; subtypes; attributes.
  static constexpr std::array<TypeRow, ${size}> kRows = {{
      ${rows}
  }};
  RegisterTypes(kRows);
}

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kRow =
    R"({${number}, "${name}", `&${name}::New, `${explicit}, ${inverse}, ${start},
 ${supertypes},
 ${subtypes},
 ${attributes}},)";

// One string literal that holds all the names, continued on further lines as it needs them.
std::string NameList(const std::vector<std::string>& names) {
  constexpr std::size_t kWidth = 88;
  std::vector<std::string> lines(1);
  for (const std::string& name : names) {
    if (!lines.back().empty()) {
      lines.back() += ' ';
      if (lines.back().size() + name.size() > kWidth) lines.emplace_back();
    }
    lines.back() += name;
  }
  return Join(lines, "\n ", [](const std::string& line) { return '"' + line + '"'; });
}

std::string Row(const Entity& entity) {
  std::vector<std::string> supertypes;
  for (const Entity* ancestor : entity.ancestors) supertypes.push_back(ancestor->QualifiedName());
  std::vector<std::string> attributes;
  for (const Member* member : entity.positions) attributes.push_back(member->name.text);

  return Fill(kRow, {{"number", std::to_string(entity.number)},
                     {"name", entity.name.text},
                     {"explicit", std::to_string(entity.ExplicitCount())},
                     {"inverse", std::to_string(entity.InverseCount())},
                     {"start", std::to_string(entity.StartIndex())},
                     {"supertypes", NameList(supertypes)},
                     {"subtypes", NameList(entity.subtypeList)},
                     {"attributes", NameList(attributes)}});
}

}  // namespace

void EmitRegistration(const Model& model, Files& out) {
  std::array<std::vector<const Entity*>, kChunkStarts.size()> chunks;
  for (const Entity& entity : model.entities) {
    const auto* next = std::ranges::upper_bound(kChunkStarts, entity.number);
    chunks[next - kChunkStarts.begin() - 1].push_back(&entity);
  }
  for (std::size_t index = 0; index < chunks.size(); ++index) {
    const std::vector<const Entity*>& entities = chunks[index];
    const std::string chunk = std::to_string(index);
    const std::string includes = Lines(entities, [](const Entity* e) { return IncludeEntity(*e); });
    const std::string rows = Lines(entities, [](const Entity* e) { return Row(*e); });
    out["registration/Init" + chunk + ".cpp"] = Finish(
        "entities and schema/registration", Fill(kChunk, {{"includes", includes},
                                                          {"chunk", chunk},
                                                          {"size", std::to_string(entities.size())},
                                                          {"rows", rows}}));
  }
}

}  // namespace qelgen
