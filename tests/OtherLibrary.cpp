// The library of the registry's test that makes the classes of its header with objects of type
// information of its own.
#include "OtherLibrary.h"

#include "ClassShapes.h"

namespace host {

QEL_BASE::QelEntityPtr BracketOfOtherLibrary() {
  return QEL_BASE::QelEntityPtr(MODEL::Bracket::New());
}

QEL_BASE::QelEntityPtr InInlineFunctionOfOtherLibrary() {
  return QEL_BASE::QelEntityPtr(InInlineFunction());
}

QEL_BASE::QelEntityPtr InInlineOperatorOfOtherLibrary() {
  return QEL_BASE::QelEntityPtr(InInlineOperator());
}

QEL_BASE::QelEntityPtr MakeShapeOfOtherLibrary(std::size_t index) {
  return QEL_BASE::QelEntityPtr(shapes::kShapes[index].make());
}

}  // namespace host
