/*
 * Turns holders and their values into the wording of error messages. A value becomes text that is
 * escaped unless it is known to be ours, and a holder becomes a noun phrase. RefuseValue puts that
 * phrase before the caller's words and throws the result.
 */
#include <QelBase/QelEnumeration.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelBase/internal/ClassName.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/NestedValues.h>
#include <QelBase/internal/ShowValue.h>

#include <stdexcept>
#include <string_view>
#include <typeinfo>

namespace QEL_BASE {

std::string ShowValue(QelAttribute& value) {
  std::string text = value.ToString();
  // One host's element, however deep, makes the walk answer false, so the whole text is escaped,
  // not just that element's part.
  const bool isOurs = NestedValues::WritesOwnText(value) && !HasControlCharacter(text);
  return isOurs ? text : Escape(text);
}

bool TakesLiterals(const QelAttribute& holder) {
  return dynamic_cast<const QelEnumeration*>(&holder) != nullptr ||
         dynamic_cast<const QelBoolean*>(&holder) != nullptr ||
         dynamic_cast<const QelLogical*>(&holder) != nullptr;
}

std::string DescribeHolder(const QelAttribute& holder) {
  if (const char* kind = NestedValues::KindOfSimpleHolder(holder)) return kind;
  if (IsLiteralOfSelect(holder)) return "the literal of a select";
  const std::type_info& holderClass = typeid(holder);
  if (holderClass == typeid(QelAggregation)) return "an aggregate";
  if (holderClass == typeid(QelSelect)) return "a select";
  if (holderClass == typeid(QelEnumeration)) return "an enumeration";
  // The exact classes have returned above, so this cast finds only derived ones, which need their
  // own name to be told apart.
  if (dynamic_cast<const QelEnumeration*>(&holder) != nullptr) {
    return "the enumeration " + DemangledName(holderClass);
  }
  if (dynamic_cast<const QelSelect*>(&holder) != nullptr) {
    return "the select " + DemangledName(holderClass);
  }
  return "the holder " + DemangledName(holderClass);
}

void RefuseValue(const QelAttribute& holder, const std::string& what) {
  std::string message = DescribeHolder(holder) + " cannot take " + what;
  const std::string_view types = NestedValues::TypesOfSelect(holder);
  // Without types the message ends at `what`: a QelInteger given "a list" yields "an integer
  // cannot take a list".
  if (!types.empty()) message.append("; its types are ").append(Escape(types));  // A host's text.
  throw std::invalid_argument(message);
}

}  // namespace QEL_BASE
