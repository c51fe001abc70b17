// The plug-in of the registry's test, which it opens on its own, so that the classes of a host's
// shapes have objects of type information of their own here.
#include "ClassShapes.h"

QEL_BASE::QelEntity* MakeShapeOfPlugin(std::size_t index) {
  return host::shapes::kShapes[index].make();
}
