#include "Names.h"

#include <string_view>

#include "Text.h"

namespace qelgen {
namespace {

// The keywords of C++20, then the macros of the standard and the Windows headers that are literals.
constexpr std::string_view kReserved =
    " alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t"
    " char32_t class co_await co_return co_yield compl concept const const_cast consteval"
    " constexpr constinit continue decltype default delete do double dynamic_cast else enum"
    " explicit export extern false float for friend goto if inline int long mutable namespace new"
    " noexcept not not_eq nullptr operator or or_eq private protected public register"
    " reinterpret_cast requires return short signed sizeof static static_assert static_cast struct"
    " switch template this thread_local throw true try typedef typeid typename union unsigned"
    " using virtual void volatile wchar_t while xor xor_eq"
    " DIFFERENCE ERROR INFINITE NULL PASCAL ";

}  // namespace

std::string Identifier(const std::string& name) {
  return kReserved.find(' ' + name + ' ') != std::string_view::npos ? name + '_' : name;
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
