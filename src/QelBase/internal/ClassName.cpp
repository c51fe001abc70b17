#include <QelBase/internal/ClassName.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace QEL_BASE {

std::string DemangledName(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return demangled != nullptr ? demangled.get() : mangled;
}

}  // namespace QEL_BASE
