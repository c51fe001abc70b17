#include <QelBase/QelEntityVisitor.h>

namespace QEL_BASE {

QelEntityVisitor::~QelEntityVisitor() = default;

void QelEntityVisitor::VisitQelExternalMappingEntity(QelExternalMappingEntity* /*entity*/) {}

void QelEntityVisitor::Log(QelEntity* entity, const std::string& text, QelLogLevel level) {
  QelLog::Report(entity, text, level);
}

}  // namespace QEL_BASE
