/*
 * Implements the holders of single values: text, real, integer, boolean, logical and entity
 * reference. A setter stores its value and then marks the holder present; readers test that mark
 * first, since the default in the member looks like a real value. Without the mark `ToString`
 * gives the absence mark, while a typed getter turns to the base class, calls `ThrowHoldsNo` or,
 * for a link, returns 0. `Accept` passes the holder to the visitor's method for its type and
 * ignores a null visitor.
 */
#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelBase/internal/EntityNumber.h>
#include <QelBase/internal/Escape.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace QEL_BASE {
namespace {

// In the order of QelLogical::Value.
constexpr std::array<std::string_view, 3> kLogicalLiterals = {"F", "T", "U"};

// Gives the shortest round-trip text of `std::to_chars` a decimal point and a capital E: 2.5 stays
// `2.5`, 100 becomes `100.`, and 1e30 goes from `1e+30` to `1.E+30`.
std::string FormatReal(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

  // The shortest form of a double takes at most 24 characters, as `-2.2250738585072014e-308` does,
  // so the conversion cannot run out of room.
  std::array<char, 32> buffer{};
  std::string text(buffer.data(),
                   std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr);
  // Without an exponent `find` gives npos, which `min` turns into the end of the text, where a
  // missing point then goes.
  const std::size_t mantissaEnd = std::min(text.find('e'), text.size());
  if (mantissaEnd < text.size()) text[mantissaEnd] = 'E';
  if (text.find('.') == std::string::npos) text.insert(mantissaEnd, 1, '.');
  return text;
}

}  // namespace

QelString::QelString() = default;

QelString::QelString(std::string value) { QelString::SetQelString(std::move(value)); }

QelString::QelString(const QelString& other) = default;

// The text first: copying it may fail, and the state must then stay as it was.
// NOLINTNEXTLINE(modernize-use-equals-default)
QelString& QelString::operator=(const QelString& other) {
  value_ = other.value_;
  QelAttribute::operator=(other);
  return *this;
}

QelString::~QelString() = default;

void QelString::SetQelString(std::string value) {
  value_ = std::move(value);
  MarkPresent();
}

std::string QelString::ToString() { return IsPresent() ? Quote(value_) : AbsenceMark(); }

void QelString::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelString(this);
}

// The reference is to the member itself, so a later set or assignment changes what the caller sees
// through it.
const std::string& QelString::GetQelString() {
  if (!IsPresent()) ThrowHoldsNo("string");
  return value_;
}

QelReal::QelReal(double value) { QelReal::SetQelReal(value); }

void QelReal::SetQelReal(double value) {
  value_ = value;
  MarkPresent();
}

std::string QelReal::ToString() { return IsPresent() ? FormatReal(value_) : AbsenceMark(); }

double QelReal::GetQelReal() { return IsPresent() ? value_ : QelAttribute::GetQelReal(); }

void QelReal::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelReal(this);
}

QelInteger::QelInteger(int value) { QelInteger::SetQelInteger(value); }

void QelInteger::SetQelInteger(int value) {
  value_ = value;
  MarkPresent();
}

std::string QelInteger::ToString() { return IsPresent() ? std::to_string(value_) : AbsenceMark(); }

int QelInteger::GetQelInteger() { return IsPresent() ? value_ : QelAttribute::GetQelInteger(); }

void QelInteger::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelInteger(this);
}

void QelBoolean::SetQelEnumeration(const std::string& literal) {
  // A literal such as "U" goes to the base class, with the value and the presence mark here
  // untouched.
  if (literal != "T" && literal != "F") return QelAttribute::SetQelEnumeration(literal);
  value_ = literal == "T";
  MarkPresent();
}

std::string QelBoolean::ToString() {
  if (!IsPresent()) return AbsenceMark();
  return value_ ? ".T." : ".F.";
}

void QelBoolean::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelBoolean(this);
}

bool QelBoolean::GetQelBoolean() {
  if (!IsPresent()) ThrowHoldsNo("boolean");
  return value_;
}

void QelLogical::SetQelEnumeration(const std::string& literal) {
  const auto* found = std::find(kLogicalLiterals.begin(), kLogicalLiterals.end(), literal);
  if (found == kLogicalLiterals.end()) return QelAttribute::SetQelEnumeration(literal);
  // The position in the table is the enumerator's value: "T" at 1 gives `True`. `ToString` indexes
  // the same table back, so table and enumeration must keep one order.
  value_ = static_cast<Value>(found - kLogicalLiterals.begin());
  MarkPresent();
}

std::string QelLogical::ToString() {
  if (!IsPresent()) return AbsenceMark();
  return '.' + std::string(kLogicalLiterals[static_cast<std::size_t>(value_)]) + '.';
}

void QelLogical::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelLogical(this);
}

QelLogical::Value QelLogical::GetQelLogical() {
  if (!IsPresent()) ThrowHoldsNo("logical");
  return value_;
}

QelLink::QelLink(int entityNumber) { QelLink::SetQelLink(entityNumber); }

void QelLink::SetQelLink(int entityNumber) {
  // Checked before the store, so that a refused number leaves the earlier link in place.
  RequireEntityNumber(entityNumber);
  entityNumber_ = entityNumber;
  MarkPresent();
}

std::string QelLink::ToString() {
  return QelLink::GetQelLink() != 0 ? '#' + std::to_string(entityNumber_) : AbsenceMark();
}

int QelLink::GetQelLink() { return IsPresent() ? entityNumber_ : 0; }

void QelLink::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelLink(this);
}

}  // namespace QEL_BASE
