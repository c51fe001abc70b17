#include <QelBase/QelAggregation.h>
#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/internal/DeepCopy.h>
#include <QelBase/internal/NestedValues.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace QEL_BASE {
namespace {

// Puts `adopted` in the place of the withdrawn `elements`, which go only once the new list stands.
[[gnu::noinline]] void StartAnew(std::vector<QelAttribute*>& elements, QelAttribute* adopted) {
  std::unique_ptr<QelAttribute> element(adopted);
  std::vector<QelAttribute*> fresh;
  fresh.reserve(3);
  fresh.push_back(element.release());
  QelAggregation withdrawn;
  withdrawn.SetNotProvided(false);  // So that it gives its list.
  withdrawn.GetQelElements()->swap(elements);
  elements.swap(fresh);
}

}  // namespace

QelAggregation::QelAggregation() { NestedValues::Admit(*this); }

// Delegates, so that the destructor releases the elements copied so far if a later one fails. Most
// lists nest nothing, and are copied here; the walk takes over at the first element that may nest.
QelAggregation::QelAggregation(const QelAggregation& other) : QelAggregation() {
  QelAttribute::operator=(other);
  elements_.reserve(other.elements_.size());
  for (QelAttribute* element : other.elements_) {
    if (NestedValues::MayNest(element)) {
      NestedValues::CopyElements(other, *this, elements_.size());
      return;
    }
    elements_.push_back(DeepCopy(element).release());
  }
}

// Works from a copy, because `other` may be this aggregate or one of its elements.
QelAggregation& QelAggregation::operator=(const QelAggregation& other) {
  QelAggregation copy(other);
  QelAttribute::operator=(copy);
  elements_.swap(copy.elements_);
  return *this;
}

// Most lists nest nothing, and go from the front.
QelAggregation::~QelAggregation() {
  const auto end = elements_.end();
  for (auto element = elements_.begin(); element != end; ++element) {
    if (NestedValues::MayNest(*element)) {
      NestedValues::DestroyElements(*this, static_cast<std::size_t>(element - elements_.begin()));
      return;
    }
    delete *element;
  }
}

void QelAggregation::AddValue(QelAttribute* value) {
  std::unique_ptr<QelAttribute> element = Adopt(value);
  if (!IsPresent() && !elements_.empty()) {
    StartAnew(elements_, element.release());
    MarkPresent();
    return;
  }
  // Most aggregates of a large population are coordinate triples: one allocation, and no slack.
  if (elements_.empty()) elements_.reserve(3);
  elements_.emplace_back();
  elements_.back() = element.release();
  MarkPresent();
}

// Most lists nest nothing, and are written here.
std::string QelAggregation::ToString() {
  if (!IsPresent()) return AbsenceMark();
  std::string text = "(";
  for (std::size_t index = 0; index < elements_.size(); ++index) {
    QelAttribute* element = elements_[index];
    if (NestedValues::MayNest(element)) {
      return NestedValues::ToString(*this, std::move(text), index);
    }
    if (index > 0) text += ',';
    text.append(element != nullptr ? element->ToString() : "$");
  }
  return text + ')';
}

void QelAggregation::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelAggregation(this);
}

std::vector<QelAttribute*>* QelAggregation::GetQelElements() {
  if (!IsPresent()) ThrowHoldsNo("aggregate");
  return &elements_;
}

}  // namespace QEL_BASE
