#pragma once

#include <stdexcept>
#include <string>

namespace QEL_BASE {

inline void RequireEntityNumber(int number) {
  if (number < 1) {
    throw std::invalid_argument("the entity number " + std::to_string(number) + " is below 1");
  }
}

}  // namespace QEL_BASE
