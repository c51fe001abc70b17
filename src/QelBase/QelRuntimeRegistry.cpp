#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/ReserveOneMore.h>
#include <QelBase/internal/TypeKey.h>

#include <mutex>
#include <stdexcept>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace QEL_BASE {
namespace {

[[noreturn]] void ThrowRegistered(const QelEntityRuntimeType& record) {
  throw std::invalid_argument("the entity type " + Escape(record.GetSchemaName()) +
                              "::" + Escape(record.GetQelClassName()) + " is already registered");
}

// Not noexcept, so that the map keeps each hash: a lookup then hashes a class name once, and
// compares names only on a match.
struct ClassHash {
  std::size_t operator()(std::type_index entityClass) const { return entityClass.hash_code(); }
};

}  // namespace

struct QelRuntimeRegistry::State {
  // Few classes share a bucket, so that a lookup by class is as quick for every class.
  State() { byClass.max_load_factor(0.25F); }

  mutable std::mutex mutex;
  std::vector<std::unique_ptr<QelEntityRuntimeType>> records;
  TypeMap<QelEntityRuntimeType*> byName;
  // The first record of each class whose registration finished.
  std::unordered_map<std::type_index, const QelEntityRuntimeType*, ClassHash> byClass;
};

QelRuntimeRegistry::QelRuntimeRegistry() : state_(std::make_unique<State>()) {}

QelRuntimeRegistry::~QelRuntimeRegistry() = default;

QelRuntimeRegistry* QelRuntimeRegistry::GetInstance() {
  static auto* const kInstance = new QelRuntimeRegistry;
  return kInstance;
}

// A record knows its C++ class only through its factory, so one instance is made here, without the
// lock: its constructor is the host's, and may use the registry, the log and other threads. The
// names are checked before and again after it, since another thread may register them meanwhile.
void QelRuntimeRegistry::RegisterEntityRuntimeType(QelEntityRuntimeType* record,
                                                   const std::string& /*key*/) {
  if (record == nullptr) throw std::invalid_argument("cannot register a null record");
  std::unique_ptr<QelEntityRuntimeType> owner(record);
  State& state = *state_;
  const auto refuseIfTaken = [&] {
    const auto found = state.byName.find(TypeKey::Of(*record));
    if (found == state.byName.end()) return;
    if (found->second == record) std::ignore = owner.release();  // It was ours already.
    ThrowRegistered(*record);
  };
  {
    const std::scoped_lock lock(state.mutex);
    refuseIfTaken();
  }

  const std::type_info* entityClass = nullptr;
  if (const QelEntityPtr instance{record->factory_()}) {
    const QelEntity& entity = *instance;
    entityClass = &typeid(entity);
  }

  const std::scoped_lock lock(state.mutex);
  refuseIfTaken();
  ReserveOneMore(state.records);
  const auto named = state.byName.emplace(TypeKey::Of(*record), record).first;
  if (entityClass != nullptr) {
    try {
      state.byClass.try_emplace(*entityClass, record);
    } catch (...) {
      state.byName.erase(named);
      throw;
    }
  }
  state.records.push_back(std::move(owner));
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

const QelEntityRuntimeType* QelRuntimeRegistry::FindByClass(
    const std::type_info& entityClass) const {
  const std::scoped_lock lock(state_->mutex);
  const auto found = state_->byClass.find(entityClass);
  return found != state_->byClass.end() ? found->second : nullptr;
}

}  // namespace QEL_BASE
