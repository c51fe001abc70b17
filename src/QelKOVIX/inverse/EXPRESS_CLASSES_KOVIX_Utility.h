#pragma once

#include <QelBase/QelUtility.h>
#include <QelKOVIX/frame/SchemaCheck.h>

namespace STEP_KOVIX {

/// Fills the inverse attributes of a population.
class QEL_EXPORT EXPRESS_CLASSES_KOVIX_Utility : public QEL_BASE::QelUtility {
 public:
  /// Registers the new utility and DELETES the one that it displaces. So keep one utility at a
  /// time; or make each with `new`, and leave it alone once there is a newer one.
  EXPRESS_CLASSES_KOVIX_Utility();
  /// A copy is not registered, and so is never displaced.
  EXPRESS_CLASSES_KOVIX_Utility(const EXPRESS_CLASSES_KOVIX_Utility& other);
  EXPRESS_CLASSES_KOVIX_Utility& operator=(const EXPRESS_CLASSES_KOVIX_Utility& other);

  /// For every reference that feeds an inverse attribute, appends a link to the referring instance.
  /// Nothing is cleared first: A SECOND CALL APPENDS EVERY LINK AGAIN.
  ///
  /// The links stand in a fixed order of the referring types, and within a type in creation order.
  /// A dangling link, a target of the wrong class or an unset attribute gives no link and no error.
  /// With a null admin the call does nothing. The utility has no state, so threads may share it.
  ///
  /// If memory runs out, the call throws std::bad_alloc and keeps the links that it has appended
  /// so far; calling it again appends those again.
  void ResolveInverseRelations(QEL_BASE::QelAbstractObjectAdmin* admin) override;

  /// Withdraws the registration, if this utility holds it.
  ~EXPRESS_CLASSES_KOVIX_Utility() override;
};

}  // namespace STEP_KOVIX
