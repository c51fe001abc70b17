#include <QelBase/internal/Escape.h>
#include <QelBase/internal/NestedValues.h>
#include <QelBase/internal/ShowValue.h>

namespace QEL_BASE {

std::string ShowValue(QelAttribute& value) {
  std::string text = value.ToString();
  const bool isOurs = NestedValues::WritesOwnText(value) && !HasControlCharacter(text);
  return isOurs ? text : Escape(text);
}

}  // namespace QEL_BASE
