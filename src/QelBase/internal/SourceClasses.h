#pragma once

#include <QelBase/QelAttribute.h>

#include <cstdint>
#include <typeinfo>

namespace QEL_BASE {

/// The classes of the holders that copies of a host's selects and enumerations were made from.
///
/// The copy constructor of `QelSelect` or `QelEnumeration` builds the base of a class that it
/// cannot see, the host's class itself or a plain holder sliced from it. So a copy of a host's
/// holder takes its copier and the number of its source's class, and is of that class where it is
/// of exactly the source's class. Each number stands for one object of type information for the
/// life of the process, and fits in the room that those holders leave free. Lookups take no lock.
class SourceClasses {
 public:
  using Number = std::uint16_t;

  /// The number of `source`, from 1; 0 once every number is taken. Throws std::bad_alloc, and then
  /// changes nothing.
  static Number NumberOf(const std::type_info& source);

  /// Whether `holder` is of exactly the class that `NumberOf` gave `number`, told apart as the
  /// registry tells the classes of its records apart: two classes of one name that may have
  /// internal linkage, one in each of two files, are two.
  static bool IsOf(const QelAttribute& holder, Number number);

  /// The number that a copy of `holder` takes, where the holder took `number` from its own source:
  /// that one where the holder is of its class, or, where `number` is 0, the number of the
  /// holder's class. 0 where it is of another class, or no number is left.
  static Number ForCopyOf(const QelAttribute& holder, Number number) {
    if (number == 0) return NumberOf(typeid(holder));
    return IsOf(holder, number) ? number : 0;
  }

  /// `copy`, which a copier made from `source`, as a `Holder`; null where it is none. Where the
  /// copy is of exactly the source's class, as it mostly is, that is known by the object of its
  /// type information, without a cast.
  template <class Holder>
  static Holder* AsHolder(QelAttribute* copy, const Holder& source) {
    if (copy == nullptr) return nullptr;
    const QelAttribute& made = *copy;
    if (&typeid(made) == &typeid(source)) return static_cast<Holder*>(copy);
    return dynamic_cast<Holder*>(copy);
  }
};

}  // namespace QEL_BASE
