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
/// registry learns a record's class from a trial instance, whose constructor runs as lookups need
/// it and never under the lock; a record whose factory makes nothing, or throws, is unknown by
/// class. A lookup from within a trial constructor answers from what is known so far. One that
/// meets a trial on another thread waits for it, at most a second, and else answers without it.
class QEL_EXPORT QelRuntimeRegistry {
 public:
  QelRuntimeRegistry(const QelRuntimeRegistry&) = delete;
  QelRuntimeRegistry& operator=(const QelRuntimeRegistry&) = delete;

  /// Never null. The registry is never destroyed, so it also serves static constructors and
  /// destructors.
  static QelRuntimeRegistry* GetInstance();

  /// Owns `record` from the call on, and refuses a second one of the same entity and schema name.
  /// Those two names identify a record; `key` plays no part.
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

  const QelEntityRuntimeType* FindByClass(const std::type_info& entityClass);

  std::unique_ptr<State> state_;
};

}  // namespace QEL_BASE
