#pragma once

#include <QelBase/QelLog.h>

#include <string>

namespace QEL_BASE {

class QelAbstractObjectAdmin;
class QelEntity;
class QelExternalMappingEntity;

/// The base of the visitor of a schema, and what `QelEntity::Accept` takes.
class QEL_EXPORT QelEntityVisitor {
 public:
  QelEntityVisitor() = default;
  explicit QelEntityVisitor(QelAbstractObjectAdmin* admin) : admin_(admin) {}
  QelEntityVisitor(const QelEntityVisitor&) = default;
  QelEntityVisitor& operator=(const QelEntityVisitor&) = default;
  virtual ~QelEntityVisitor();

  /// Does nothing by default.
  virtual void VisitQelExternalMappingEntity(QelExternalMappingEntity* entity);

  /// The admin that the visitor was made with, in which it can follow links; or null.
  QelAbstractObjectAdmin* GetAdmin() const { return admin_; }

 protected:
  /// Reports to `QelLog`. `entity` may be null.
  void Log(QelEntity* entity, const std::string& text, QelLogLevel level);

 private:
  QelAbstractObjectAdmin* admin_ = nullptr;
};

}  // namespace QEL_BASE
