#pragma once

#include <QelBase/QelBase.h>
#include <QelKOVIX/entities/geometry/CARTESIAN_POINT.h>

namespace host {

/// Registers the record "LOCAL_b" of the schema "HOST", whose class is `Local` in an anonymous
/// namespace of its own file, as a host names a small class in each of two files.
void RegisterOtherLocal();

/// An instance of that class made as a host makes one, outside any admin.
QEL_BASE::QelEntityPtr NewOtherLocal();

/// A copy of `entity`, which is of that class.
QEL_BASE::QelEntityPtr CopyOfOtherLocal(const QEL_BASE::QelEntity& entity);

// Below, of each class local to a function of internal linkage, an instance, or a copy of
// `original`, which is of the class. Each file that includes this header has classes of its own,
// of one name with those of every other.

/// Of a class local to a function that is marked as of internal linkage in the class's name.
[[maybe_unused]] static QEL_BASE::QelEntity* InFunction(const QEL_BASE::QelEntity* original) {
  struct Local : STEP_KOVIX::CARTESIAN_POINT {};
  return original == nullptr ? new Local : new Local(dynamic_cast<const Local&>(*original));
}

struct Maker {};

/// Of a class local to an operator, whose name bears no mark of its linkage.
[[maybe_unused]] static QEL_BASE::QelEntity* operator*(Maker /*maker*/,
                                                       const QEL_BASE::QelEntity* original) {
  struct Local : STEP_KOVIX::CARTESIAN_POINT {};
  return original == nullptr ? new Local : new Local(dynamic_cast<const Local&>(*original));
}

[[maybe_unused]] static QEL_BASE::QelEntity* InOperator(const QEL_BASE::QelEntity* original) {
  return Maker() * original;
}

/// `InFunction` and `InOperator` of LocalClass.cpp.
QEL_BASE::QelEntity* OtherInFunction(const QEL_BASE::QelEntity* original);
QEL_BASE::QelEntity* OtherInOperator(const QEL_BASE::QelEntity* original);

}  // namespace host
