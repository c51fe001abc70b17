/*
 * Generates a header and a source for each select of the model: a class derived from QelSelect,
 * with one Is test for each member type. What describes the class stands in a constant
 * QelSelectClass in its source, which the default constructor hands to the base. Source puts
 * together that constant, the enumerations it refers to, the definitions of the tests and the list
 * of type names from TypeList, while Tests serves header and source alike.
 */
#include <string>
#include <vector>

#include "Emitters.h"
#include "Names.h"
#include "Reader.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kHeader = R"(
#pragma once

#include <QelBase/QelSelect.h>
#include <QelKOVIX/frame/SchemaCheck.h>

namespace STEP_KOVIX {

class QEL_EXPORT ${name} `: public QEL_BASE::QelSelect {
 public:
  ${name}();
  ${name}(`const ${name}& other);
  ${name}& operator=(`const ${name}& other);
  ~${name}() override;

  // A test with an admin follows the link; one without goes by AddQelSelectTypeName.
  ${tests}
};

}  // namespace STEP_KOVIX
)";

// The copy constructor delegates to the default one first, so that the base has been given its
// class constant before the assignment runs.
constexpr std::string_view kSource = R"(
${include}
${enumerationIncludes}

namespace STEP_KOVIX {
namespace {

${enumerationTable}

constexpr QEL_BASE::QelSelectClass `${name}_class = {
    &QEL_BASE::CopyAs<${name}>,
    ${enumerations},
    &typeid(${name}),
    &QEL_BASE::MakeEmpty<${name}>,
    ${types}};

}  // namespace

${name}::${name}() `: QelSelect(&${name}_class) {}

${name}::${name}(`const ${name}& other) `: ${name}() {
  *this = other;
}

${name}& `${name}::operator=(`const ${name}& other) = default;

${name}::~${name}() = default;

${tests}

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kEnumerationTable = R"(
constexpr QEL_BASE::QelSelectClass::Enumeration `${name}_enumerations[] = {
    ${rows}
};
)";

constexpr std::string_view kEnumerationRow = R"({"${name}", `&QEL_BASE::PositionIn<${name}>},)";

constexpr std::string_view kTestDeclaration = "bool Is${type}(${parameter});";

constexpr std::string_view kTestDefinition = R"(
bool ${name}::Is${type}(${parameter}) {
  return CheckType("${type}"${argument});
}
)";

// Both patterns draw on one set of values, which keeps a declaration and its definition in step.
// An entity type POINT gives IsPOINT with an admin, which calls CheckType("POINT", admin); a type
// that is no entity gives a test without parameter and a call with the name alone.
std::string Tests(const Select& select, std::string_view pattern) {
  return Lines(select.memberTypes, [&](const Select::MemberType& type) {
    return Fill(pattern,
                {{"name", select.name.text},
                 {"type", type.name},
                 {"parameter", type.isEntity ? "`QEL_BASE::QelAbstractObjectAdmin* admin" : ""},
                 {"argument", type.isEntity ? ", admin" : ""}});
  });
}

// The member types as a refusal lists them, in one literal that a compiler takes, laid over lines
// of adjacent literals. Types that would make it longer are counted instead, all of them where
// the first is already too long.
std::string TypeList(const Select& select) {
  constexpr std::size_t kWidth = 88;
  const std::vector<Select::MemberType>& types = select.memberTypes;
  std::string literal = "\"";
  std::size_t length = 0;      // Of the text,
  std::size_t lineLength = 0;  // and of its last line.
  for (std::size_t index = 0; index < types.size(); ++index) {
    std::string part = types[index].name;
    // Room stays for the count of those after it.
    const std::size_t after = types.size() - index - 1;
    const std::size_t room = after > 0 ? (", and " + std::to_string(after) + " more").size() : 0;
    const std::size_t separator = index == 0 ? 0 : 2;
    // A name is taken only if the count of the types after it would still fit, so the count itself
    // fits whenever it is needed. If the fourth of 5 types is too long, the third has left 12
    // characters for ", and 2 more", which stands for the fourth and fifth.
    if (length + separator + part.size() + room > kLongestLiteral) {
      part = index == 0 ? std::to_string(types.size()) + " types whose names are too long to list"
                        : "and " + std::to_string(after + 1) + " more";
      // Ends the loop once this part is appended. The separator was worked out above from the old
      // index, so it is still right.
      index = types.size();
    }
    if (separator > 0) {
      // With 80 characters on the line, a name of 6 still fits at 88 and one of 7 breaks. The
      // separator stays on the old line, inside its quotes, so the joined literals read as one
      // text. A name is never split, so one longer than kWidth overruns its line.
      const bool breaks = lineLength + separator + part.size() > kWidth;
      literal += breaks ? ", \"\n    \"" : ", ";
      lineLength = breaks ? 0 : lineLength + separator;
      length += separator;
    }
    literal += part;
    length += part.size();
    lineLength += part.size();
  }
  return literal + '"';
}

std::string Source(const Select& select) {
  const std::string& name = select.name.text;
  const std::string rows = Lines(select.enumerations, [](const std::string& enumeration) {
    return Fill(kEnumerationRow, {{"name", enumeration}});
  });
  // Used only if there are rows: C++ has no array of length zero, so a select without enumerations
  // gets no table, and {} in the place of its name.
  const std::string table = Fill(kEnumerationTable, {{"name", name}, {"rows", rows}});
  return Fill(kSource, {{"include", IncludeType(name)},
                        {"enumerationIncludes", Lines(select.enumerations, IncludeType)},
                        {"enumerationTable", rows.empty() ? "" : table},
                        {"enumerations", rows.empty() ? "{}" : name + "_enumerations"},
                        {"name", name},
                        {"tests", Tests(select, kTestDefinition)},
                        {"types", TypeList(select)}});
}

}  // namespace

void EmitSelects(const Model& model, Files& out) {
  for (const Select& select : model.selects) {
    const std::string& name = select.name.text;
    const std::string& origin = select.name.where.file;
    out[PathOfType(name) + ".h"] =
        Finish(origin, Fill(kHeader, {{"name", name}, {"tests", Tests(select, kTestDeclaration)}}));
    out[PathOfType(name) + ".cpp"] = Finish(origin, Source(select));
  }
}

}  // namespace qelgen
