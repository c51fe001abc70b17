// All that the generator does with the file system.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace qelgen {

/// Contents by relative path. Ordered, so that nothing depends on the order of a directory.
using Files = std::map<std::string, std::string>;

/// How every generated file begins.
inline constexpr std::string_view kGeneratedMark = "// Generated from schema/";

/// Reads every *.schema file below `directory`.
Files ReadSchemaFiles(const std::filesystem::path& directory);

/// Makes `directory` hold `files`. A file that is up to date is not touched, so that the build
/// compiles only what changed. A generated file that is no longer wanted is removed.
void WriteGeneratedFiles(const std::filesystem::path& directory, const Files& files);

}  // namespace qelgen
