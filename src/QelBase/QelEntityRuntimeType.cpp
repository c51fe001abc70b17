#include <QelBase/QelEntityRuntimeType.h>
#include <QelBase/internal/Escape.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace QEL_BASE {
namespace {

std::vector<std::string> TakeOver(std::vector<std::string>* list) {
  const std::unique_ptr<std::vector<std::string>> owner(list);
  return owner ? std::move(*owner) : std::vector<std::string>();
}

std::string NameOf(const QelRuntimeType& type) {
  return "the entity type " + QuoteType(type.GetQelClassName(), type.GetSchemaName());
}

// Out of line, so that creating an instance pays only for the test.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowMadeNothing(const QelRuntimeType& type) {
  throw std::logic_error("the factory of " + NameOf(type) + " made no instance");
}

}  // namespace

QelRuntimeType::QelRuntimeType(std::string className, std::string schemaName)
    : className_(std::move(className)), schemaName_(std::move(schemaName)) {}

QelRuntimeType::~QelRuntimeType() = default;

QelEntityRuntimeType::QelEntityRuntimeType(
    std::string className, std::string schemaName, Factory factory, int nofExplicitMembers,
    int nofInverseMembers, int externalMappingStartIndex, bool insertInObjTree,
    std::vector<std::string>* superClasses, std::vector<std::string>* subClasses,
    std::vector<std::string>* memberNames, int typeNumberOfEntity)
    : QelRuntimeType(std::move(className), std::move(schemaName)),
      factory_(factory),
      nofExplicitMembers_(nofExplicitMembers),
      nofInverseMembers_(nofInverseMembers),
      externalMappingStartIndex_(externalMappingStartIndex),
      insertInObjTree_(insertInObjTree),
      superClasses_(TakeOver(superClasses)),
      subClasses_(TakeOver(subClasses)),
      memberNames_(TakeOver(memberNames)),
      typeNumberOfEntity_(typeNumberOfEntity) {
  if (factory == nullptr) {
    throw std::invalid_argument(NameOf(*this) + " has no factory");
  }
}

QelEntityRuntimeType::~QelEntityRuntimeType() = default;

QelEntityPtr QelEntityRuntimeType::CreateInstance() const {
  QelEntityPtr entity(factory_());
  if (entity == nullptr) ThrowMadeNothing(*this);
  entity->type_ = this;
  return entity;
}

const std::vector<QelEntity*>* QelEntityRuntimeType::GetInstanceList(unsigned int adminId) const {
  const std::scoped_lock lock(instanceListsMutex_);
  const auto found = instanceLists_.find(adminId);
  return found != instanceLists_.end() && !found->second->empty() ? found->second : nullptr;
}

void QelEntityRuntimeType::AttachInstanceList(unsigned int adminId,
                                              const std::vector<QelEntity*>* instances) {
  const std::scoped_lock lock(instanceListsMutex_);
  if (instances == nullptr || !instanceLists_.emplace(adminId, instances).second) {
    throw std::invalid_argument("the admin " + std::to_string(adminId) +
                                " gives a null or a second list for " + NameOf(*this));
  }
}

void QelEntityRuntimeType::DetachInstanceList(unsigned int adminId) {
  const std::scoped_lock lock(instanceListsMutex_);
  instanceLists_.erase(adminId);
}

}  // namespace QEL_BASE
