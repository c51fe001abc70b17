// What is written once of the visitor. Its header and its Visit methods are generated.
#include <QelBase/QelExternalMappingEntity.h>
#include <QelKOVIX/visitor/EXPRESS_CLASSES_KOVIX_Visitor.h>

namespace STEP_KOVIX {

EXPRESS_CLASSES_KOVIX_Visitor::EXPRESS_CLASSES_KOVIX_Visitor() = default;

// Hands the admin to the base class, and sets up nothing else here.
EXPRESS_CLASSES_KOVIX_Visitor::EXPRESS_CLASSES_KOVIX_Visitor(
    QEL_BASE::QelAbstractObjectAdmin* admin)
    : QelEntityVisitor(admin) {}

EXPRESS_CLASSES_KOVIX_Visitor::EXPRESS_CLASSES_KOVIX_Visitor(
    const EXPRESS_CLASSES_KOVIX_Visitor& other) = default;

EXPRESS_CLASSES_KOVIX_Visitor& EXPRESS_CLASSES_KOVIX_Visitor::operator=(
    const EXPRESS_CLASSES_KOVIX_Visitor& other) = default;

EXPRESS_CLASSES_KOVIX_Visitor::~EXPRESS_CLASSES_KOVIX_Visitor() = default;

// Takes the same path as any entity given to ReportDefault: the visit reads nothing of the mapping
// and ends in a log entry.
void EXPRESS_CLASSES_KOVIX_Visitor::VisitQelExternalMappingEntity(
    QEL_BASE::QelExternalMappingEntity* entity) {
  ReportDefault(entity);
}

// Passes the entity to Log as a warning and throws nothing itself, so an unhandled entity is
// reported rather than treated as an error.
void EXPRESS_CLASSES_KOVIX_Visitor::ReportDefault(QEL_BASE::QelEntity* entity) {
  Log(entity, "not implemented so far", QEL_BASE::QelLogLevel::Warning);
}

}  // namespace STEP_KOVIX
