#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/ReserveOneMore.h>
#include <QelBase/internal/TypeKey.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>
#include <tuple>
#include <typeindex>
#include <utility>

namespace QEL_BASE {
namespace {

// How long a lookup waits for a trial of one record on another thread. A trial takes that long only
// if it is slow, or if its constructor waits in turn for a lookup elsewhere, which could otherwise
// wait for it for good.
constexpr std::chrono::seconds kPatience(1);

// Whether this thread is making a trial instance. A lookup from within one answers from what is
// known, so that a trial neither waits for another nor starts more of them.
constinit thread_local bool makingATrial = false;

// The class of a trial instance, or null if the factory makes none. Memory that runs out is no
// answer, and is passed on.
const std::type_info* ClassOfATrial(const QelEntityRuntimeType& record) {
  struct Making {
    Making() : outer(std::exchange(makingATrial, true)) {}
    Making(const Making&) = delete;
    Making& operator=(const Making&) = delete;
    ~Making() { makingATrial = outer; }
    const bool outer;
  } making;
  try {
    const QelEntityPtr instance = record.CreateInstance();
    const QelEntity& entity = *instance;
    return &typeid(entity);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return nullptr;
  }
}

enum class TrialState : std::uint8_t { Due, Running, Done };

}  // namespace

struct QelRuntimeRegistry::State {
  struct Entry {
    std::unique_ptr<QelEntityRuntimeType> record;
    TrialState trial = TrialState::Due;
  };

  // Where the first record of this class stands, or records.size() if none is known.
  std::size_t PlaceOf(const std::type_info& entityClass) const {
    const auto found = byClass.find(entityClass);
    return found != byClass.end() ? found->second : records.size();
  }

  // Makes a trial instance of the record at `place`, without the lock, which it holds again on
  // return. Entries are reached by place, since registration may move them meanwhile.
  void Try(std::unique_lock<std::mutex>& lock, std::size_t place) {
    const QelEntityRuntimeType& record = *records[place].record;
    records[place].trial = TrialState::Running;
    lock.unlock();
    try {
      const std::type_info* entityClass = ClassOfATrial(record);
      lock.lock();
      if (entityClass != nullptr) {
        const auto [entry, isNew] = byClass.try_emplace(*entityClass, place);
        if (!isNew && place < entry->second) entry->second = place;
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      End(place, TrialState::Due);  // A later lookup tries again.
      throw;
    }
    End(place, TrialState::Done);
  }

  void End(std::size_t place, TrialState trial) {
    records[place].trial = trial;
    while (firstDue < records.size() && records[firstDue].trial == TrialState::Done) ++firstDue;
    trialEnded.notify_all();
  }

  std::mutex mutex;
  std::condition_variable trialEnded;
  std::vector<Entry> records;
  TypeMap<QelEntityRuntimeType*> byName;
  // The place of the first record of each class, in whatever order the trials end.
  std::unordered_map<std::type_index, std::size_t> byClass;
  std::size_t firstDue = 0;  // The records before it are done.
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
  state_->records.push_back({std::move(owner)});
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
  for (const State::Entry& entry : state_->records) records.push_back(entry.record.get());
  return records;
}

// A record knows its C++ class only through its factory, so we learn the class from a trial
// instance. Only copies need this, which is why it is not done at load. The records are tried in
// the order of their registration, and only as far as the answer needs.
const QelEntityRuntimeType* QelRuntimeRegistry::FindByClass(const std::type_info& entityClass) {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  for (std::size_t place = makingATrial ? state.records.size() : state.firstDue;; ++place) {
    const std::size_t found = state.PlaceOf(entityClass);
    if (place >= found) {
      return found < state.records.size() ? state.records[found].record.get() : nullptr;
    }
    const auto trial = [&] { return state.records[place].trial; };
    if (trial() == TrialState::Running) {
      state.trialEnded.wait_for(lock, kPatience, [&] { return trial() != TrialState::Running; });
    }
    if (trial() == TrialState::Due) state.Try(lock, place);
  }
}

}  // namespace QEL_BASE
