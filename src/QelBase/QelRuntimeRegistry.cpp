#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/ClassName.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/GrowOnlyTable.h>
#include <QelBase/internal/KnownClass.h>
#include <QelBase/internal/ReserveOneMore.h>
#include <QelBase/internal/TypeKey.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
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
  // A record that its class finds, with the class as the registry knows it: by its object, and by
  // its name where another object of type information of that name stands for it too.
  struct ByClassEntry {
    const QelEntityRuntimeType* record;
    KnownClass entityClass;
  };
  struct ByClass {
    // Of the name, as two objects of one class's type information compare by their names.
    static std::size_t Hash(const std::type_info& entityClass) {
      return Finish(MixText(entityClass.name(), 0));
    }
    static std::size_t Hash(const ByClassEntry& entry) { return Hash(entry.entityClass.Object()); }
    static bool Matches(const ByClassEntry& entry, const std::type_info& entityClass) {
      return entry.entityClass.Is(entityClass);
    }

    // A class's name alone, whatever it marks.
    struct Named {
      const std::type_info& entityClass;
    };
    static std::size_t Hash(const Named& key) { return Hash(key.entityClass); }
    static bool Matches(const ByClassEntry& entry, const Named& key) {
      return std::strcmp(entry.entityClass.Object().name(), key.entityClass.name()) == 0;
    }
  };

  // Under the lock. Refuses names that a record holds already. A record handed over again once it
  // is registered stays so: `owned` lets go of it.
  void RequireFreeNames(std::unique_ptr<QelEntityRuntimeType>& owned) const {
    const QelEntityRuntimeType* holder = byNames.Find(TypeKey::Of(*owned));
    if (holder == nullptr) return;
    if (holder == owned.get()) std::ignore = owned.release();
    ThrowRegistered(*holder);
  }

  // Under the lock. Refuses a class that another record holds: a copy finds its record by its
  // class, so a class stands for one record.
  void RequireFreeClass(const QelEntityRuntimeType& record,
                        const std::type_info* entityClass) const {
    if (entityClass == nullptr) return;
    const ByClassEntry* const found = byClass.Find(*entityClass);
    if (found == nullptr) return;
    const QelEntityRuntimeType* holder = found->record;
    throw std::invalid_argument("cannot register the entity type " +
                                QuoteType(record.GetQelClassName(), record.GetSchemaName()) +
                                ": its factory makes the class " + DemangledName(*entityClass) +
                                ", which is the class of the entity type " +
                                QuoteType(holder->GetQelClassName(), holder->GetSchemaName()) +
                                "; a class stands for one entity type");
  }

  // Under the lock, for a record whose names and class are free, which the list takes over, with
  // its class as the registry knows it, or null where it has none. All that can fail comes first,
  // and leaves nothing behind: the room in the tables is published only with the record, room in
  // the list changes nothing that is seen, and the class's entry is made last.
  void Add(std::unique_ptr<QelEntityRuntimeType>& owned, const KnownClass* known) {
    QelEntityRuntimeType& record = *owned;
    const std::type_info* const entityClass = known == nullptr ? nullptr : &known->Object();
    auto roomByNames = byNames.MakeRoom();
    decltype(byClass)::Room roomByClass;
    if (entityClass != nullptr) roomByClass = byClass.MakeRoom();
    ReserveOneMore(records);
    ByClassEntry* const entry =
        entityClass == nullptr ? nullptr : &classes.emplace_back(ByClassEntry{&record, *known});
    record.entityClass_ = entityClass;
    records.push_back(std::move(owned));
    // By class first: an instance made through the names may be copied, and the copy then asks by
    // class.
    if (entry != nullptr) byClass.Insert(entry, std::move(roomByClass));
    byNames.Insert(&record, std::move(roomByNames));
  }

  // Registrations take it; lookups do not.
  std::mutex mutex;
  std::vector<std::unique_ptr<QelEntityRuntimeType>> records;
  GrowOnlyTable<QelEntityRuntimeType, ByNames> byNames;
  // The record of each class. An entry stays where it is made, as lookups read it without the lock.
  std::deque<ByClassEntry> classes;
  GrowOnlyTable<ByClassEntry, ByClass> byClass;
};

QelRuntimeRegistry::QelRuntimeRegistry() : state_(std::make_unique<State>()) {}

QelRuntimeRegistry::~QelRuntimeRegistry() = default;

QelRuntimeRegistry* QelRuntimeRegistry::GetInstance() {
  static auto* const kInstance = new QelRuntimeRegistry;
  return kInstance;
}

// A record knows its C++ class only through its factory, so one instance is made here, without the
// lock: its constructor is the host's, and may use the registry, the log and other threads. A
// refused record is freed after the lock is released, since its destructor may be a host's too:
// `owned` is declared before each lock that it outlives.
void QelRuntimeRegistry::RegisterEntityRuntimeType(QelEntityRuntimeType* record,
                                                   const std::string& /*key*/) {
  if (record == nullptr) throw std::invalid_argument("cannot register a null record");
  std::unique_ptr<QelEntityRuntimeType> owned(record);
  {
    const std::scoped_lock lock(state_->mutex);
    state_->RequireFreeNames(owned);
  }
  std::optional<KnownClass> known;
  if (const QelEntityPtr instance{record->factory_()}) {
    const QelEntity& entity = *instance;
    known.emplace(typeid(entity));
  }
  const std::type_info* const entityClass = known ? &known->Object() : nullptr;
  const std::scoped_lock lock(state_->mutex);
  // Another record may have taken the names or the class meanwhile.
  state_->RequireFreeNames(owned);
  state_->RequireFreeClass(*owned, entityClass);
  state_->Add(owned, known ? &*known : nullptr);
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
  const State::ByClassEntry* const entry = state_->byClass.Find(entityClass);
  return entry == nullptr ? nullptr : entry->record;
}

const QelEntityRuntimeType* QelRuntimeRegistry::FindByNameOfClass(
    const std::type_info& entityClass) const {
  const State::ByClassEntry* const entry = state_->byClass.Find(State::ByClass::Named{entityClass});
  return entry == nullptr ? nullptr : entry->record;
}

}  // namespace QEL_BASE
