// Classes of the same names as a select class of the selects' test and an enumeration class of the
// enumerations' test, each of internal linkage: two classes of each name, which the copies of a
// host's holders must tell apart whatever the compiler writes as their names.
#include "SameNames.h"

namespace STEP_KOVIX {
namespace {

class Tint : public QEL_BASE::QelSelect {
 public:
  explicit Tint(const QelSelect& other) : QelSelect(other) {}
};

class Level : public QEL_BASE::QelEnumeration {
 public:
  explicit Level(const QelEnumeration& other) : QelEnumeration(other) {}
};

}  // namespace
}  // namespace STEP_KOVIX

namespace host {

std::unique_ptr<QEL_BASE::QelAttribute> OtherTintFrom(const QEL_BASE::QelSelect& source) {
  return std::make_unique<STEP_KOVIX::Tint>(source);
}

std::unique_ptr<QEL_BASE::QelAttribute> OtherLevelFrom(const QEL_BASE::QelEnumeration& source) {
  return std::make_unique<STEP_KOVIX::Level>(source);
}

}  // namespace host
