#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/ReserveOneMore.h>
#include <QelBase/internal/TypeKey.h>

#include <mutex>
#include <stdexcept>
#include <tuple>
#include <typeindex>
#include <utility>

namespace QEL_BASE {

struct QelRuntimeRegistry::State {
  std::mutex mutex;
  std::vector<std::unique_ptr<QelEntityRuntimeType>> records;
  TypeMap<QelEntityRuntimeType*> byName;
  std::unordered_map<std::type_index, const QelEntityRuntimeType*> byClass;
  std::size_t probed = 0;  // How many of the records byClass covers.
};

QelRuntimeRegistry::QelRuntimeRegistry() : state_(std::make_unique<State>()) {}

QelRuntimeRegistry::~QelRuntimeRegistry() = default;

QelRuntimeRegistry* QelRuntimeRegistry::GetInstance() {
  static auto* const kInstance = new QelRuntimeRegistry;
  return kInstance;
}

void QelRuntimeRegistry::RegisterEntityRuntimeType(QelEntityRuntimeType* record,
                                                   const std::string& /*key*/) {
  if (record == nullptr) throw std::invalid_argument("cannot register a null record");
  std::unique_ptr<QelEntityRuntimeType> owner(record);

  const std::scoped_lock lock(state_->mutex);
  ReserveOneMore(state_->records);
  const auto [entry, isNew] = state_->byName.emplace(TypeKey::Of(*record), record);
  if (!isNew) {
    if (entry->second == record) std::ignore = owner.release();  // It was ours already.
    throw std::invalid_argument("the entity type " + Escape(record->GetSchemaName()) + "::" +
                                Escape(record->GetQelClassName()) + " is already registered");
  }
  state_->records.push_back(std::move(owner));
}

QelEntityRuntimeType* QelRuntimeRegistry::GetEntityRuntimeType(
    const std::string& className, const std::string& schemaName) const {
  const std::scoped_lock lock(state_->mutex);
  const auto found = state_->byName.find({className, schemaName});
  return found != state_->byName.end() ? found->second : nullptr;
}

std::vector<QelEntityRuntimeType*> QelRuntimeRegistry::GetEntityRuntimeTypes() const {
  const std::scoped_lock lock(state_->mutex);
  std::vector<QelEntityRuntimeType*> records;
  records.reserve(state_->records.size());
  for (const auto& record : state_->records) records.push_back(record.get());
  return records;
}

// A record knows its C++ class only through its factory, so we learn the class from a trial
// instance. Only copies need this, which is why it is not done at load.
const QelEntityRuntimeType* QelRuntimeRegistry::FindByClass(const std::type_info& entityClass) {
  const std::scoped_lock lock(state_->mutex);
  for (; state_->probed < state_->records.size(); ++state_->probed) {
    const QelEntityRuntimeType* record = state_->records[state_->probed].get();
    const QelEntityPtr trial = record->CreateInstance();
    const QelEntity& instance = *trial;
    state_->byClass.emplace(typeid(instance), record);
  }
  const auto found = state_->byClass.find(entityClass);
  return found != state_->byClass.end() ? found->second : nullptr;
}

}  // namespace QEL_BASE
