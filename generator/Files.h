// All that the generator does with the file system.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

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

/// Reads every *.schema file below `directory`.
Files ReadSchemaFiles(const std::filesystem::path& directory);

/// The files that a run replaced because they differed from what it writes; a file that it makes
/// anew is not among them.
struct Rewritten {
  std::size_t count = 0;
  std::filesystem::path first;  // The first by path, where there is one.
};

/// Makes the directory `output` hold `files` and nothing else. The directory is qelgen's: it
/// makes it and marks it as its own, and then replaces or removes whatever stands in it, a link as
/// a link. It refuses, before it writes anything, a directory that is not its own, and a link or a
/// file where the directory belongs. A file that is up to date is not touched, so that the build
/// compiles only what changed; a changed one, or a new directory with all that it holds, is
/// written beside its place and renamed into it.
Rewritten WriteGeneratedFiles(const std::filesystem::path& output, const Files& files);

}  // namespace qelgen
