#pragma once

#include <QelBase/QelEntityRuntimeType.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace QEL_BASE {

/// The records of all entity types in the process. Safe to use from several threads.
///
/// An instance that its record did not make, such as a copy, finds the record by its C++ class. The
/// registry learns that class when the record is registered, so a lookup by class runs no code of
/// the record's and waits for nothing.
class QEL_EXPORT QelRuntimeRegistry {
 public:
  QelRuntimeRegistry(const QelRuntimeRegistry&) = delete;
  QelRuntimeRegistry& operator=(const QelRuntimeRegistry&) = delete;

  /// Never null. The registry is never destroyed, so it also serves static constructors and
  /// destructors.
  static QelRuntimeRegistry* GetInstance();

  /// Owns `record` from the call on, and refuses a second one of the same entity and schema name.
  /// Those two names identify a record; `key` plays no part.
  ///
  /// The factory runs once here, on the calling thread and without the registry's lock, to make one
  /// instance whose class is kept. So a record whose instances need another record is registered
  /// after that one, and a record registered from a static initialiser needs its class to be
  /// constructible at that point; the schema's records come last at load, after its literal maps.
  /// A factory that makes nothing leaves the record unknown by class. What the factory throws is
  /// passed on, and the record is then freed and not registered. Of several records of one class,
  /// a lookup by class finds the one registered first.
  void RegisterEntityRuntimeType(QelEntityRuntimeType* record, const std::string& key);

  /// The record of this entity type, or null.
  QelEntityRuntimeType* GetEntityRuntimeType(const std::string& className,
                                             const std::string& schemaName) const;

  /// All records, in the order of their registration.
  std::vector<QelEntityRuntimeType*> GetEntityRuntimeTypes() const;

 private:
  friend QelEntity;
  struct State;

  QelRuntimeRegistry();
  ~QelRuntimeRegistry();

  const QelEntityRuntimeType* FindByClass(const std::type_info& entityClass) const;

  std::unique_ptr<State> state_;
};

}  // namespace QEL_BASE
