#include <QelBase/QelAttribute.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/ShowValue.h>

#include <stdexcept>
#include <utility>

namespace QEL_BASE {

QelAttribute::~QelAttribute() = default;

void QelAttribute::SetNotProvided(bool notProvided) { notProvided_ = notProvided; }

void QelAttribute::SetOmitted(bool omitted) { omitted_ = omitted; }

bool QelAttribute::IsNotProvided() { return notProvided_; }

bool QelAttribute::IsOmitted() { return omitted_; }

void QelAttribute::SetQelReal(double value) {
  RefuseValue(*this, "the real " + QelReal(value).ToString());
}

void QelAttribute::SetQelInteger(int value) {
  RefuseValue(*this, "the integer " + std::to_string(value));
}

// A holder of literals names the call that gives them, since a literal is easily taken for a
// string.
void QelAttribute::SetQelString(std::string value) {
  std::string what = "the string " + QelString(std::move(value)).ToString();
  if (TakesLiterals(*this)) what += "; a literal is given with SetQelEnumeration";
  RefuseValue(*this, what);
}

void QelAttribute::SetQelLink(int entityNumber) {
  RefuseValue(*this, "the link #" + std::to_string(entityNumber));
}

void QelAttribute::AddValue(QelAttribute* value) {
  RefuseValue(*this, "the element " + ShowValue(*Adopt(value)));
}

void QelAttribute::SetQelEnumeration(const std::string& literal) {
  RefuseValue(*this, "the literal " + Quote(literal));
}

// The interface takes the name by value, for the selects that keep it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void QelAttribute::AddQelSelectTypeName(std::string name) {
  RefuseValue(*this, "the type name " + Quote(name));
}

double QelAttribute::GetQelReal() { ThrowHoldsNo("real"); }

int QelAttribute::GetQelInteger() { ThrowHoldsNo("integer"); }

int QelAttribute::GetQelLink() { return 0; }

std::string QelAttribute::AbsenceMark() const { return omitted_ ? "*" : "$"; }

std::unique_ptr<QelAttribute> QelAttribute::Adopt(QelAttribute* value) const {
  if (value == nullptr) RefuseValue(*this, "a null element");
  if (value == this) RefuseValue(*this, "itself as an element");
  return std::unique_ptr<QelAttribute>(value);
}

void QelAttribute::ThrowHoldsNo(const char* kind) {
  throw std::logic_error("the attribute value " + ShowValue(*this) + " is no " + kind);
}

}  // namespace QEL_BASE
