#pragma once

#include <QelBase/QelAggregation.h>
#include <QelBase/QelSelect.h>

#include <string>

namespace QEL_BASE {

/// The walks over values that nest: aggregates hold aggregates and selects, and a select holds an
/// aggregate. A file can nest them a million levels deep, so none of these walks recurses: each
/// keeps its place in the values it has opened, and its depth costs heap, not stack.
///
/// An element counts as an aggregate or a select by what its `Accept` reports, as in `DeepCopy`.
class NestedValues {
 public:
  /// Deletes the elements of `aggregate`, and all that they hold. Allocates nothing.
  static void DestroyElements(QelAggregation& aggregate) noexcept;

  /// Fills `to`, which is empty, with copies of the elements of `from`. Within a copy that is
  /// already under way on this thread, the aggregate is filled later, by the outermost copy.
  static void CopyElements(const QelAggregation& from, QelAggregation& to);

  /// The text of an aggregate or a select, with all that it holds.
  static std::string ToString(QelAggregation& aggregate);
  static std::string ToString(QelSelect& select);

 private:
  class Printer;
};

}  // namespace QEL_BASE
