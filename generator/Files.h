// All that the generator does with the file system. The rule that it keeps there, and the exit
// statuses of qelgen, are written at the top of Files.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace qelgen {

/// Contents by relative path. Ordered, so that nothing depends on the order of a directory.
using Files = std::map<std::string, std::string>;

/// How every generated file begins.
inline constexpr std::string_view kGeneratedMark = "// Generated from schema/";

/// The file by which qelgen marks a directory as its own, at the directory's root.
inline constexpr std::string_view kMarker = ".qelgen";

/// A file or a directory that cannot be read or written, worded like a compiler's report:
/// "path: error: reason", whole and on one line.
class FileError : public std::runtime_error {
 public:
  FileError(const std::filesystem::path& path, const std::string& reason);
};

/// The contents of a file.
std::string ReadFile(const std::filesystem::path& path);

/// Where a file stands: its device, and its number there.
using Identity = std::pair<std::uintmax_t, std::uintmax_t>;

/// Where a schema was read from, which no output directory may hold or lie in: each directory,
/// and the directory of each file that a link names, with the path by which it was read.
struct SchemaPlaces {
  std::map<Identity, std::filesystem::path> directories;
  std::map<Identity, std::filesystem::path> linkedFiles;
};

/// Reads every *.schema file below `directory`, and where they stand into `places`.
Files ReadSchemaFiles(const std::filesystem::path& directory, SchemaPlaces* places = nullptr);

/// The generated files that a run changed: those that it replaced, made or removed in a directory
/// that it did not mark itself.
struct Rewritten {
  std::size_t count = 0;
  std::filesystem::path first;  // The first by path, where there is one.
};

/// Makes the directory `output`, which is qelgen's, hold `files` and nothing else, as the top of
/// Files.cpp says, and refuses an output that holds or lies in one of `schema`. A file that is up
/// to date is not touched, so that the build compiles only what changed.
Rewritten WriteGeneratedFiles(const std::filesystem::path& output, const Files& files,
                              const SchemaPlaces& schema = {});

}  // namespace qelgen
