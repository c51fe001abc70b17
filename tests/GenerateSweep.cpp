// Writes the definitions for Sweep.h.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

#include "Emitters.h"
#include "Files.h"
#include "Model.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

// The part of Sweep.cpp that is the same for every schema. Dispatch sends an entity through Accept
// to a Recorder, which notes the method that was reached, its argument, the members and a copy.
// The holes are filled in WriteSweep.
constexpr std::string_view kSource = R"(
#include <QelKOVIX/QelKOVIX.h>

#include "Sweep.h"

using namespace QEL_BASE;
using namespace STEP_KOVIX;

namespace sweep {
namespace {

struct Recorder : EXPRESS_CLASSES_KOVIX_Visitor {
  void Saw(const char* method, void* argument, std::initializer_list<Member> members,
           QelEntity* copy) {
    arrival = {method, argument, members, QelEntityPtr(copy)};
  }

  ${methods}

  QelEntity* source = nullptr;
  Arrival arrival;
};

template <class Holder>
void SetByValue(QelEnumeration& holder, int value) {
  static_cast<Holder&>(holder).SetQelEnumeration(static_cast<typename Holder::Enumeration>(value));
}

template <class Holder>
Enumeration Describe(const char* name, std::initializer_list<Literal> literals) {
  return {name, std::unique_ptr<QelEnumeration>(new Holder), &SetByValue<Holder>, literals};
}

template <class Select>
Select As(const QelSelect& value) {
  Select select;
  select.QelSelect::operator=(value);
  return select;
}

}  // namespace

Arrival Dispatch(QelEntity& entity, QelEntity* source) {
  Recorder recorder;
  recorder.source = source;
  entity.Accept(&recorder);
  return std::move(recorder.arrival);
}

std::vector<Enumeration> Enumerations() {
  std::vector<Enumeration> all;
  ${enumerations}
  return all;
}

std::vector<MembershipTest> MembershipTests() {
  return {
      ${tests}
  };
}

}  // namespace sweep
)";

// A backtick marks where a long line may be broken and does not reach the output. The assignment
// from source comes first, so the copy handed to Saw already shows the assigned values.
constexpr std::string_view kMethod = R"(void Visit${name}(`${name}* e) override {
  if (source) *e = `dynamic_cast<${name}&>(*source);
  Saw("${name}", e, `{${members}}, `new ${name}(*e));
})";

// For a type that is no entity the admin hole is empty, which leaves the parameter unnamed and the
// call without an argument: IsLABEL() beside IsPOINT(admin).
constexpr std::string_view kTest = R"({"${select}", `"${type}", ${takesAdmin},
 [](const QelSelect& value, QelAbstractObjectAdmin* ${admin}) {
   return As<${select}>(value)`.Is${type}(${admin});
 }},)";

// Each member is qualified with the part that declares it, since two parts may share a name, as
// both names of INSTANCED_FEATURE do; unqualified, the access would be ambiguous. The text keeps
// the schema's name, such as class, and the access uses the identifier, class_.
std::string Method(const Entity& entity) {
  std::vector<std::string> members;
  for (const Entity* part : entity.Parts()) {
    for (const Member& member : part->members) {
      members.push_back(Fill(
          R"({"${name}", &e->${part}::${member}})",
          {{"name", member.name.text}, {"part", part->name.text}, {"member", member.identifier}}));
    }
  }
  return Fill(kMethod, {{"name", entity.name.text}, {"members", Join(members, ", `")}});
}

// The number of a literal is left to the compiler, through its enumerator: NULL of NULL_STYLE
// becomes {"NULL", int(NULL_STYLE::Enumeration::NULL_)}. A literal without an enumerator would
// stop Sweep.cpp from compiling.
std::string Description(const Enumeration& enumeration) {
  const std::string& name = enumeration.name.text;
  const std::string literals =
      Join(enumeration.literals, ", `", [&](const Enumeration::Literal& literal) {
        return Fill(R"({"${text}", int(${name}::Enumeration::${enumerator})})",
                    {{"text", literal.text}, {"name", name}, {"enumerator", literal.identifier}});
      });
  // Each description is pushed back on its own, as it holds a unique_ptr and a braced list could
  // only copy its elements.
  return Fill(R"(all.push_back(Describe<${name}>(`"${name}", `{${literals}}));)",
              {{"name", name}, {"literals", literals}});
}

std::string Tests(const Select& select) {
  return Lines(select.memberTypes, [&](const Select::MemberType& type) {
    return Fill(kTest, {{"select", select.name.text},
                        {"type", type.name},
                        {"takesAdmin", type.isEntity ? "true" : "false"},
                        {"admin", type.isEntity ? "admin" : ""}});
  });
}

// With the macros that the library's own run of qelgen was given, so that names match.
void WriteSweep(const char* schemaDirectory, const char* outputDirectory,
                const std::vector<std::filesystem::path>& macroListings) {
  const Model model(ReadDeclarations(ReadSchemaFiles(schemaDirectory)),
                    ReadMacroListings(macroListings));
  // The small templates are filled first and their text is then put into the large one, where each
  // line takes the indentation of its hole.
  const std::string source =
      Fill(kSource, {{"methods", Lines(model.entities, Method)},
                     {"enumerations", Lines(model.enumerations, Description)},
                     {"tests", Lines(model.selects, Tests)}});
  // The output directory has to be the sweep's own: WriteGeneratedFiles removes whatever else
  // stands there, and refuses a filled directory without its marker.
  WriteGeneratedFiles(outputDirectory, {{"Sweep.cpp", Finish("*", source)}});
}

}  // namespace
}  // namespace qelgen

// The try block spans the whole of main, so a fault in the schema, a listing or the output ends as
// one message and a failing status.
int main(int argc, char** argv) try {
  if (argc < 3) return EXIT_FAILURE;
  // All arguments after the second are macro listings; with argc at 3 the list is empty.
  qelgen::WriteSweep(argv[1], argv[2], std::vector<std::filesystem::path>(argv + 3, argv + argc));
} catch (const std::exception& error) {
  std::cerr << error.what() << '\n';
  return EXIT_FAILURE;
}
