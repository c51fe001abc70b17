#include <QelBase/QelEntityRuntimeType.h>
#include <QelBase/QelEntityVisitor.h>
#include <QelBase/QelExternalMappingEntity.h>

namespace QEL_BASE {
namespace {

QelEntity* New() { return new QelExternalMappingEntity; }

}  // namespace

QelExternalMappingEntity::QelExternalMappingEntity() {
  // Answers the queries, but belongs to no schema and so is not registered. Never destroyed, like
  // every record.
  static const auto* const kType = new QelEntityRuntimeType(
      "QelExternalMappingEntity", "QEL_BASE", &New, 0, 0, 0, false,
      new std::vector<std::string>{"QEL_BASE::QelEntity"}, nullptr, nullptr, 0);
  type_ = kType;
}

QelExternalMappingEntity::QelExternalMappingEntity(const QelExternalMappingEntity& other)
    : QelEntity(other) {
  type_ = other.type_;
}

QelExternalMappingEntity::~QelExternalMappingEntity() = default;

void QelExternalMappingEntity::Accept(QelEntityVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelExternalMappingEntity(this);
}

}  // namespace QEL_BASE
