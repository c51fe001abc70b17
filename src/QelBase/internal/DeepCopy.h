#pragma once

#include <QelBase/QelAttribute.h>

#include <memory>

namespace QEL_BASE {

/// A copy of `source`, of the same holder, select or enumeration class; null for null.
std::unique_ptr<QelAttribute> DeepCopy(QelAttribute* source);

}  // namespace QEL_BASE
