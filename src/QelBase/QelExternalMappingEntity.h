#pragma once

#include <QelBase/QelEntity.h>

namespace QEL_BASE {

/// An entity of no schema, with no attributes, visited through `VisitQelExternalMappingEntity`. The
/// libraries make none and give it no meaning: it is there for a host's own use, such as a class of
/// its own derived from it. Its instances answer the queries as `QelExternalMappingEntity` of the
/// schema `QEL_BASE`, which is not registered.
class QEL_EXPORT QelExternalMappingEntity : public QelEntity {
 public:
  QelExternalMappingEntity();
  QelExternalMappingEntity(const QelExternalMappingEntity& other);
  QelExternalMappingEntity& operator=(const QelExternalMappingEntity&) = default;
  ~QelExternalMappingEntity() override;

  void Accept(QelEntityVisitor* visitor) override;
};

}  // namespace QEL_BASE
