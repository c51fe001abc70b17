// The library of the benchmarks that makes their host's class with an object of type information
// of its own.
#include "OtherLibrary.h"

namespace host::MODEL {

QEL_BASE::QelEntityPtr DuplicatedOfOtherLibrary() {
  return QEL_BASE::QelEntityPtr(Duplicated::New());
}

}  // namespace host::MODEL
