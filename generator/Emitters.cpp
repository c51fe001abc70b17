#include "Emitters.h"

#include <QelBase/internal/Escape.h>

#include <exception>
#include <set>

#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kUmbrellaHeader = R"(
// Everything at once. A source that needs only a few classes compiles faster with their headers.
#pragma once

#include <QelBase/QelBase.h>
#include <QelKOVIX/frame/EXPRESS_CLASSES_KOVIX_Factory.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>

${includes}
)";

constexpr std::string_view kUnitySource = R"(
// These classes are compiled as one unit, which saves reading the same headers for each of them.

${includes}
)";

}  // namespace

void EmitCollections(Files& out) {
  std::set<std::string> headers;
  std::map<std::string, std::set<std::string>> sourcesByDirectory;
  for (const auto& file : out) {
    const std::string& path = file.first;
    if (path.ends_with(".h")) {
      headers.insert(Include(path));
    } else if (path.starts_with("types/") || path.starts_with("entities/")) {
      sourcesByDirectory[path.substr(0, path.rfind('/'))].insert(Include(path));
    }
  }
  out["QelKOVIX.h"] = Finish("*", Fill(kUmbrellaHeader, {{"includes", Join(headers, "\n")}}));
  for (const auto& [directory, sources] : sourcesByDirectory) {
    out[directory + "/Unity.cpp"] =
        Finish(directory, Fill(kUnitySource, {{"includes", Join(sources, "\n")}}));
  }
}

Files Emit(const Model& model) {
  Files out;
  EmitEnumerations(model, out);
  EmitSelects(model, out);
  EmitEntities(model, out);
  EmitVisitor(model, out);
  EmitRegistration(model, out);
  EmitResolutionSteps(model, out);
  EmitCollections(out);
  return out;
}

std::string GenerateSources(const std::filesystem::path& schemaDirectory,
                            const std::filesystem::path& outputDirectory) {
  try {
    const Model model(ReadDeclarations(ReadSchemaFiles(schemaDirectory)));
    WriteGeneratedFiles(outputDirectory, Emit(model));
    return "";
  } catch (const SchemaError& error) {
    // Its text is escaped already, and escaping goes byte by byte, so the whole report is escaped.
    return QEL_BASE::Escape(schemaDirectory.string() + '/') + error.what();
  } catch (const std::exception& error) {
    return "qelgen: error: " + QEL_BASE::Escape(error.what());
  }
}

}  // namespace qelgen
