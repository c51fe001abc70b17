#pragma once

#include <QelBase/QelBase.h>

#include <array>

namespace host {

/// The factories of as many classes of a host, of which no record is registered by itself.
constexpr int kManyClasses = 1024;
extern const std::array<QEL_BASE::QelEntityRuntimeType::Factory, kManyClasses> kManyFactories;

}  // namespace host
