#pragma once

#include <QelBase/QelEntity.h>

#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace QEL_BASE {

/// A type of a schema, as it is known at run time.
class QEL_EXPORT QelRuntimeType {
 public:
  QelRuntimeType(const QelRuntimeType&) = delete;
  QelRuntimeType& operator=(const QelRuntimeType&) = delete;
  virtual ~QelRuntimeType();

  const std::string& GetQelClassName() const { return className_; }
  const std::string& GetSchemaName() const { return schemaName_; }

 protected:
  QelRuntimeType(std::string className, std::string schemaName);

 private:
  std::string className_;
  std::string schemaName_;
};

/// The record of one entity type. Its getters are those of `QelEntity`, which describes them. All
/// operations are safe to call from several threads.
class QEL_EXPORT QelEntityRuntimeType : public QelRuntimeType {
 public:
  using Factory = QelEntity* (*)();

  /// Takes over the three lists, which were made with `new`. Null stands for an empty one.
  QelEntityRuntimeType(std::string className, std::string schemaName, Factory factory,
                       int nofExplicitMembers, int nofInverseMembers, int externalMappingStartIndex,
                       bool insertInObjTree, std::vector<std::string>* superClasses,
                       std::vector<std::string>* subClasses, std::vector<std::string>* memberNames,
                       int typeNumberOfEntity);
  ~QelEntityRuntimeType() override;

  /// A new instance that has the entity number 0 and belongs to no admin. Throws std::logic_error
  /// if the factory makes none.
  QelEntityPtr CreateInstance() const;

  int GetNofExplicitMembers() const { return nofExplicitMembers_; }
  int GetNofInverseMembers() const { return nofInverseMembers_; }
  int GetExternalMappingStartIndex() const { return externalMappingStartIndex_; }
  bool InsertInObjTree() const { return insertInObjTree_; }
  const std::vector<std::string>& GetQelSuperClasses() const { return superClasses_; }
  const std::vector<std::string>& GetQelSubClasses() const { return subClasses_; }
  const std::vector<std::string>& GetMemberNames() const { return memberNames_; }
  int GetTypeNumberOfEntity() const { return typeNumberOfEntity_; }

  /// That admin's instances of exactly this type, in creation order; null if it has none.
  const std::vector<QelEntity*>* GetInstanceList(unsigned int adminId) const;

  /// For admins. The list stays the admin's, which fills it and detaches it before destroying it.
  void AttachInstanceList(unsigned int adminId, const std::vector<QelEntity*>* instances);
  void DetachInstanceList(unsigned int adminId);

 private:
  friend class QelRuntimeRegistry;  // Calls the factory, and sets `entityClass_`.

  Factory factory_;
  int nofExplicitMembers_;
  int nofInverseMembers_;
  int externalMappingStartIndex_;
  bool insertInObjTree_;
  std::vector<std::string> superClasses_;
  std::vector<std::string> subClasses_;
  std::vector<std::string> memberNames_;
  int typeNumberOfEntity_;

  // The class of the record's instances, or null where the factory made none. The registry sets it
  // before it registers the record, and never changes it after; its lookups read their own copy.
  const std::type_info* entityClass_ = nullptr;

  mutable std::mutex instanceListsMutex_;
  std::map<unsigned int, const std::vector<QelEntity*>*> instanceLists_;
};

}  // namespace QEL_BASE
