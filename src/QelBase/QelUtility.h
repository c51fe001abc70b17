#pragma once

#include <QelBase/Export.h>

namespace QEL_BASE {

class QelAbstractObjectAdmin;

/// The services that only a schema can give. The process has at most one registered implementation.
class QEL_EXPORT QelUtility {
 public:
  QelUtility() = default;
  QelUtility(const QelUtility&) = default;
  QelUtility& operator=(const QelUtility&) = default;

  /// Fills the inverse attributes of the instances that `admin` holds.
  virtual void ResolveInverseRelations(QelAbstractObjectAdmin* admin) = 0;

  /// Withdraws the registration if this utility still holds it, so that no destroyed utility
  /// stays registered. That comes after the subclass's destructor, so a utility that other threads
  /// may be calling withdraws in its own destructor, through `WithdrawImplementation`, as the
  /// schema's utility does.
  virtual ~QelUtility();

  /// The registered implementation. If there is none: null, or std::runtime_error if `required`.
  static QelUtility* GetInstance(bool required);

 protected:
  /// Registers `utility`, or none for null. The caller owns the displaced one, which is returned.
  /// There is no need to withdraw a utility before destroying it.
  static QelUtility* RegisterImplementation(QelUtility* utility);

  /// Withdraws the registration in one step if `utility` holds it, and leaves any other alone.
  static void WithdrawImplementation(QelUtility* utility);
};

}  // namespace QEL_BASE
