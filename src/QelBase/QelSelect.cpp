#include <QelBase/QelAggregation.h>
#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/QelEnumeration.h>
#include <QelBase/QelObjectAdmin.h>
#include <QelBase/QelSelect.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelBase/internal/DeepCopy.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/NestedValues.h>
#include <QelBase/internal/ShowValue.h>
#include <QelBase/internal/SourceClasses.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace QEL_BASE {
namespace {

constexpr QelSelectClass kPlainSelect{
    &CopyAs<QelSelect>, {}, &typeid(QelSelect), &MakeEmpty<QelSelect>};

constexpr std::string_view kLiteralForm = "a literal is made of A to Z, 0 to 9 and _";
constexpr std::string_view kTypeNameForm =
    "a type name is a letter, then letters, digits or underscores";

bool IsLiteral(std::string_view text) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  return !text.empty() && text.find_first_not_of(kAlphabet) == std::string_view::npos;
}

// The literal of a select, whose enumeration need not be known when it is set.
class UntypedLiteral final : public QelEnumeration {
 public:
  UntypedLiteral() : QelEnumeration(&CopyAs<UntypedLiteral>, OwnClass()) {}
  UntypedLiteral(const UntypedLiteral& other) : UntypedLiteral() { *this = other; }
  UntypedLiteral& operator=(const UntypedLiteral&) = default;

  // The select checks a literal first; this holder is checked again where it is given one itself.
  void SetQelEnumeration(const std::string& literal) override {
    if (!IsLiteral(literal)) {
      throw std::invalid_argument("the literal of a select cannot be " + Quote(literal) + ", as " +
                                  std::string(kLiteralForm));
    }
    text_ = literal;
    MarkPresent();
  }

  std::string ToString() override { return IsPresent() ? '.' + text_ + '.' : AbsenceMark(); }

  int GetQelEnumeration() override {
    if (!IsLogical()) ThrowHoldsNo("literal of a known enumeration");
    QelLogical logical;
    logical.SetQelEnumeration(text_);
    return static_cast<int>(logical.GetQelLogical());
  }

  std::string GetQelEnumerationString() override { return text_; }

  bool IsLogical() const { return text_ == "F" || text_ == "T" || text_ == "U"; }

 private:
  std::string text_;
};

// A letter, then letters, digits or underscores, as a type is named in a schema.
bool IsTypeName(std::string_view text) {
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto isNamePart = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; };
  return !text.empty() && isLetter(text.front()) &&
         std::all_of(text.begin(), text.end(), isNamePart);
}

}  // namespace

// By the object of its type information, of which a class in an anonymous namespace has one: its
// name may be that of a host's class of the same name in a file of its own, as Clang writes it.
bool IsLiteralOfSelect(const QelAttribute& holder) {
  return &typeid(holder) == &typeid(UntypedLiteral);
}

QelSelect::QelSelect() : QelSelect(&kPlainSelect) {}

QelSelect::QelSelect(const QelSelectClass* selectClass) : class_(selectClass) {
  NestedValues::Admit(*this);
}

// A class of ours constructs its copies itself, and so sliced copies take the plain class, as
// they always did. A host's class may leave its copies to this constructor: such a copy takes the
// class, and is of it once it proves to be of the source's class. Where no number is left, it is
// a plain select.
//
// The class is tested once: a source that took a host's class from its own source has that class
// as `class_`, and keeps it where `ForCopyOf` finds it of that source's class.
QelSelect::QelSelect(const QelSelect& other) : QelSelect() {
  const QelSelectClass* otherClass = other.class_;
  if (otherClass != nullptr && !NestedValues::IsOwnSelectClass(*otherClass)) {
    const SourceClasses::Number source = SourceClasses::ForCopyOf(other, other.source_);
    if (source != 0) {
      class_ = otherClass;
      source_ = source;
    }
  }
  *this = other;
}

QelSelect& QelSelect::operator=(const QelSelect& other) {
  Take(other, DeepCopy(other.value_.get()));
  return *this;
}

// The old value goes last, because `other` may be this select or lie within its value.
void QelSelect::Take(const QelSelect& other, std::unique_ptr<QelAttribute> value) {
  // Element by element into a vector of its own: a name that cannot be copied then leaves
  // nothing behind, also where a standard library's copy of a vector leaks on a throw (Clang's
  // before 16).
  std::vector<std::string> names;
  names.reserve(other.names_.size());
  for (const std::string& name : other.names_) names.push_back(name);
  names_ = std::move(names);
  QelAttribute::operator=(other);
  kind_ = other.kind_;
  valueIsNewer_ = other.valueIsNewer_;
  naming_ = other.naming_;
  value_ = std::move(value);
}

QelSelect::~QelSelect() = default;

void QelSelect::SetQelReal(double value) { Hold(Kind::Real, std::make_unique<QelReal>(value)); }

void QelSelect::SetQelInteger(int value) {
  Hold(Kind::Integer, std::make_unique<QelInteger>(value));
}

void QelSelect::SetQelString(std::string value) {
  Hold(Kind::String, std::make_unique<QelString>(std::move(value)));
}

void QelSelect::SetQelLink(int entityNumber) {
  Hold(Kind::Link, std::make_unique<QelLink>(entityNumber));
}

// The held value is refused before it is adopted: the select goes on owning it, also while it is
// not provided, and would otherwise delete it from within the aggregate that it now stands in.
void QelSelect::AddValue(QelAttribute* value) {
  if (value != nullptr && value == value_.get()) {
    RefuseValue(*this, "the value that it holds as an element");
  }
  std::unique_ptr<QelAttribute> element = Adopt(value);
  if (HeldKind() == Kind::Aggregation) {
    value_->AddValue(element.release());
    valueIsNewer_ = true;
    return;
  }
  auto aggregate = std::make_unique<QelAggregation>();
  aggregate->AddValue(element.release());
  Hold(Kind::Aggregation, std::move(aggregate));
}

void QelSelect::SetQelEnumeration(const std::string& literal) {
  if (!IsLiteral(literal)) {
    RefuseValue(*this, "the literal " + Quote(literal) + ", as " + std::string(kLiteralForm));
  }
  auto holder = std::make_unique<UntypedLiteral>();
  holder->SetQelEnumeration(literal);
  Hold(Kind::Enumeration, std::move(holder));
}

void QelSelect::AddQelSelectTypeName(std::string name) {
  if (!IsTypeName(name)) {
    RefuseValue(*this, "the type name " + Quote(name) + ", as " + std::string(kTypeNameForm));
  }
  const bool namedValueIsGone = naming_ == Naming::AfterValue && HeldKind() == Kind::None;
  names_.push_back(std::move(name));
  if (valueIsNewer_ || namedValueIsGone) names_.erase(names_.begin(), names_.end() - 1);
  valueIsNewer_ = false;

  if (HeldKind() == Kind::None) {
    naming_ = Naming::BeforeValue;
  } else if (naming_ == Naming::NotSeenYet) {
    // A link needs no name, so one that follows it is likely meant for the next value.
    naming_ = kind_ == Kind::Link ? Naming::BeforeValue : Naming::AfterValue;
  }
}

void QelSelect::Hold(Kind kind, std::unique_ptr<QelAttribute> value) {
  const bool namedBeforehand = naming_ == Naming::BeforeValue && !valueIsNewer_;
  if (kind != HeldKind() && !namedBeforehand) names_.clear();
  kind_ = kind;
  value_ = std::move(value);
  valueIsNewer_ = true;
  MarkPresent();
}

std::string QelSelect::ToString() {
  if (HeldKind() == Kind::Aggregation) return NestedValues::ToString(*this);
  if (HeldKind() == Kind::None) return AbsenceMark();
  if (kind_ == Kind::Link) return value_->ToString();

  std::string text;
  for (const std::string& name : names_) text += name + '(';
  return text.append(value_->ToString()).append(names_.size(), ')');
}

double QelSelect::GetQelReal() {
  return IsQelReal() ? value_->GetQelReal() : QelAttribute::GetQelReal();
}

int QelSelect::GetQelInteger() {
  return IsQelInteger() ? value_->GetQelInteger() : QelAttribute::GetQelInteger();
}

int QelSelect::GetQelLink() { return IsQelLink() ? value_->GetQelLink() : 0; }

void QelSelect::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelSelect(this);
}

std::string QelSelect::GetQelString() {
  if (!IsQelString()) ThrowHoldsNo("string");
  return static_cast<QelString&>(*value_).GetQelString();
}

std::vector<QelAttribute*>* QelSelect::GetQelAggregation() {
  if (!IsQelAggregation()) ThrowHoldsNo("aggregate");
  return static_cast<QelAggregation&>(*value_).GetQelElements();
}

int QelSelect::GetQelEnumeration() {
  if (!IsQelEnumeration()) ThrowHoldsNo("literal");
  auto& literal = static_cast<UntypedLiteral&>(*value_);
  const QelSelectClass& selectClass = *Class();
  const bool isImplied = selectClass.enumerations.size() == 1 && !literal.IsLogical();
  for (const auto& [name, positionOf] : selectClass.enumerations) {
    if (isImplied || std::find(names_.begin(), names_.end(), name) != names_.end()) {
      return positionOf(literal.GetQelEnumerationString());
    }
  }
  return literal.GetQelEnumeration();
}

bool QelSelect::IsQelReal() { return HeldKind() == Kind::Real; }

bool QelSelect::IsQelInteger() { return HeldKind() == Kind::Integer; }

bool QelSelect::IsQelString() { return HeldKind() == Kind::String; }

bool QelSelect::IsQelLink() { return HeldKind() == Kind::Link; }

bool QelSelect::IsQelAggregation() { return HeldKind() == Kind::Aggregation; }

bool QelSelect::IsQelEnumeration() { return HeldKind() == Kind::Enumeration; }

QelAttribute* QelSelect::GetQelSelectValue() { return IsPresent() ? value_.get() : nullptr; }

// The copier makes one of its class, also from a holder of a class derived from it that names no
// copier: a copy that took the class from that holder is of the class whatever its source. A plain
// select never is.
std::unique_ptr<QelAttribute> QelSelect::Clone() const {
  const QelSelectClass* selectClass = Class();
  std::unique_ptr<QelAttribute> copy = selectClass->copier(*this);
  if (NestedValues::IsOwnSelectClass(*selectClass)) return copy;
  QelSelect* made = SourceClasses::AsHolder(copy.get(), *this);
  if (made != nullptr && made->class_ == selectClass && typeid(*made) != typeid(QelSelect)) {
    made->source_ = 0;
  }
  return copy;
}

const QelSelectClass* QelSelect::ClassOfACopy() const {
  return SourceClasses::IsOf(*this, source_) ? class_ : &kPlainSelect;
}

bool QelSelect::CheckType(const std::string& name) {
  return HeldKind() != Kind::None && std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool QelSelect::CheckType(const std::string& name, QelAbstractObjectAdmin* admin) {
  if (admin == nullptr || !IsQelLink()) return false;
  const QelEntity* entity = admin->GetEntityByNumber(GetQelLink());
  if (entity == nullptr) return false;

  const auto isNamed = [&](std::string_view qualified) {
    return qualified.substr(qualified.rfind(':') + 1) == name;
  };
  const std::vector<std::string>& supertypes = entity->GetQelSuperClasses();
  return entity->GetQelClassName() == name ||
         std::any_of(supertypes.begin(), supertypes.end(), isNamed);
}

}  // namespace QEL_BASE
