#include <QelBase/QelAggregation.h>
#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/QelEnumeration.h>
#include <QelBase/QelSelect.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelBase/internal/DeepCopy.h>
#include <QelBase/internal/ShowValue.h>

#include <stdexcept>
#include <utility>

namespace QEL_BASE {
namespace {

struct CopyingVisitor final : QelAttributeVisitor {
  void VisitQelString(QelString* holder) override { copy = CopyAs<QelString>(*holder); }
  void VisitQelReal(QelReal* holder) override { copy = CopyAs<QelReal>(*holder); }
  void VisitQelInteger(QelInteger* holder) override { copy = CopyAs<QelInteger>(*holder); }
  void VisitQelBoolean(QelBoolean* holder) override { copy = CopyAs<QelBoolean>(*holder); }
  void VisitQelLogical(QelLogical* holder) override { copy = CopyAs<QelLogical>(*holder); }
  void VisitQelLink(QelLink* holder) override { copy = CopyAs<QelLink>(*holder); }
  void VisitQelAggregation(QelAggregation* holder) override {
    copy = CopyAs<QelAggregation>(*holder);
  }
  void VisitQelEnumeration(QelEnumeration* holder) override { copy = holder->Clone(); }
  void VisitQelSelect(QelSelect* holder) override { copy = holder->Clone(); }

  std::unique_ptr<QelAttribute> copy;
};

}  // namespace

std::unique_ptr<QelAttribute> DeepCopy(QelAttribute* source) {
  if (source == nullptr) return nullptr;
  CopyingVisitor visitor;
  source->Accept(&visitor);
  if (!visitor.copy) {
    throw std::logic_error("cannot copy " + ShowValue(*source) + ": its kind is unknown");
  }
  return std::move(visitor.copy);
}

}  // namespace QEL_BASE
