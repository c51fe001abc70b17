#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/GrowOnlyTable.h>
#include <QelBase/internal/ReserveOneMore.h>
#include <QelBase/internal/TypeKey.h>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace QEL_BASE {
namespace {

[[noreturn]] void ThrowRegistered(const QelEntityRuntimeType& record) {
  throw std::invalid_argument("the entity type " +
                              QuoteType(record.GetQelClassName(), record.GetSchemaName()) +
                              " is already registered");
}

}  // namespace

struct QelRuntimeRegistry::State {
  struct ByNames {
    static std::size_t Hash(const TypeKey& key) { return TypeKey::Hash()(key); }
    static std::size_t Hash(const QelEntityRuntimeType& record) {
      return Hash(TypeKey::Of(record));
    }
    static bool Matches(const QelEntityRuntimeType& record, const TypeKey& key) {
      return TypeKey::Of(record) == key;
    }
  };
  struct ByClass {
    static std::size_t Hash(const std::type_info& entityClass) { return entityClass.hash_code(); }
    static std::size_t Hash(const QelEntityRuntimeType& record) {
      return Hash(*record.entityClass_);
    }
    static bool Matches(const QelEntityRuntimeType& record, const std::type_info& entityClass) {
      return *record.entityClass_ == entityClass;
    }
  };

  bool IsRegistered(const QelEntityRuntimeType& record) const {
    return byNames.Find(TypeKey::Of(record)) == &record;
  }

  // Under the lock, for a record whose names are free. All that can fail comes first, and leaves
  // nothing behind: the room in the tables is published only with the record, and room in the list
  // is made last.
  void Add(QelEntityRuntimeType& record, const std::type_info* entityClass) {
    auto roomByNames = byNames.MakeRoom();
    const bool isFirstOfClass = entityClass != nullptr && byClass.Find(*entityClass) == nullptr;
    decltype(byClass)::Room roomByClass;
    if (isFirstOfClass) roomByClass = byClass.MakeRoom();
    ReserveOneMore(records);
    record.entityClass_ = entityClass;
    records.emplace_back(&record);
    // By class first: an instance made through the names may be copied, and the copy then asks by
    // class.
    if (isFirstOfClass) byClass.Insert(&record, std::move(roomByClass));
    byNames.Insert(&record, std::move(roomByNames));
  }

  // Registrations take it; lookups do not.
  std::mutex mutex;
  std::vector<std::unique_ptr<QelEntityRuntimeType>> records;
  GrowOnlyTable<QelEntityRuntimeType, ByNames> byNames;
  // The first record of each class whose registration finished.
  GrowOnlyTable<QelEntityRuntimeType, ByClass> byClass;
};

// One call's part in registering a record. The calls of a record that are under way are counted in
// it, under the lock, so that a record is freed by the last of them to end, and only if none of
// them registered it. A record is freed after the lock is released, since its destructor may be a
// host's: each `doomed` below is declared before the lock that it outlives.
class QelRuntimeRegistry::Registration {
 public:
  // Refuses names that are taken, freeing the record if no other call holds it.
  Registration(State& state, QelEntityRuntimeType& record) : state_(state), record_(record) {
    std::unique_ptr<QelEntityRuntimeType> doomed;
    const std::scoped_lock lock(state.mutex);
    if (const QelEntityRuntimeType* holder = state.byNames.Find(TypeKey::Of(record))) {
      if (holder != &record && record.registrations_ == 0) doomed.reset(&record);
      ThrowRegistered(record);
    }
    ++record.registrations_;
  }

  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  ~Registration() {
    if (isComplete_) return;
    std::unique_ptr<QelEntityRuntimeType> doomed;
    const std::scoped_lock lock(state_.mutex);
    if (--record_.registrations_ == 0 && !state_.IsRegistered(record_)) doomed.reset(&record_);
  }

  // Registers the record, unless another call took its names meanwhile.
  void Complete(const std::type_info* entityClass) {
    const std::scoped_lock lock(state_.mutex);
    if (state_.byNames.Find(TypeKey::Of(record_)) != nullptr) ThrowRegistered(record_);
    state_.Add(record_, entityClass);
    --record_.registrations_;
    isComplete_ = true;
  }

 private:
  State& state_;
  QelEntityRuntimeType& record_;
  bool isComplete_ = false;  // Registered, and no longer counted.
};

QelRuntimeRegistry::QelRuntimeRegistry() : state_(std::make_unique<State>()) {}

QelRuntimeRegistry::~QelRuntimeRegistry() = default;

QelRuntimeRegistry* QelRuntimeRegistry::GetInstance() {
  static auto* const kInstance = new QelRuntimeRegistry;
  return kInstance;
}

// A record knows its C++ class only through its factory, so one instance is made here, without the
// lock: its constructor is the host's, and may use the registry, the log and other threads.
void QelRuntimeRegistry::RegisterEntityRuntimeType(QelEntityRuntimeType* record,
                                                   const std::string& /*key*/) {
  if (record == nullptr) throw std::invalid_argument("cannot register a null record");
  Registration registration(*state_, *record);
  const std::type_info* entityClass = nullptr;
  if (const QelEntityPtr instance{record->factory_()}) {
    const QelEntity& entity = *instance;
    entityClass = &typeid(entity);
  }
  registration.Complete(entityClass);
}

QelEntityRuntimeType* QelRuntimeRegistry::GetEntityRuntimeType(
    const std::string& className, const std::string& schemaName) const {
  return state_->byNames.Find(TypeKey{className, schemaName});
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
  return state_->byClass.Find(entityClass);
}

}  // namespace QEL_BASE
