#pragma once

#include <QelBase/QelBase.h>

// A host's class, which the benchmarks and a library of their own both make. That library hides its
// symbols, so the class has an object of type information in each.
namespace host::MODEL {

struct Duplicated : virtual QEL_BASE::QelEntity {
  static QelEntity* New() { return new Duplicated; }
};

/// An instance made in that library.
[[gnu::visibility("default")]] QEL_BASE::QelEntityPtr DuplicatedOfOtherLibrary();

}  // namespace host::MODEL
