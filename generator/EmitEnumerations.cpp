/*
 * Generates the C++ text of each enumeration's class, a header and a source, and stores both in
 * the output map under their paths. The header only declares the static literal map and
 * initresult; their definitions are gathered for all enumerations in frame/LoadOrder.cpp, because
 * their order matters when the library loads. MapName gives the map's name to all three texts, so
 * they agree.
 */
#include <cctype>

#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kHeader = R"(
#pragma once

#include <QelBase/QelEnumeration.h>
#include <QelKOVIX/frame/SchemaCheck.h>

#include <string>

namespace STEP_KOVIX {

class QEL_EXPORT ${name} `: public QEL_BASE::QelEnumeration {
 public:
  enum class Enumeration : int {
    ${enumerators}
  };

  ${name}();
  ${name}(`const ${name}& other);
  ${name}& operator=(`const ${name}& other);
  ~${name}() override;

  void SetQelEnumeration(const std::string& literal) override;
  virtual void SetQelEnumeration(Enumeration value);

 protected:
  static bool Init();

  static LiteralMap ${map};
  static bool initresult;
};

}  // namespace STEP_KOVIX
)";

// The generated copy constructor runs the default one first, which sets up the base class, and
// then assigns the other's value.
constexpr std::string_view kSource = R"(
${include}

namespace STEP_KOVIX {

${name}::${name}() `: QelEnumeration(&QEL_BASE::CopyAs<${name}>, `OwnClass()) {}

${name}::${name}(`const ${name}& other) `: ${name}() {
  *this = other;
}

${name}& `${name}::operator=(`const ${name}& other) = default;

${name}::~${name}() = default;

void ${name}::SetQelEnumeration(`const std::string& literal) {
  QelEnumeration::SetQelEnumeration(literal, `&${map});
}

void ${name}::SetQelEnumeration(`Enumeration value) {
  QelEnumeration::SetQelEnumeration(static_cast<int>(value), `&${map});
}

bool ${name}::Init() {
  FillLiteralMap(${map}, `{${literals}});
  return true;
}

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kLoadOrder = R"(
// All that runs when the library is loaded. It stands in one file because the language then
// guarantees the order: each literal map is built and filled in turn, and the factory comes last.

#include <QelKOVIX/frame/EXPRESS_CLASSES_KOVIX_Factory.h>
${includes}

namespace STEP_KOVIX {

${statics}

EXPRESS_CLASSES_KOVIX_Factory* EXPRESS_CLASSES_KOVIX_Factory::instance = GetInstance();

}  // namespace STEP_KOVIX
)";

// The map must be defined before initresult, whose initializer calls Init and fills it. Within one
// source file such statics are initialized in the order of their definitions; the other way round,
// Init would use a map not yet constructed.
constexpr std::string_view kStatics = R"(
QEL_BASE::QelEnumeration::LiteralMap `${name}::${map};
bool ${name}::initresult = Init();
)";

void EmitEnumeration(const Enumeration& enumeration, Files& out) {
  const std::string& name = enumeration.name.text;
  const std::string& origin = enumeration.name.where.file;
  const std::string map = MapName(enumeration.name.text);

  // Counts on across the calls of the lambda, so three literals get 0, 1 and 2, in the same order
  // in which the source lists their texts.
  int value = 0;
  const std::string enumerators =
      Lines(enumeration.literals, [&](const Enumeration::Literal& literal) {
        return Fill("${name} = ${value},",
                    {{"name", literal.identifier}, {"value", std::to_string(value++)}});
      });
  out[PathOfType(name) + ".h"] =
      Finish(origin, Fill(kHeader, {{"name", name}, {"enumerators", enumerators}, {"map", map}}));

  // These are the literals' texts in quotes, whereas the header's enumerators use their
  // identifiers.
  const std::string literals =
      Join(enumeration.literals, ", `", [](const Enumeration::Literal& literal) {
        return Fill(R"("${literal}")", {{"literal", literal.text}});
      });
  out[PathOfType(name) + ".cpp"] = Finish(
      origin,
      Fill(kSource,
           {{"include", IncludeType(name)}, {"name", name}, {"map", map}, {"literals", literals}}));
}

}  // namespace

std::string MapName(std::string_view enumeration) {
  std::string name(enumeration);
  // "Colour" gives "colour_map". Names that differ only in case give the same result, which does
  // no harm as each map is a member of its own class.
  for (char& letter : name) letter = static_cast<char>(std::tolower(letter));
  return name + "_map";
}

void EmitEnumerations(const Model& model, Files& out) {
  for (const Enumeration& enumeration : model.enumerations) EmitEnumeration(enumeration, out);

  const std::string includes = Lines(model.enumerations, [](const Enumeration& enumeration) {
    return IncludeType(enumeration.name.text);
  });
  const std::string statics = Lines(model.enumerations, [](const Enumeration& enumeration) {
    return Fill(kStatics,
                {{"name", enumeration.name.text}, {"map", MapName(enumeration.name.text)}});
  });
  // Written even where the model has no enumerations, as the factory's instance is defined here
  // too.
  out["frame/LoadOrder.cpp"] =
      Finish("types", Fill(kLoadOrder, {{"includes", includes}, {"statics", statics}}));
}

}  // namespace qelgen
