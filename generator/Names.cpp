#include "Names.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "Files.h"
#include "Text.h"

namespace qelgen {
namespace {

// The keywords of C++20 with its alternative tokens; typeof, which GCC and Clang take as a keyword
// in their GNU modes (their other extensions begin with an underscore, as no name does); then four
// literals of the schema that are macros of the Windows headers, which a host that is built for
// Windows as well may include.
constexpr std::string_view kReserved =
    " alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t"
    " char32_t class co_await co_return co_yield compl concept const const_cast consteval"
    " constexpr constinit continue decltype default delete do double dynamic_cast else enum"
    " explicit export extern false float for friend goto if inline int long mutable namespace new"
    " noexcept not not_eq nullptr operator or or_eq private protected public register"
    " reinterpret_cast requires return short signed sizeof static static_assert static_cast struct"
    " switch template this thread_local throw true try typedef typeid typename union unsigned"
    " using virtual void volatile wchar_t while xor xor_eq"
    " typeof"
    " DIFFERENCE ERROR INFINITE PASCAL ";

// The names in upper case that the generated code uses itself: its macro and its namespaces. A name
// with a letter in lower case cannot be a class's.
constexpr std::string_view kOwnNames = " QEL_BASE QEL_EXPORT STEP_KOVIX ";

// What cmake/PosixHeaders.h defines, so that its listing says what it lists.
constexpr std::string_view kPosixListingMark = "QEL_LISTING_OF_POSIX_HEADERS";

bool Defines(const std::vector<std::string_view>& names, std::string_view macro) {
  return std::find(names.begin(), names.end(), macro) != names.end();
}

bool IsIn(std::string_view names, std::string_view name) {
  return names.find(' ' + std::string(name) + ' ') != std::string_view::npos;
}

}  // namespace

bool IsOwnName(std::string_view name) { return IsIn(kOwnNames, name); }

std::vector<std::string_view> MacroNames(std::string_view listing) {
  constexpr std::string_view kDefine = "#define ";
  std::vector<std::string_view> names;
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = std::min(listing.find('\n', at), listing.size());
    const std::string_view line = listing.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kDefine)) continue;
    // Scanned by hand, as most of the time goes to these few characters of each of many lines.
    std::size_t begin = kDefine.size();
    while (begin < line.size() && line[begin] == ' ') ++begin;
    std::size_t stop = begin;
    while (stop < line.size() && line[stop] != ' ' && line[stop] != '(') ++stop;
    if (begin < line.size()) names.push_back(line.substr(begin, stop - begin));
  }
  return names;
}

Macros ReadMacros(std::span<const std::string_view> listings) {
  // Most names stand in every listing, so each is taken once, by a hash of its text.
  std::unordered_set<std::string_view> ofLibraries;
  std::unordered_set<std::string_view> ofPosix;
  for (const std::string_view listing : listings) {
    const std::vector<std::string_view> names = MacroNames(listing);
    if (Defines(names, kListingWithoutFlagsMark)) continue;  // Read only to say where one is from.
    (Defines(names, kPosixListingMark) ? ofPosix : ofLibraries).insert(names.begin(), names.end());
  }
  Macros macros;
  macros.ofLibraries.insert(ofLibraries.begin(), ofLibraries.end());
  for (const std::string_view name : ofPosix) {
    if (!ofLibraries.contains(name)) macros.ofPosix.emplace(name);
  }
  return macros;
}

Macros ReadMacros(std::string_view listing) { return ReadMacros({&listing, 1}); }

std::string Identifier(const std::string& name, const Macros& macros) {
  const bool isMacro = macros.ofLibraries.contains(name) || macros.ofPosix.contains(name);
  return IsIn(kReserved, name) || IsOwnName(name) || isMacro ? name + '_' : name;
}

MacroListing ListingOf(std::string_view macro, const std::vector<std::filesystem::path>& listings) {
  MacroListing found;
  for (const std::filesystem::path& listing : listings) {
    const std::string text = ReadFile(listing);
    const std::vector<std::string_view> names = MacroNames(text);
    if (Defines(names, kListingWithoutFlagsMark)) {
      found.isWithoutFlagsGiven = true;
      found.isDefinedWithoutFlags = found.isDefinedWithoutFlags || Defines(names, macro);
    } else if (found.withFlags.empty() && Defines(names, macro)) {
      found.withFlags = listing;
    }
  }
  return found;
}

std::string OriginOf(std::string_view macro, const Macros& macros) {
  if (macros.ofPosix.contains(macro)) return "the POSIX headers";
  const MacroListing found = ListingOf(macro, macros.listings);
  if (!found.isWithoutFlagsGiven || found.isDefinedWithoutFlags || found.withFlags.empty()) {
    return "the compiler or the standard headers";
  }
  return Fill(
      "the build's flags, as ${listing} lists the macros that the compiler defines with them "
      "(CMAKE_CXX_FLAGS, and CMAKE_CXX_FLAGS_<CONFIG> of the configuration in its name) and not "
      "without them",
      {{"listing", found.withFlags.string()}});
}

std::string WhyNoClassName(const std::string& name, const Macros& macros) {
  if (IsIn(kOwnNames, name)) return name + " is a name of the generated code itself";
  if (macros.ofLibraries.contains(name)) return name + " is a macro of " + OriginOf(name, macros);
  return "";
}

std::string PathOf(const Entity& entity) {
  return Fill("entities/${area}/${name}", {{"area", entity.area}, {"name", entity.name.text}});
}

std::string PathOfType(const std::string& name) { return "types/" + name; }

std::string Include(const std::string& file) {
  return Fill("#include <QelKOVIX/${file}>", {{"file", file}});
}

std::string IncludeEntity(const Entity& entity) { return Include(PathOf(entity) + ".h"); }

std::string IncludeType(const std::string& name) { return Include(PathOfType(name) + ".h"); }

}  // namespace qelgen
