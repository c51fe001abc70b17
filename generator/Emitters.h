// One emitter for each kind of output. Each adds files by their paths below QelKOVIX/.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Files.h"
#include "Model.h"

namespace qelgen {

void EmitEnumerations(const Model& model, Files& out);
void EmitSelects(const Model& model, Files& out);
void EmitEntities(const Model& model, Files& out);
void EmitVisitor(const Model& model, Files& out);
void EmitRegistration(const Model& model, Files& out);
void EmitResolutionSteps(const Model& model, Files& out);

/// The header that includes all others, and a unity source for each directory of classes. Runs
/// last, on what the others have added.
void EmitCollections(Files& out);

/// Runs all emitters.
Files Emit(const Model& model);

/// The macros that compilers listed, run with -dM -E, each listing in a file.
Macros ReadMacroListings(const std::vector<std::filesystem::path>& listings);

/// The files of a schema, in which no identifier is one of `macros`. Throws SchemaError at the
/// first fault.
Files Generate(const Declarations& declarations, const Macros& macros);

/// The files among `files` that the build compiles, each on its own: all sources but those of the
/// classes, which the unity sources include.
std::vector<std::string> TranslationUnits(const Files& files);

struct Outcome {
  std::string report;  // Of the first fault, whole and on one line; empty if there is none.
  std::vector<std::string> translationUnits;
};

/// What qelgen does: makes `outputDirectory` hold the sources that `schemaDirectory` declares,
/// in which no identifier is a macro of those that `macroListings` list (each the output of a
/// compiler run with -dM -E), or reports why it cannot, and has then written nothing.
Outcome GenerateSources(const std::filesystem::path& schemaDirectory,
                        const std::filesystem::path& outputDirectory,
                        const std::vector<std::filesystem::path>& macroListings);

}  // namespace qelgen
