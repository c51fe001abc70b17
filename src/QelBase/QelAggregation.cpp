#include <QelBase/QelAggregation.h>
#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/internal/NestedValues.h>

#include <utility>

namespace QEL_BASE {

QelAggregation::QelAggregation() = default;

// Delegates, so that the destructor releases the elements copied so far if a later one fails.
QelAggregation::QelAggregation(const QelAggregation& other) : QelAggregation() {
  QelAttribute::operator=(other);
  NestedValues::CopyElements(other, *this);
}

// Works from a copy, because `other` may be this aggregate or one of its elements.
QelAggregation& QelAggregation::operator=(const QelAggregation& other) {
  QelAggregation copy(other);
  QelAttribute::operator=(copy);
  elements_.swap(copy.elements_);
  return *this;
}

QelAggregation::~QelAggregation() { NestedValues::DestroyElements(*this); }

void QelAggregation::AddValue(QelAttribute* value) {
  std::unique_ptr<QelAttribute> element = Adopt(value);
  // Most aggregates of a large population are coordinate triples: one allocation, and no slack.
  if (elements_.empty()) elements_.reserve(3);
  if (!IsPresent() && !elements_.empty()) {
    // The hidden elements go only once the new list stands.
    QelAggregation fresh;
    fresh.elements_.reserve(3);
    fresh.elements_.push_back(element.release());
    elements_.swap(fresh.elements_);
  } else {
    elements_.emplace_back();
    elements_.back() = element.release();
  }
  MarkPresent();
}

std::string QelAggregation::ToString() { return NestedValues::ToString(*this); }

void QelAggregation::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelAggregation(this);
}

std::vector<QelAttribute*>* QelAggregation::GetQelElements() { return &elements_; }

}  // namespace QEL_BASE
