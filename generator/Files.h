// All that the generator does with the file system. The rule that it keeps there, and the exit
// statuses of qelgen, are written at the top of Files.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelgen {

/// Contents by relative path. Ordered, so that nothing depends on the order of a directory.
using Files = std::map<std::string, std::string>;

/// How every generated file begins.
inline constexpr std::string_view kGeneratedMark = "// Generated from schema/";

/// The file by which qelgen marks a directory as its own, at the directory's root.
inline constexpr std::string_view kMarker = ".qelgen";

/// A file or a directory that cannot be read or written, or that qelgen refuses, worded like a
/// compiler's report: "path: error: reason", whole and on one line. One of the schema's own, such
/// as a link of it that leads nowhere or into the output, refuses the schema; any other is a fault
/// of the call or of the output.
class FileError : public std::runtime_error {
 public:
  FileError(const std::filesystem::path& path, const std::string& reason,
            bool isOfTheSchema = false);

  bool IsOfTheSchema() const { return isOfTheSchema_; }

 private:
  bool isOfTheSchema_;
};

/// The path without the slashes that end it, but for the root itself.
std::filesystem::path WithoutTrailingSlashes(const std::filesystem::path& path);

/// The contents of a file.
std::string ReadFile(const std::filesystem::path& path);

/// Where a file stands: its device, and its number there.
using Identity = std::pair<std::uintmax_t, std::uintmax_t>;

/// Where the schema read a directory or a file: the path by which it did, and the last link of the
/// schema on that path, or none.
struct SchemaPlace {
  std::filesystem::path path;
  std::filesystem::path link;
};

/// What a schema was read from, which no output directory may hold or lie in: each directory and
/// each file, by where it stands; and, in the order read, the path of each, which the build
/// follows.
struct SchemaPlaces {
  std::map<Identity, SchemaPlace> directories;
  std::map<Identity, SchemaPlace> files;
  std::vector<std::filesystem::path> read;
};

/// Reads every *.schema file below the directory, and where they stand into `places`.
Files ReadSchemaFiles(const std::filesystem::path& directoryAsNamed,
                      SchemaPlaces* places = nullptr);

/// Refuses a path that the schema was read by which the build cannot follow, as a list of CMake
/// would split or join it: the directory itself as a fault of the call, any below as the schema's.
void RefuseWhatTheBuildCannotFollow(const std::filesystem::path& directoryAsNamed,
                                    const SchemaPlaces& places);

/// Files of one kind that a run changed: how many, and the first by path, relative to the output.
struct Changed {
  std::size_t count = 0;
  std::string first;
};

/// What a run did in a directory that it did not mark itself. Only generated files are counted as
/// made, written again or removed; a stray is anything else but a directory that it removed, and
/// the files of its own that a stopped run left are none of these.
struct Changes {
  Changed made;
  Changed writtenAgain;
  Changed removed;
  Changed strays;
};

/// The status line that says `changes` in the output, or an empty one where there are none.
std::string Said(const Changes& changes, const std::filesystem::path& outputAsNamed);

/// What stands in the output directory, as a walk met it: each entry by its path relative to the
/// directory, but the marker.
struct Entry {
  enum class Kind { kDirectory, kFile, kOther };  // A file is a regular one; a link is another.
  std::string path;
  Kind kind = Kind::kOther;
  bool isCurrent = false;          // A file that holds what qelgen makes of its path.
  bool beginsAsGenerated = false;  // A file that begins as a generated file does.
};

/// What making a directory that holds `standing` hold `files` changes.
struct Plan {
  std::vector<std::pair<std::string, bool>> stale;  // Each with whether it is a directory, deepest
                                                    // first: what it writes no longer.
  std::set<std::string> newDirectories;             // Each after those above it.
  std::vector<Files::const_pointer> changed;        // In order of their paths.
  Changes changes;
};

/// Plans from what a walk met, touching nothing.
Plan PlanWriting(const std::vector<Entry>& standing, const Files& files);

/// Makes the directory `output`, which is qelgen's, hold `files` and nothing else, as the top of
/// Files.cpp says, and refuses an output that holds or lies in one of `schema`. A file that is up
/// to date is not touched, so that the build compiles only what changed.
Changes WriteGeneratedFiles(const std::filesystem::path& output, const Files& files,
                            const SchemaPlaces& schema = {});

}  // namespace qelgen
