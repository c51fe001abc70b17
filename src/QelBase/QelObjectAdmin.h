#pragma once

#include <QelBase/QelEntity.h>

#include <memory>
#include <string>
#include <vector>

namespace QEL_BASE {

/// One population of instances, in which links are followed by entity number.
class QEL_EXPORT QelAbstractObjectAdmin {
 public:
  virtual ~QelAbstractObjectAdmin();

  /// The instance with this number, or null.
  virtual QelEntity* GetEntityByNumber(int entityNumber) = 0;
  /// What `QelEntityRuntimeType::GetInstanceList` knows this admin by.
  virtual unsigned int GetAdminId() = 0;

 protected:
  /// A number that no other admin has, for good: it is never handed out again. Throws
  /// std::length_error once all are taken.
  static unsigned int NewAdminId();
};

/// Creates instances and owns them until it is destroyed.
///
/// Separate admins may be used on separate threads. One admin and its instances may be read by
/// several threads, but not while one of them changes anything.
class QEL_EXPORT QelObjectAdmin : public QelAbstractObjectAdmin {
 public:
  /// Takes a number that no live admin has. Throws std::length_error once every admin number is
  /// taken.
  QelObjectAdmin();
  QelObjectAdmin(const QelObjectAdmin&) = delete;
  QelObjectAdmin& operator=(const QelObjectAdmin&) = delete;
  ~QelObjectAdmin() override;

  /// Any positive numbers will do, in any order. Throws std::invalid_argument for an unknown type
  /// and for a number that is taken or below 1. A call that fails changes nothing.
  QelEntity* CreateEntity(const std::string& className, const std::string& schemaName,
                          int entityNumber);

  /// All instances, in creation order. `CreateEntity` invalidates iterators into the list.
  const std::vector<QelEntityPtr>& GetEntities() const;

  QelEntity* GetEntityByNumber(int entityNumber) override;
  unsigned int GetAdminId() override;

 private:
  struct State;

  std::unique_ptr<State> state_;
};

}  // namespace QEL_BASE
