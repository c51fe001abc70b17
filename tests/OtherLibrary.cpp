// The library of the registry's test that makes the classes of its header with objects of type
// information of its own.
#include "OtherLibrary.h"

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

}  // namespace host
