#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/internal/DeepCopy.h>
#include <QelBase/internal/NestedValues.h>

#include <span>
#include <utility>
#include <vector>

namespace QEL_BASE {
namespace {

// What a walk has to open in an element: an aggregate, or the aggregate that a select holds.
struct Opening final : QelAttributeVisitor {
  explicit Opening(QelAttribute* element) {
    if (element != nullptr) element->Accept(this);
  }

  void VisitQelAggregation(QelAggregation* holder) override { aggregate = holder; }
  void VisitQelSelect(QelSelect* holder) override { select = holder; }

  QelAggregation* aggregate = nullptr;
  QelSelect* select = nullptr;
};

// The aggregates whose elements the outermost copy on this thread has yet to copy.
using PendingCopies = std::vector<std::pair<const QelAggregation*, QelAggregation*>>;
thread_local PendingCopies* pendingCopies = nullptr;

}  // namespace

// Depth first, from the back. An aggregate that is being emptied keeps the way back to its parent
// in the place of the element that it opened last, so the walk needs no memory of its own.
void NestedValues::DestroyElements(QelAggregation& aggregate) noexcept {
  QelAggregation* current = &aggregate;
  QelAggregation* parent = nullptr;
  for (;;) {
    std::vector<QelAttribute*>& elements = current->elements_;
    if (elements.empty()) {
      if (current == &aggregate) return;
      QelAggregation* emptied = current;
      current = parent;
      parent = static_cast<QelAggregation*>(current->elements_.back());
      current->elements_.pop_back();
      delete emptied;
      continue;
    }

    QelAttribute* element = elements.back();
    elements.pop_back();
    const Opening opening(element);
    QelAggregation* inner = opening.aggregate;
    if (opening.select != nullptr && opening.select->kind_ == QelSelect::Kind::Aggregation) {
      inner = static_cast<QelAggregation*>(opening.select->value_.release());
      delete element;
    } else if (inner == nullptr) {
      delete element;
      continue;
    }
    if (inner == nullptr || inner->elements_.empty()) {
      delete inner;
      continue;
    }
    elements.push_back(parent);  // Into the place just freed, so it cannot fail.
    parent = current;
    current = inner;
  }
}

void NestedValues::CopyElements(const QelAggregation& from, QelAggregation& to) {
  if (pendingCopies != nullptr) {
    pendingCopies->emplace_back(&from, &to);
    return;
  }
  PendingCopies pending;
  pendingCopies = &pending;
  struct Done {
    Done() = default;
    Done(const Done&) = delete;
    Done& operator=(const Done&) = delete;
    ~Done() { pendingCopies = nullptr; }
  } done;

  const QelAggregation* source = &from;
  QelAggregation* target = &to;
  for (;;) {
    target->elements_.reserve(source->elements_.size());
    for (QelAttribute* element : source->elements_) {
      target->elements_.push_back(DeepCopy(element).release());
    }
    if (pending.empty()) return;
    std::tie(source, target) = pending.back();
    pending.pop_back();
  }
}

// Writes the aggregates and selects that it opens as far as it can, and keeps for each what is
// still to come: elements, and the closing parentheses.
class NestedValues::Printer {
 public:
  std::string Print() && {
    while (!open_.empty()) {
      Open& innermost = open_.back();
      if (innermost.rest.empty()) {
        text_.append(innermost.closers, ')');
        open_.pop_back();
        continue;
      }
      QelAttribute* element = innermost.rest.front();
      innermost.rest = innermost.rest.subspan(1);
      if (!innermost.isFirst) text_ += ',';
      innermost.isFirst = false;
      Write(element);  // May open more, so `innermost` is gone.
    }
    return std::move(text_);
  }

  void Write(QelAttribute* element) {
    const Opening opening(element);
    if (opening.aggregate != nullptr) {
      Write(*opening.aggregate);
    } else if (opening.select != nullptr) {
      Write(*opening.select);
    } else {
      text_ += element != nullptr ? element->ToString() : "$";
    }
  }

  void Write(QelAggregation& aggregate) {
    if (!aggregate.IsPresent()) {
      text_ += aggregate.AbsenceMark();
      return;
    }
    text_ += '(';
    open_.push_back({aggregate.elements_, true, 1});
  }

  void Write(QelSelect& select) {
    if (select.HeldKind() == QelSelect::Kind::None) {
      text_ += select.AbsenceMark();
      return;
    }
    if (select.kind_ == QelSelect::Kind::Link) {
      text_ += select.value_->ToString();
      return;
    }
    for (const std::string& name : select.names_) text_.append(name).append(1, '(');
    open_.push_back({{}, true, select.names_.size()});
    if (select.kind_ == QelSelect::Kind::Aggregation) {
      Write(static_cast<QelAggregation&>(*select.value_));
    } else {
      text_ += select.value_->ToString();
    }
  }

 private:
  struct Open {
    std::span<QelAttribute* const> rest;
    bool isFirst;
    std::size_t closers;
  };

  std::string text_;
  std::vector<Open> open_;
};

std::string NestedValues::ToString(QelAggregation& aggregate) {
  Printer printer;
  printer.Write(aggregate);
  return std::move(printer).Print();
}

std::string NestedValues::ToString(QelSelect& select) {
  Printer printer;
  printer.Write(select);
  return std::move(printer).Print();
}

}  // namespace QEL_BASE
