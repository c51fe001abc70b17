// From names of the schema to names in C++.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace qelgen {

/// The macro of the project's headers that exports a class, which the generated code uses.
inline constexpr std::string_view kExportMacro = "QEL_EXPORT";

/// What the command defines that lists the macros of the compiler without the build's flags, as a
/// host meets them that sets none of its own: so that its listing says what it lists.
inline constexpr std::string_view kListingWithoutFlagsMark = "QEL_LISTING_WITHOUT_BUILD_FLAGS";

/// The macros that a compiler lists when it is run with -dM -E: one `#define NAME` a line. A
/// listing of cmake/PosixHeaders.h says so itself, by the macro that the header defines; its
/// macros that no other listing has are those of POSIX alone. A listing without the build's flags
/// adds none: it tells only which of the others come from the flags.
Macros ReadMacros(std::span<const std::string_view> listings);
Macros ReadMacros(std::string_view listing);
/// Their names, in the listing's text.
std::vector<std::string_view> MacroNames(std::string_view listing);

/// The name of an attribute or a literal in C++: with an underscore after a keyword, a macro (of
/// the POSIX headers as well), or a literal of the schema that a platform's headers define as a
/// macro.
std::string Identifier(const std::string& name, const Macros& macros);

/// Whether the generated code uses `name` itself, as it does the macro of the project's headers
/// that exports a class.
bool IsOwnName(std::string_view name);

/// Where `listings` define a macro, as they are read again to report it.
struct MacroListing {
  std::filesystem::path withFlags;     // The first made with the build's flags that defines it.
  bool isWithoutFlagsGiven = false;    // Whether one made without them is among them,
  bool isDefinedWithoutFlags = false;  // and defines it.
};
MacroListing ListingOf(std::string_view macro, const std::vector<std::filesystem::path>& listings);

/// Whose macro one of `macros` is, as a report says it after "a macro of": the POSIX headers'; the
/// build's flags', with the listing that says so, where a listing made without them lacks it; or
/// else the compiler's or the standard headers'.
std::string OriginOf(std::string_view macro, const Macros& macros);

/// Why a class cannot be named `name` in C++, or an empty text if it can.
std::string WhyNoClassName(const std::string& name, const Macros& macros);

/// Paths below QelKOVIX/, without an extension.
std::string PathOf(const Entity& entity);
std::string PathOfType(const std::string& name);

/// The line that includes a file below QelKOVIX/, or the header of a class.
std::string Include(const std::string& file);
std::string IncludeEntity(const Entity& entity);
std::string IncludeType(const std::string& name);

}  // namespace qelgen
