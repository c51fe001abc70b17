#pragma once

#include <string>
#include <typeinfo>

namespace QEL_BASE {

/// The C++ name of `type` as it is written in code, `host::Part`; the mangled one if that cannot be
/// had.
std::string DemangledName(const std::type_info& type);

}  // namespace QEL_BASE
