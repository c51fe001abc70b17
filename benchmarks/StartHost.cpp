// The least that a host does: load the libraries and create one instance.
#include <QelBase/QelObjectAdmin.h>

int main() {
  QEL_BASE::QelObjectAdmin admin;
  admin.CreateEntity("CARTESIAN_POINT", "STEP_KOVIX", 1);
}
