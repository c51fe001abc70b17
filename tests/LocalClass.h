#pragma once

#include <QelBase/QelBase.h>

namespace host {

/// Registers the record "LOCAL_b" of the schema "HOST", whose class is `Local` in an anonymous
/// namespace of its own file, as a host names a small class in each of two files.
void RegisterOtherLocal();

/// An instance of that class made as a host makes one, outside any admin.
QEL_BASE::QelEntityPtr NewOtherLocal();

/// A copy of `entity`, which is of that class.
QEL_BASE::QelEntityPtr CopyOfOtherLocal(const QEL_BASE::QelEntity& entity);

}  // namespace host
