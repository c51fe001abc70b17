// Classes of the same names as some in the registry's test, each of internal linkage: two classes
// of each name, which the registry must tell apart whatever the compiler writes as their names.
#include "LocalClass.h"

#include "HostSupport.h"

namespace host {
namespace {

struct Local : virtual QEL_BASE::QelEntity {
  static QelEntity* New() { return new Local; }
};

}  // namespace

void RegisterOtherLocal() { QEL_BASE::Register("LOCAL_b", &Local::New); }

QEL_BASE::QelEntityPtr NewOtherLocal() { return QEL_BASE::QelEntityPtr(new Local); }

QEL_BASE::QelEntityPtr CopyOfOtherLocal(const QEL_BASE::QelEntity& entity) {
  return QEL_BASE::CopyOf<Local>(entity);
}

QEL_BASE::QelEntity* OtherInFunction(const QEL_BASE::QelEntity* original) {
  return InFunction(original);
}

QEL_BASE::QelEntity* OtherInOperator(const QEL_BASE::QelEntity* original) {
  return InOperator(original);
}

}  // namespace host
