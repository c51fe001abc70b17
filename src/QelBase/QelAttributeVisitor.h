#pragma once

#include <QelBase/Export.h>

namespace QEL_BASE {

class QelAggregation;
class QelBoolean;
class QelEnumeration;
class QelInteger;
class QelLink;
class QelLogical;
class QelReal;
class QelSelect;
class QelString;

/// Tells the kinds of holder apart through `QelAttribute::Accept`. The methods do nothing by
/// default, and nothing descends into an aggregate or a select unasked.
class QEL_EXPORT QelAttributeVisitor {
 public:
  virtual ~QelAttributeVisitor() = default;

  virtual void VisitQelString(QelString* /*holder*/) {}
  virtual void VisitQelReal(QelReal* /*holder*/) {}
  virtual void VisitQelInteger(QelInteger* /*holder*/) {}
  virtual void VisitQelBoolean(QelBoolean* /*holder*/) {}
  virtual void VisitQelLogical(QelLogical* /*holder*/) {}
  virtual void VisitQelLink(QelLink* /*holder*/) {}
  virtual void VisitQelAggregation(QelAggregation* /*holder*/) {}
  virtual void VisitQelEnumeration(QelEnumeration* /*holder*/) {}
  virtual void VisitQelSelect(QelSelect* /*holder*/) {}
};

}  // namespace QEL_BASE
