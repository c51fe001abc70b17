// The shape of the generated table that drives inverse resolution.
#pragma once

#include <QelBase/QelAggregation.h>
#include <QelBase/QelEntity.h>

#include <span>

namespace STEP_KOVIX {

/// One entry of a target chain: gives the inverse aggregate of `target`, or null if that is null or
/// not of the entry's class.
using ChainEntry = QEL_BASE::QelAggregation* (*)(QEL_BASE::QelEntity* target);

template <class Target, QEL_BASE::QelAggregation Target::*kInverse>
QEL_BASE::QelAggregation* InverseOf(QEL_BASE::QelEntity* target) {
  auto* instance = dynamic_cast<Target*>(target);
  return instance != nullptr ? &(instance->*kInverse) : nullptr;
}

enum class ForwardKind { Single, Aggregate };

/// One attribute through which a source type refers to instances with an inverse attribute.
struct ForwardSection {
  int position;  // In the source type itself, so that a redeclaration's own member is read.
  ForwardKind kind;
  std::span<const ChainEntry> chain;  // The first entry that fits the target takes the link.
};

struct ResolutionStep {
  const char* sourceType;
  std::span<const ForwardSection> sections;
};

std::span<const ResolutionStep> ResolutionSteps();

}  // namespace STEP_KOVIX
