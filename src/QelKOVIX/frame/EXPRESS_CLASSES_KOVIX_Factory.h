#pragma once

#include <QelBase/QelObjectFactory.h>
#include <QelKOVIX/frame/SchemaCheck.h>

#include <span>

namespace STEP_KOVIX {

/// Registers every entity type of the schema. The one factory is made while the library loads,
/// after the literal maps, and is never destroyed; a host has nothing to call.
class QEL_EXPORT EXPRESS_CLASSES_KOVIX_Factory : public QEL_BASE::QelObjectFactory {
 public:
  static EXPRESS_CLASSES_KOVIX_Factory* GetInstance();

  /// Copies register nothing, and destruction withdraws nothing.
  EXPRESS_CLASSES_KOVIX_Factory(const EXPRESS_CLASSES_KOVIX_Factory& other);
  EXPRESS_CLASSES_KOVIX_Factory& operator=(const EXPRESS_CLASSES_KOVIX_Factory& other);
  virtual ~EXPRESS_CLASSES_KOVIX_Factory();

 private:
  struct TypeRow;

  EXPRESS_CLASSES_KOVIX_Factory();

  void Init();
  // Generated: each registers its batches, in order.
  void Init0();
  void Init1();
  void Init2();
  void Init3();
  // Generated, each in a source of its own with the headers of its classes: hands the table of a
  // batch of consecutive type numbers, from the first, to RegisterTypes.
  template <int firstTypeNumber>
  void RegisterBatch();
  void RegisterTypes(std::span<const TypeRow> rows);

  static EXPRESS_CLASSES_KOVIX_Factory* instance;  // Defined in the generated LoadOrder.cpp.
  static bool isInstanceCreated;
};

}  // namespace STEP_KOVIX
