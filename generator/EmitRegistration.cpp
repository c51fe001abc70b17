/*
 * Generates the C++ sources that register the entity types with the factory. Batches splits the
 * model into chunks of batches: a chunk becomes an Init function that calls RegisterBatch for its
 * batches, and a batch becomes a source with a constant table of rows. Row makes an entity's row,
 * with NameList packing its names into string literals. The number of a batch's first entity is
 * the template argument in both sources, which ties each call to its definition.
 */
#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

// The specializations are declared ahead of the function that calls them, as the language demands
// that before a use that would instantiate the template.
constexpr std::string_view kChunk = R"(
#include <QelKOVIX/frame/EXPRESS_CLASSES_KOVIX_Factory.h>

namespace STEP_KOVIX {

${declarations}

void EXPRESS_CLASSES_KOVIX_Factory::Init${chunk}() {
  ${calls}
}

}  // namespace STEP_KOVIX
)";

// The further arrays come before kRows, because the rows name them.
constexpr std::string_view kBatch = R"(
#include <QelKOVIX/registration/internal/TypeRow.h>

${includes}

#include <array>

namespace STEP_KOVIX {

template <>
void EXPRESS_CLASSES_KOVIX_Factory::RegisterBatch<${first}>() {
  // Type number, name, factory; explicit count, inverse count, start index;
  // supertypes; subtypes; attributes.
  ${further}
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
 ${attributes}${further}},)";

// The texts of a row's lists that are too long for one literal go on in an array of their own.
constexpr std::string_view kFurther = R"(
static constexpr const char* kFurtherOf${number}[] = {
    ${texts}
};)";

// String literals that hold all the names, each as long as a compiler takes, continued on further
// lines as it needs them. There is always one.
std::vector<std::string> NameList(const std::vector<std::string>& names) {
  constexpr std::size_t kWidth = 88;
  // Closes the literal and opens another on the next line. The compiler joins neighbouring
  // literals, so the break adds nothing to the text.
  constexpr std::string_view kNextLine = "\"\n \"";
  // Starts with an open quote, so that an empty list still yields one empty literal.
  std::vector<std::string> literals(1, "\"");
  std::size_t length = 0;      // Of the last literal's text,
  std::size_t lineLength = 0;  // and of its last line.
  for (const std::string& name : names) {
    // The 1 is for the space between names. Were the limit 100, a text of 95 would not take a name
    // of 5, as that makes 101. The name then starts a new literal, with no space at the seam. A
    // name that is too long by itself stays whole, as an empty literal takes any name.
    if (length > 0 && length + 1 + name.size() > kLongestLiteral) {
      literals.back() += '"';
      literals.emplace_back("\"");
      length = lineLength = 0;
    }
    std::string& literal = literals.back();
    if (length > 0) {
      literal += ' ';
      ++length;
      // Counts the space just added: after a line of 80, a name of 7 fits with 88, while one of 8
      // makes 89 and moves to the next line.
      if (++lineLength + name.size() > kWidth) {
        literal += kNextLine;
        lineLength = 0;
      }
    }
    literal += name;
    length += name.size();
    lineLength += name.size();
  }
  literals.back() += '"';
  return literals;
}

struct RowText {
  std::string row;
  std::string further;  // The declaration of its further texts, if it has any.
};

RowText Row(const Entity& entity) {
  std::vector<std::string> supertypes;
  for (const Entity* ancestor : entity.ancestors) supertypes.push_back(ancestor->QualifiedName());
  std::vector<std::string> attributes;
  for (const Member* member : entity.positions) attributes.push_back(member->name.text);

  // The order of the lists is fixed: the row takes them by index, and their further texts follow
  // one another in the same order.
  std::vector<std::vector<std::string>> lists = {NameList(supertypes), NameList(entity.subtypeList),
                                                 NameList(attributes)};
  const std::string number = std::to_string(entity.number);
  std::vector<std::string> further;
  for (const std::vector<std::string>& texts : lists) {
    // A list's first literal stands in the row itself, so only the rest go here. NameList gives at
    // least one, which keeps begin() + 1 valid.
    further.insert(further.end(), texts.begin() + 1, texts.end());
    further.emplace_back("nullptr");
  }
  // Each list adds one nullptr as its end, so three entries mean that nothing goes on. With 1, 3
  // and 1 literals there are five: nullptr, two texts, nullptr, nullptr.
  const bool goesOn = further.size() > lists.size();
  RowText text;
  text.row = Fill(kRow, {{"number", number},
                         {"name", entity.name.text},
                         {"explicit", std::to_string(entity.ExplicitCount())},
                         {"inverse", std::to_string(entity.InverseCount())},
                         {"start", std::to_string(entity.StartIndex())},
                         {"supertypes", lists[0].front()},
                         {"subtypes", lists[1].front()},
                         {"attributes", lists[2].front()},
                         {"further", goesOn ? ",\n kFurtherOf" + number : ""}});
  if (goesOn) {
    text.further = Fill(kFurther, {{"number", number}, {"texts", Join(further, ",\n")}});
  }
  return text;
}

}  // namespace

void EmitRegistration(const Model& model, Files& out) {
  const std::vector<std::vector<std::span<const Entity>>> chunks = Batches(model);
  for (std::size_t index = 0; index < chunks.size(); ++index) {
    const std::vector<std::span<const Entity>>& batches = chunks[index];
    // Takes the first entity without a check, so a batch must not be empty.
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
    // The chunk's index names both the file and the function: the first gives
    // registration/Init0.cpp with Init0.
    const std::string chunk = std::to_string(index);
    out["registration/Init" + chunk + ".cpp"] =
        Finish("entities",
               Fill(kChunk, {{"declarations", declarations}, {"chunk", chunk}, {"calls", calls}}));

    for (const std::span<const Entity> batch : batches) {
      const std::string includes = Lines(batch, IncludeEntity);
      std::vector<RowText> texts;
      // One row for each entity, in the batch's order, so the rows match the array size taken from
      // the batch.
      for (const Entity& entity : batch) texts.push_back(Row(entity));
      const std::string rows = Lines(texts, [](const RowText& text) { return text.row; });
      std::string further;
      // Empty for an entity whose lists each fit one literal, so it adds no declaration.
      for (const RowText& text : texts) further += text.further;
      out["registration/Rows" + NameOfBatch(batch) + ".cpp"] = Finish(
          "entities and schema/registration", Fill(kBatch, {{"includes", includes},
                                                            {"first", first(batch)},
                                                            {"further", further},
                                                            {"size", std::to_string(batch.size())},
                                                            {"rows", rows}}));
    }
  }
}

}  // namespace qelgen
