// The least that a host does: include a header of the schema, load the libraries and create one
// instance.
#include <QelBase/QelObjectAdmin.h>
#include <QelKOVIX/entities/geometry/CARTESIAN_POINT.h>

int main() {
  QEL_BASE::QelObjectAdmin admin;
  admin.CreateEntity("CARTESIAN_POINT", "STEP_KOVIX", 1);
}
