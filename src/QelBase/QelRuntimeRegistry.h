#pragma once

#include <QelBase/QelEntityRuntimeType.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace QEL_BASE {

/// The records of all entity types in the process. Safe to use from several threads.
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
