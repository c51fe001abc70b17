// One emitter for each kind of output. Each adds files by their paths below QelKOVIX/.
#pragma once

#include <filesystem>
#include <string>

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

/// Runs all emitters. cmake/QelGenerate.cmake has to know the paths that they write.
Files Emit(const Model& model);

/// What qelgen does: makes `outputDirectory` hold the sources that `schemaDirectory` declares.
/// Answers the report of the first fault, whole and on one line, or an empty text.
std::string GenerateSources(const std::filesystem::path& schemaDirectory,
                            const std::filesystem::path& outputDirectory);

}  // namespace qelgen
