#include <QelBase/QelObjectAdmin.h>
#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/AdminNumbers.h>
#include <QelBase/internal/EntityNumber.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/NumberIndex.h>
#include <QelBase/internal/ReserveOneMore.h>
#include <QelBase/internal/TypeKey.h>

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QEL_BASE {
namespace {

// One admin's instances of one type. The type's record knows the list for as long as it exists.
class InstanceList {
 public:
  InstanceList(QelEntityRuntimeType& entityType, unsigned int adminId)
      : type(entityType), adminId_(adminId) {
    type.AttachInstanceList(adminId_, &instances);
  }
  InstanceList(const InstanceList&) = delete;
  InstanceList& operator=(const InstanceList&) = delete;
  ~InstanceList() { type.DetachInstanceList(adminId_); }

  QelEntityRuntimeType& type;
  std::vector<QelEntity*> instances;

 private:
  unsigned int adminId_;
};

// Never destroyed, since an admin with static storage duration may outlive it otherwise.
AdminNumbers& Numbers() {
  static auto* const kNumbers = new AdminNumbers;
  return *kNumbers;
}

// The number of one admin, for as long as the admin exists.
struct LentNumber {
  LentNumber() : value(Numbers().Lend()) {}
  LentNumber(const LentNumber&) = delete;
  LentNumber& operator=(const LentNumber&) = delete;
  ~LentNumber() { Numbers().Return(value); }

  const unsigned int value;
};

// A schema of which no type is registered at all is misspelt, or not loaded: a host that includes
// none of the headers of its library, linked with --as-needed, is linked without it. So the
// schemas that are registered are named, each as a text of a host's.
[[noreturn]] void ThrowUnknown(const std::string& className, const std::string& schemaName) {
  std::string message = "unknown entity type " + QuoteType(className, schemaName);
  std::set<std::string_view> schemas;
  for (const QelEntityRuntimeType* record :
       QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes()) {
    schemas.insert(record->GetSchemaName());
  }
  if (!schemas.contains(schemaName)) {
    message += ": no type of that schema is registered, ";
    if (schemas.empty()) message += "nor of any other";
    for (auto schema = schemas.begin(); schema != schemas.end(); ++schema) {
      message.append(schema == schemas.begin() ? "only of " : ", ").append(Quote(*schema));
    }
    message +=
        ": the name may be misspelt, or its library not linked or loaded, as --as-needed leaves "
        "it out of a host that includes none of its headers";
  }
  throw std::invalid_argument(message);
}

}  // namespace

QelAbstractObjectAdmin::~QelAbstractObjectAdmin() = default;

unsigned int QelAbstractObjectAdmin::NewAdminId() { return Numbers().Keep(); }

struct QelObjectAdmin::State {
  // Only the first instance of a type takes a lock, so admins do not hold each other up.
  InstanceList& ListFor(const std::string& className, const std::string& schemaName) {
    const auto found = lists.find({className, schemaName});
    if (found != lists.end()) return found->second;

    QelEntityRuntimeType* type =
        QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType(className, schemaName);
    if (type == nullptr) ThrowUnknown(className, schemaName);
    return lists.try_emplace(TypeKey::Of(*type), *type, id.value).first->second;
  }

  const LentNumber id;  // Comes back last, when the records have let go of this admin.
  std::vector<QelEntityPtr> entities;
  NumberIndex index;
  TypeMap<InstanceList> lists;
};

QelObjectAdmin::QelObjectAdmin() : state_(std::make_unique<State>()) {}

QelObjectAdmin::~QelObjectAdmin() = default;

QelEntity* QelObjectAdmin::CreateEntity(const std::string& className, const std::string& schemaName,
                                        int entityNumber) {
  // What the arguments alone refuse is refused before the record's factory runs.
  RequireEntityNumber(entityNumber);
  if (state_->index.Find(entityNumber) != NumberIndex::kNoPlace) {
    throw std::invalid_argument("the entity number " + std::to_string(entityNumber) + " is taken");
  }
  InstanceList& list = state_->ListFor(className, schemaName);
  QelEntityPtr entity = list.type.CreateInstance();
  entity->SetEntityNumber(entityNumber);
  entity->isInAdmin_ = true;

  ReserveOneMore(list.instances);
  ReserveOneMore(state_->entities);
  state_->index.Append(entityNumber);  // The last step that can fail.
  list.instances.push_back(entity.get());
  return state_->entities.emplace_back(std::move(entity)).get();
}

const std::vector<QelEntityPtr>& QelObjectAdmin::GetEntities() const { return state_->entities; }

QelEntity* QelObjectAdmin::GetEntityByNumber(int entityNumber) {
  const std::uint32_t place = state_->index.Find(entityNumber);
  return place != NumberIndex::kNoPlace ? state_->entities[place].get() : nullptr;
}

unsigned int QelObjectAdmin::GetAdminId() { return state_->id.value; }

}  // namespace QEL_BASE
