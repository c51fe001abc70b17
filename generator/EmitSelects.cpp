#include "Emitters.h"
#include "Names.h"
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
    &QEL_BASE::MakeEmpty<${name}>};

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

std::string Tests(const Select& select, std::string_view pattern) {
  return Lines(select.memberTypes, [&](const Select::MemberType& type) {
    return Fill(pattern,
                {{"name", select.name.text},
                 {"type", type.name},
                 {"parameter", type.isEntity ? "`QEL_BASE::QelAbstractObjectAdmin* admin" : ""},
                 {"argument", type.isEntity ? ", admin" : ""}});
  });
}

std::string Source(const Select& select) {
  const std::string& name = select.name.text;
  const std::string rows = Lines(select.enumerations, [](const std::string& enumeration) {
    return Fill(kEnumerationRow, {{"name", enumeration}});
  });
  const std::string table = Fill(kEnumerationTable, {{"name", name}, {"rows", rows}});
  return Fill(kSource, {{"include", IncludeType(name)},
                        {"enumerationIncludes", Lines(select.enumerations, IncludeType)},
                        {"enumerationTable", rows.empty() ? "" : table},
                        {"enumerations", rows.empty() ? "{}" : name + "_enumerations"},
                        {"name", name},
                        {"tests", Tests(select, kTestDefinition)}});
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
