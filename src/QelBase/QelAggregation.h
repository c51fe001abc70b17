#pragma once

#include <QelBase/QelAttribute.h>

#include <string>
#include <vector>

namespace QEL_BASE {

/// A list, set, bag or array: holders of any kind, in order. Copies are deep.
///
/// The aggregates and selects that it holds, to any depth, are copied, printed and destroyed by
/// walks of the base runtime that take no stack per level. Those walks open only this class, the
/// base runtime's own `QelSelect` and the generated select classes. Any other holder, a class of
/// your own or one derived from ours, is destroyed, copied and printed in a list as alone, through
/// its own destructor and `ToString`, and its copier where its class names one; since those run,
/// nesting through it is bounded by the stack. A copy of a class derived from this one is a plain
/// `QelAggregation`, here as anywhere.
///
/// To tell an empty aggregate from one that is not provided, call `SetNotProvided(false)` on it.
class QEL_EXPORT QelAggregation : public QelAttribute {
 public:
  QelAggregation();
  QelAggregation(const QelAggregation& other);
  QelAggregation& operator=(const QelAggregation& other);
  ~QelAggregation() override;

  /// Appends; or begins anew, if the aggregate has been marked as not provided or omitted.
  void AddValue(QelAttribute* value) override;
  std::string ToString() override;
  void Accept(QelAttributeVisitor* visitor) override;

  /// Never null. The aggregate owns what the list holds: who takes an element out, deletes it.
  /// Throws std::logic_error while the aggregate is not provided or omitted, as every getter does;
  /// the list is still there, and comes back when the mark is cleared.
  virtual std::vector<QelAttribute*>* GetQelElements();

 private:
  friend class NestedValues;

  std::vector<QelAttribute*> elements_;
};

}  // namespace QEL_BASE
