// One emitter for each kind of output. Each adds files by their paths below QelKOVIX/.
#pragma once

#include <array>
#include <filesystem>
#include <span>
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

/// The identifier of an enumeration's map of literals: its name in lower case, and then _map.
std::string MapName(std::string_view enumeration);

/// The header that includes all others, and the fingerprint of the headers. Runs last, on what the
/// others have added.
void EmitCollections(Files& out);

/// The type numbers with which the registration chunks Init0 to Init3 begin.
inline constexpr std::array kChunkStarts = {kFirstTypeNumber, 411, 812, 1213};

/// The entities of each registration chunk, Init0 to Init3, in batches of consecutive type numbers.
/// A generated source of the registration or of the visitor holds one batch, so that a change of
/// one class recompiles a few dozen, and a class added with the next free number only the last.
std::vector<std::vector<std::span<const Entity>>> Batches(const Model& model);

/// What the sources of a batch are named after: its first type number, in four digits at least.
/// They are listed in the order of their numbers while these stay below 10,000, as the schema's
/// do; nothing relies on that order, as each of them is compiled alone.
std::string NameOfBatch(std::span<const Entity> batch);

/// Runs all emitters.
Files Emit(const Model& model);

/// The macros that compilers listed, run with -dM -E, each listing in a file.
Macros ReadMacroListings(const std::vector<std::filesystem::path>& listings);

struct Generated {
  Files files;
  /// Every file, the sources first in the order in which the build compiles them: each that stands
  /// alone, then those of the classes, which it compiles in batches: the types', then the
  /// entities' by type number.
  std::vector<std::string> order;
};

/// The files of a schema, in which no identifier is one of `macros`. Throws SchemaError at the
/// first fault.
Generated Generate(const Declarations& declarations, const Macros& macros);

/// How a run of qelgen ends, as its exit status says; the top of Files.cpp says which fault is
/// which.
enum class Status {
  kDone = 0,
  kSchemaRefused = 1,
  kNotWritten = 2,  // Or called wrongly.
  kFailed = 3,
};

struct Outcome {
  Status status = Status::kDone;
  /// Of the fault, whole and on one line; once done, of the generated files that the run changed
  /// and the strays that it removed (Said), or empty where it changed none.
  std::string report;
  std::vector<std::string> files;  // As Generated::order.
  std::vector<std::string> read;   // As SchemaPlaces::read.
};

/// What qelgen does: makes `outputDirectory` hold the sources that `schemaDirectory` declares,
/// in which no identifier is a macro of those that `macroListings` list (each the output of a
/// compiler run with -dM -E), or reports why it cannot, as the top of Files.cpp says.
Outcome GenerateSources(const std::filesystem::path& schemaDirectory,
                        const std::filesystem::path& outputDirectory,
                        const std::vector<std::filesystem::path>& macroListings);

}  // namespace qelgen
