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

  virtual ~QelUtility();

  /// The registered implementation. If there is none: null, or std::runtime_error if `required`.
  static QelUtility* GetInstance(bool required);

 protected:
  /// Registers `utility`, or none for null. The caller owns the displaced one, which is returned.
  static QelUtility* RegisterImplementation(QelUtility* utility);
};

}  // namespace QEL_BASE
