#include "Names.h"

#include <algorithm>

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

bool IsIn(std::string_view names, std::string_view name) {
  return names.find(' ' + std::string(name) + ' ') != std::string_view::npos;
}

}  // namespace

bool IsOwnName(std::string_view name) { return IsIn(kOwnNames, name); }

std::vector<std::string_view> MacroNames(std::string_view listing) {
  std::vector<std::string_view> names;
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = std::min(listing.find('\n', at), listing.size());
    const std::string_view line = listing.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("#define ")) continue;
    const std::size_t begin = line.find_first_not_of(' ', 7);
    if (begin != std::string_view::npos) {
      names.push_back(line.substr(begin, line.find_first_of(" (", begin) - begin));
    }
  }
  return names;
}

Macros ReadMacros(std::string_view listing) {
  const std::vector<std::string_view> names = MacroNames(listing);
  return {names.begin(), names.end()};
}

std::string Identifier(const std::string& name, const Macros& macros) {
  return IsIn(kReserved, name) || IsOwnName(name) || macros.contains(name) ? name + '_' : name;
}

std::string WhyNoClassName(const std::string& name, const Macros& macros) {
  if (IsIn(kOwnNames, name)) return name + " is a name of the generated code itself";
  if (macros.contains(name)) return name + " is a macro of the compiler or the standard headers";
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
