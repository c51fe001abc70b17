#include <QelBase/QelEnumeration.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelBase/internal/DeepCopy.h>
#include <QelBase/internal/NestedValues.h>

#include <memory>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

namespace QEL_BASE {

// What a walk opens in an element: an aggregate or a select of exactly the classes whose code it
// stands in for. Those are `QelAggregation`, and the select classes that name themselves and give a
// maker, as only ours do. Any other holder, of a host's class, is left to its own functions.
struct NestedValues::Opening {
  explicit Opening(QelAttribute* element) {
    if (element == nullptr || element->shape_ == kSimple) return;
    if (element->shape_ == kAggregate) {
      if (typeid(*element) == typeid(QelAggregation)) {
        aggregate = static_cast<QelAggregation*>(element);
      }
      return;
    }
    auto* candidate = static_cast<QelSelect*>(element);
    const QelSelectClass* selectClass = candidate->Class();
    if (selectClass != nullptr && IsOwnSelectClass(*selectClass) &&
        typeid(*candidate) == *selectClass->ownClass) {
      select = candidate;
    }
  }

  QelAggregation* aggregate = nullptr;
  QelSelect* select = nullptr;
};

const char* NestedValues::KindOfSimpleHolder(const QelAttribute& holder) {
  const std::type_info& holderClass = typeid(holder);
  if (holderClass == typeid(QelReal)) return "a real";
  if (holderClass == typeid(QelInteger)) return "an integer";
  if (holderClass == typeid(QelString)) return "a string";
  if (holderClass == typeid(QelBoolean)) return "a boolean";
  if (holderClass == typeid(QelLogical)) return "a logical";
  if (holderClass == typeid(QelLink)) return "a link";
  return nullptr;
}

// Exactly a class that says it is ours, as only the base runtime's and the generated ones do: its
// copier, which then makes exactly its class, makes one of the holder's class and not of a base.
// Only messages ask, so the copy costs less than keeping the class in every holder would.
bool NestedValues::IsOwnEnumeration(const QelAttribute& holder) {
  const auto* enumeration = dynamic_cast<const QelEnumeration*>(&holder);
  if (enumeration == nullptr || !enumeration->isOwnClass_) return false;
  const std::unique_ptr<QelAttribute> copy = enumeration->Clone();
  const QelAttribute& copied = *copy;
  return typeid(copied) == typeid(holder);
}

std::string_view NestedValues::TypesOfSelect(const QelAttribute& holder) {
  if (holder.shape_ != kSelect) return {};
  const QelSelectClass* selectClass = static_cast<const QelSelect&>(holder).Class();
  return selectClass != nullptr ? selectClass->types : std::string_view();
}

bool NestedValues::WritesOwnText(QelAttribute& holder) {
  std::vector<QelAttribute*> unseen = {&holder};
  while (!unseen.empty()) {
    QelAttribute& value = *unseen.back();
    unseen.pop_back();
    if (value.shape_ == kSimple) {
      if (KindOfSimpleHolder(value) == nullptr && !IsOwnEnumeration(value)) return false;
      continue;
    }
    const Opening opening(&value);
    if (opening.aggregate != nullptr) {
      for (QelAttribute* element : opening.aggregate->elements_) {
        if (element != nullptr) unseen.push_back(element);
      }
    } else if (opening.select != nullptr) {
      if (QelAttribute* held = opening.select->value_.get()) unseen.push_back(held);
    } else {
      return false;
    }
  }
  return true;
}

// Depth first, from the back: an aggregate that is being emptied keeps the way back to its parent
// in the place of the element that it opened last, so the walk needs no memory of its own.
void NestedValues::DestroyElements(QelAggregation& aggregate, std::size_t first) noexcept {
  std::vector<QelAttribute*>& list = aggregate.elements_;
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(first));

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
      // The select goes at once, holding nothing, and the aggregate that it held is emptied like
      // any other.
      inner = static_cast<QelAggregation*>(opening.select->value_.release());
      opening.select->kind_ = QelSelect::Kind::None;
      delete element;
      element = inner;
    }
    if (inner == nullptr || inner->elements_.empty()) {
      delete element;
      continue;
    }
    elements.push_back(parent);  // Into the place just freed, so it cannot fail.
    parent = current;
    current = inner;
  }
}

void NestedValues::CopyElements(const QelAggregation& from, QelAggregation& to, std::size_t first) {
  Pending pending;
  const QelAggregation* source = &from;
  QelAggregation* target = &to;
  for (;;) {
    target->elements_.reserve(source->elements_.size());
    for (std::size_t index = first; index < source->elements_.size(); ++index) {
      QelAttribute* element = source->elements_[index];
      std::unique_ptr<QelAttribute> copy =
          MayNest(element) ? CopyNesting(element, pending) : DeepCopy(element);
      target->elements_.push_back(copy.release());
    }
    if (pending.empty()) return;
    std::tie(source, target) = pending.back();
    pending.pop_back();
    first = 0;
  }
}

std::unique_ptr<QelAttribute> NestedValues::CopyNesting(QelAttribute* element, Pending& pending) {
  const Opening opening(element);
  if (opening.aggregate != nullptr) {
    auto copy = std::make_unique<QelAggregation>();
    static_cast<QelAttribute&>(*copy) = *opening.aggregate;
    pending.emplace_back(opening.aggregate, copy.get());
    return copy;
  }
  if (opening.select == nullptr || opening.select->kind_ != QelSelect::Kind::Aggregation) {
    return DeepCopy(element);
  }

  // An empty select of exactly the source's class, from the maker that only our classes give. It
  // takes the source's names and marks, and an empty aggregate that waits for the walk to fill it.
  // The class's copier is not called, so none of its code meets a value that is half made.
  const QelSelect& source = *opening.select;
  const auto* from = static_cast<const QelAggregation*>(source.value_.get());
  auto value = std::make_unique<QelAggregation>();
  static_cast<QelAttribute&>(*value) = *from;
  QelAggregation* to = value.get();
  std::unique_ptr<QelSelect> copy = source.Class()->makeEmpty();
  copy->Take(source, std::move(value));
  pending.emplace_back(from, to);
  return copy;
}

// Writes what it can at once, and keeps for each aggregate that it has opened the elements still to
// come and the parentheses that close it, with those of the selects around it. The outermost waits
// in a member of its own, so that a value that nests nothing needs no memory beyond its text.
class NestedValues::Printer {
 public:
  Printer() = default;
  /// Goes on with `aggregate`, whose text up to the element `first` is `text`.
  Printer(std::string text, QelAggregation& aggregate, std::size_t first)
      : text_(std::move(text)),
        innermost_{std::span(aggregate.elements_).subspan(first), first == 0, 1} {}

  std::string Print() && {
    for (;;) {
      if (innermost_.rest.empty()) {
        text_.append(innermost_.closers, ')');
        if (outer_.empty()) return std::move(text_);
        innermost_ = outer_.back();
        outer_.pop_back();
        continue;
      }
      QelAttribute* element = innermost_.rest.front();
      innermost_.rest = innermost_.rest.subspan(1);
      if (!innermost_.isFirst) text_ += ',';
      innermost_.isFirst = false;
      Write(element);
    }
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

  /// A select that holds no aggregate nests nothing, and writes itself.
  void Write(QelSelect& select) {
    if (select.HeldKind() != QelSelect::Kind::Aggregation) {
      text_ += select.ToString();
      return;
    }
    for (const std::string& name : select.names_) text_.append(name).append(1, '(');
    Write(static_cast<QelAggregation&>(*select.value_), 1 + select.names_.size());
  }

  /// `closers` counts the parenthesis of the aggregate and those of the selects around it.
  void Write(QelAggregation& aggregate, std::size_t closers = 1) {
    if (!aggregate.IsPresent()) {
      text_.append(aggregate.AbsenceMark()).append(closers - 1, ')');
      return;
    }
    text_ += '(';
    if (innermost_.closers != 0) outer_.push_back(innermost_);  // Not the empty start.
    innermost_ = {aggregate.elements_, true, closers};
  }

 private:
  struct Open {
    std::span<QelAttribute* const> rest;
    bool isFirst = true;
    std::size_t closers = 0;  // At least one once an aggregate is open.
  };

  std::string text_;
  Open innermost_;
  std::vector<Open> outer_;
};

std::string NestedValues::ToString(QelAggregation& aggregate, std::string text, std::size_t first) {
  Printer printer(std::move(text), aggregate, first);
  return std::move(printer).Print();
}

std::string NestedValues::ToString(QelSelect& select) {
  Printer printer;
  printer.Write(select);
  return std::move(printer).Print();
}

}  // namespace QEL_BASE
