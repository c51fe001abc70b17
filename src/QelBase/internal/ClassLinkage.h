#pragma once

#include <string_view>
#include <typeinfo>

namespace QEL_BASE {

// The name of `type` as the compiler wrote it. GCC marks with '*' the name of a type that it takes
// to have internal linkage or none, which libstdc++'s name() leaves out.
inline const char* WrittenName(const std::type_info& type) {
#if defined(__GLIBCXX__)
  struct Written : std::type_info {
    static const char* Of(const std::type_info& type) { return type.*(&Written::__name); }
  };
  return Written::Of(type);
#else
  return type.name();
#endif
}

// Whether a class of this mangled name, as the compiler wrote it, may have internal linkage, so
// that a class of another file may have its name: by GCC's mark, or by the name as its grammar
// reads it. A name that is not read whole is taken as one as well.
bool MayHaveInternalLinkage(std::string_view writtenName);

bool MayHaveInternalLinkage(const std::type_info& type);

}  // namespace QEL_BASE
