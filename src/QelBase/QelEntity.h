#pragma once

#include <QelBase/Export.h>

#include <memory>
#include <string>
#include <vector>

namespace QEL_BASE {

class QelAttribute;
class QelEntity;
class QelEntityRuntimeType;
class QelEntityVisitor;

struct QEL_EXPORT QelEntityDeleter {
  void operator()(QelEntity* entity) const;
};

/// Owns an instance: `QelEntityPtr copy(new CARTESIAN_POINT(*point));`
using QelEntityPtr = std::unique_ptr<QelEntity, QelEntityDeleter>;

/// The virtual base of every entity class.
///
/// The queries answer from the runtime type record of the instance's own class. They throw
/// std::logic_error for a class that has none, such as one that a host derived from an entity
/// class.
class QEL_EXPORT QelEntity {
 protected:
  QelEntity() = default;
  virtual ~QelEntity();

 public:
  /// A copy has the entity number 0 and belongs to no admin.
  QelEntity(const QelEntity& other);
  /// Leaves the entity number and the admin as they are. The entity classes assign member by
  /// member, so an assignment that fails for want of memory may leave some members with the new
  /// value and the rest with the old.
  QelEntity& operator=(const QelEntity& other);

  /// The first attribute of this name, or null. Names are case-sensitive. It looks the name up in
  /// `GetMemberNames`, so it is a query too, and throws std::logic_error where the class has no
  /// record.
  virtual QelAttribute* GetMember(const std::string& name);
  /// The attribute at this position, or null. The explicit attributes come first, from 0, and the
  /// inverse ones after them.
  virtual QelAttribute* GetMember(int index);
  /// The names of the attributes, by position.
  virtual const std::vector<std::string>& GetMemberNames();
  virtual const std::string& GetQelClassName() const;
  /// "QEL_BASE::QelEntity", then every ancestor as "SCHEMA::ENTITY", each after its own ancestors.
  virtual const std::vector<std::string>& GetQelSuperClasses() const;
  /// Every descendant as "SCHEMA::ENTITY", those of other schemas included.
  virtual const std::vector<std::string>& GetQelSubClasses() const;
  virtual int GetNofInverseMembers();
  virtual int GetNofExplicitMembers();
  /// The number of explicit attributes, less those that the class itself declares or redeclares.
  virtual int GetExternalMappingStartIndex();
  virtual int GetTypeNumberOfEntity();
  virtual bool InsertInObjTree() const;
  /// Refuses a number below 1, and a new number for an instance that a `QelObjectAdmin` holds. An
  /// instance in a host's own admin gets no such refusal.
  virtual void SetEntityNumber(int entityNumber);
  virtual int GetEntityNumber();
  /// The explicit attributes in the notation of ISO 10303-21: `#12=DIRECTION('',(0.,0.,1.));`
  /// Throws std::logic_error where the class has no record, or answers null at a position that its
  /// record counts among the explicit attributes.
  virtual std::string ToString();
  virtual void Accept(QelEntityVisitor* visitor);

  /// The record of the instance's own class, or null if it has none.
  const QelEntityRuntimeType* FindRuntimeType() const {
    return type_ != nullptr ? type_ : LookUpRuntimeType();
  }

 private:
  friend QelEntityDeleter;
  friend QelEntityRuntimeType;
  friend class QelExternalMappingEntity;
  friend class QelObjectAdmin;

  const QelEntityRuntimeType* LookUpRuntimeType() const;
  const QelEntityRuntimeType& RuntimeType() const;

  // Set by the record that creates the instance. Never copied: the source may be of a subtype.
  const QelEntityRuntimeType* type_ = nullptr;
  int entityNumber_ = 0;
  bool isInAdmin_ = false;
};

}  // namespace QEL_BASE
