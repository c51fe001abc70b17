// All that the generator does with the file system.
#pragma once

#include <cstdint>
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

/// A file or a directory that cannot be read or written, worded like a compiler's report:
/// "path: error: reason", whole and on one line.
class FileError : public std::runtime_error {
 public:
  FileError(const std::filesystem::path& path, const std::string& reason);
};

/// The contents of a file.
std::string ReadFile(const std::filesystem::path& path);
/// The contents of a file whose size is known.
std::string ReadFileOfSize(const std::filesystem::path& path, std::uintmax_t size);

/// Reads every *.schema file below `directory`.
Files ReadSchemaFiles(const std::filesystem::path& directory);

/// Makes `directory` hold `files`. A file that is up to date is not touched, so that the build
/// compiles only what changed. A file that qelgen wrote there and writes no longer is removed, and
/// so is a directory that it made and that holds nothing then. What qelgen wrote it knows by the
/// list that it keeps there, `.qelgen-files`, never by reading a file; it replaces or removes
/// nothing else, and refuses to write where something else stands in the way.
///
/// Every path is checked before anything is written, and what changed is written aside first, in
/// `.qelgen-staging`, then moved into place, so that a failure to write leaves the directory as it
/// was. Each entry is added to the list before what it names is made, so that the next run mends a
/// run that was stopped.
void WriteGeneratedFiles(const std::filesystem::path& directory, const Files& files);

}  // namespace qelgen
