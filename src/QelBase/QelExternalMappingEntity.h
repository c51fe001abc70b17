#pragma once

#include <QelBase/QelEntity.h>

namespace QEL_BASE {

/// The base for instances of several entity types at once, which no class of a schema stands for.
/// It has no attributes, and is visited through `VisitQelExternalMappingEntity`.
class QEL_EXPORT QelExternalMappingEntity : public QelEntity {
 public:
  QelExternalMappingEntity();
  QelExternalMappingEntity(const QelExternalMappingEntity& other);
  QelExternalMappingEntity& operator=(const QelExternalMappingEntity&) = default;
  ~QelExternalMappingEntity() override;

  void Accept(QelEntityVisitor* visitor) override;
};

}  // namespace QEL_BASE
