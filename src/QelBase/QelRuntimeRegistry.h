#pragma once

#include <QelBase/QelEntityRuntimeType.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace QEL_BASE {

/// The records of all entity types in the process. Safe to use from several threads.
///
/// A lookup, by names or by class, takes no lock, allocates nothing and runs no code of a record's:
/// records are only ever added, and a record once registered is never freed while the process
/// runs. Registrations are made one at a time. A library that registers records must stay loaded
/// until the process ends, since its records, factories and classes stay in use.
///
/// An instance that its record did not make, such as a copy, finds the record by its C++ class. The
/// registry learns that class when the record is registered, and so a class stands for one record:
/// give each entity type a class of its own, if only an empty one derived from another. It knows a
/// class by its name, as a class may have an object of type information in each library, but by
/// that object alone where the name may be of a class of internal linkage, which a class of
/// another file may share: one in an anonymous namespace, local to a function of internal linkage,
/// numbered by the compiler, or a template's whose arguments are of one such. So is one local to
/// an operator that is no member of a class, whose name does not tell whether the operator is
/// static, and one whose name is nested too deep to read. Another object of such a name finds no
/// record.
class QEL_EXPORT QelRuntimeRegistry {
 public:
  QelRuntimeRegistry(const QelRuntimeRegistry&) = delete;
  QelRuntimeRegistry& operator=(const QelRuntimeRegistry&) = delete;

  /// Never null. The registry is never destroyed, so it also serves static constructors and
  /// destructors.
  static QelRuntimeRegistry* GetInstance();

  /// Owns `record` from the call on, and refuses a second one of the same entity and schema name,
  /// or one whose factory makes a class that another record holds, with std::invalid_argument.
  /// The two names identify a record; `key` plays no part. Hand a record to one call only, as a
  /// pointer to one owner: a second call, at once or after a refusal, is the caller's error, so
  /// register once, from a static initialiser or under `std::call_once`. A record handed over again
  /// once it is registered is refused, and stays registered.
  ///
  /// The factory runs once here, on the calling thread and without the registry's lock, to make one
  /// instance whose class is kept. So:
  /// - A record whose instances need another record is registered after that one, and a record
  ///   registered from a static initialiser needs its class to be constructible at that point; the
  ///   schema's records come last at load, after its literal maps.
  /// - The record is not registered while its factory runs. A constructor that asks for its own
  ///   record, as the queries of `QelEntity` do, throws, and the record is refused with that.
  /// - The calling thread must not hold a lock that the constructor takes.
  ///
  /// A factory that makes nothing leaves the record unknown by class. What the factory throws is
  /// passed on. A refused record is freed, after the registry's lock is released, so its
  /// destructor may use the registry. Of two records of one class registered at once, the first
  /// to finish holds the class. A record is found by its class before it is found by its names.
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
  /// A record whose class has the name of `entityClass`, which may be another class: for a
  /// refusal that says why a class of internal linkage, or of a name that may be one's, finds none.
  const QelEntityRuntimeType* FindByNameOfClass(const std::type_info& entityClass) const;

  std::unique_ptr<State> state_;
};

}  // namespace QEL_BASE
