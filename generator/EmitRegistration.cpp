#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kChunk = R"(
#include <QelKOVIX/frame/EXPRESS_CLASSES_KOVIX_Factory.h>

namespace STEP_KOVIX {

${declarations}

void EXPRESS_CLASSES_KOVIX_Factory::Init${chunk}() {
  ${calls}
}

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kBatch = R"(
#include <QelKOVIX/registration/internal/TypeRow.h>

${includes}

#include <array>

namespace STEP_KOVIX {

template <>
void EXPRESS_CLASSES_KOVIX_Factory::RegisterBatch<${first}>() {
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
  const std::vector<std::vector<std::span<const Entity>>> chunks = Batches(model);
  for (std::size_t index = 0; index < chunks.size(); ++index) {
    const std::vector<std::span<const Entity>>& batches = chunks[index];
    const auto first = [](std::span<const Entity> batch) {
      return std::to_string(batch.front().number);
    };
    const std::string declarations = Lines(batches, [&](std::span<const Entity> batch) {
      return Fill("template <>\nvoid EXPRESS_CLASSES_KOVIX_Factory::RegisterBatch<${first}>();",
                  {{"first", first(batch)}});
    });
    const std::string calls = Lines(batches, [&](std::span<const Entity> batch) {
      return Fill("RegisterBatch<${first}>();", {{"first", first(batch)}});
    });
    const std::string chunk = std::to_string(index);
    out["registration/Init" + chunk + ".cpp"] =
        Finish("entities",
               Fill(kChunk, {{"declarations", declarations}, {"chunk", chunk}, {"calls", calls}}));

    for (const std::span<const Entity> batch : batches) {
      const std::string includes = Lines(batch, IncludeEntity);
      const std::string rows = Lines(batch, Row);
      out["registration/Rows" + NameOfBatch(batch) + ".cpp"] = Finish(
          "entities and schema/registration", Fill(kBatch, {{"includes", includes},
                                                            {"first", first(batch)},
                                                            {"size", std::to_string(batch.size())},
                                                            {"rows", rows}}));
    }
  }
}

}  // namespace qelgen
