#pragma once

#include <QelBase/QelBase.h>

#include <memory>

namespace host {

// Of a select class `Tint` and an enumeration class `Level`, each in an anonymous namespace of
// SameNames.cpp within the schema's namespace, whose constructors from a plain holder leave the
// copy to the base's copy constructor: a holder of that class made so from `source`, as a host that
// names a small class in each of two files may make one from the other.
std::unique_ptr<QEL_BASE::QelAttribute> OtherTintFrom(const QEL_BASE::QelSelect& source);
std::unique_ptr<QEL_BASE::QelAttribute> OtherLevelFrom(const QEL_BASE::QelEnumeration& source);

}  // namespace host
