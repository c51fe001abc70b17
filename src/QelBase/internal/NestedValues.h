#pragma once

#include <QelBase/QelAggregation.h>
#include <QelBase/QelSelect.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QEL_BASE {

/// The walks over values that nest: aggregates hold aggregates and selects, and a select holds an
/// aggregate. A file can nest them a million levels deep, so none of these walks recurses: each
/// keeps its place in the values it has opened, and its depth costs heap, not stack. An aggregate
/// copies, writes and deletes elements that nest nothing itself, as fast as ever, and hands over
/// at the first that may.
class NestedValues {
 public:
  /// Marks the holder as an aggregate or a select, which may nest. Its constructor calls this.
  /// Which of the holders so marked a walk opens, `Opening` decides by their class.
  static void Admit(QelAggregation& aggregate) noexcept { aggregate.shape_ = kAggregate; }
  static void Admit(QelSelect& select) noexcept { select.shape_ = kSelect; }

  /// Whether the holder is an aggregate or a select, which may hold more values.
  static bool MayNest(const QelAttribute* holder) {
    return holder != nullptr && holder->shape_ != kSimple;
  }

  /// What a holder of exactly one of the base runtime's simple classes takes, "a real" to "a link",
  /// or null for any other class.
  static const char* KindOfSimpleHolder(const QelAttribute& holder);

  /// Whether a select class is the base runtime's or a generated one, which name themselves and
  /// give a maker of an empty select: the walks open a select of exactly such a class.
  static bool IsOwnSelectClass(const QelSelectClass& selectClass) {
    return selectClass.ownClass != nullptr && selectClass.makeEmpty != nullptr;
  }

  /// The member types that the class of a select lists, or none for any other holder.
  static std::string_view TypesOfSelect(const QelAttribute& holder);

  /// Whether the holder's `ToString` is ours, and all of its text: its class is exactly one of the
  /// base runtime's holders, a generated enumeration, or an aggregate or a select that the walks
  /// open, and so is every value in it, also where a mark hides it.
  static bool WritesOwnText(QelAttribute& holder);

  /// Deletes the elements of `aggregate` from `first` on, and all that they hold; those before
  /// `first` are deleted already. Allocates nothing.
  static void DestroyElements(QelAggregation& aggregate, std::size_t first) noexcept;

  /// Copies the elements of `from` from `first` on into `to`, which holds copies of those before
  /// `first` and room for all, and all that they hold.
  static void CopyElements(const QelAggregation& from, QelAggregation& to, std::size_t first);

  /// The text of `aggregate`, which is present and whose text up to the element `first` is `text`.
  static std::string ToString(QelAggregation& aggregate, std::string text, std::size_t first);
  /// The text of a select that holds an aggregate.
  static std::string ToString(QelSelect& select);

 private:
  enum Shape : unsigned char { kSimple, kAggregate, kSelect };
  using Pending = std::vector<std::pair<const QelAggregation*, QelAggregation*>>;

  struct Opening;
  class Printer;

  static bool IsOwnEnumeration(const QelAttribute& holder);

  /// A copy of an element that may nest; the aggregates in it wait in `pending` for their elements.
  static std::unique_ptr<QelAttribute> CopyNesting(QelAttribute* element, Pending& pending);
};

}  // namespace QEL_BASE
