#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/ClassLinkage.h>
#include <QelBase/internal/ClassName.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/GrowOnlyTable.h>
#include <QelBase/internal/ReserveOneMore.h>
#include <QelBase/internal/TypeKey.h>

#include <cstring>
#include <mutex>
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
  struct ByClass {
    // Of the name, as two objects of one class's type information compare by their names.
    static std::size_t Hash(const std::type_info& entityClass) {
      return Finish(MixText(entityClass.name(), 0));
    }
    static std::size_t Hash(const QelEntityRuntimeType& record) {
      return Hash(*record.entityClass_);
    }
    // One class may have several objects of type information, one in each library, which the C++
    // runtime tells to be one by their names. A class of internal linkage has one object, but a
    // name that another file's class may share: Clang writes no mark of the file into it, and
    // libstdc++ then compares the names alone. Such a class is known by its object.
    static bool Matches(const QelEntityRuntimeType& record, const std::type_info& entityClass) {
      return record.entityClass_ == &entityClass || IsSameByName(*record.entityClass_, entityClass);
    }
    [[gnu::noinline]] static bool IsSameByName(const std::type_info& recordClass,
                                               const std::type_info& entityClass) {
      return recordClass == entityClass && !MayHaveInternalLinkage(recordClass.name());
    }

    // A class's name alone, whatever it marks.
    struct Named {
      const std::type_info& entityClass;
    };
    static std::size_t Hash(const Named& key) { return Hash(key.entityClass); }
    static bool Matches(const QelEntityRuntimeType& record, const Named& key) {
      return std::strcmp(record.entityClass_->name(), key.entityClass.name()) == 0;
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
    const QelEntityRuntimeType* holder = byClass.Find(*entityClass);
    if (holder == nullptr) return;
    throw std::invalid_argument("cannot register the entity type " +
                                QuoteType(record.GetQelClassName(), record.GetSchemaName()) +
                                ": its factory makes the class " + DemangledName(*entityClass) +
                                ", which is the class of the entity type " +
                                QuoteType(holder->GetQelClassName(), holder->GetSchemaName()) +
                                "; a class stands for one entity type");
  }

  // Under the lock, for a record whose names and class are free, which the list takes over. All
  // that can fail comes first, and leaves nothing behind: the room in the tables is published only
  // with the record, and room in the list is made last.
  void Add(std::unique_ptr<QelEntityRuntimeType>& owned, const std::type_info* entityClass) {
    QelEntityRuntimeType& record = *owned;
    auto roomByNames = byNames.MakeRoom();
    decltype(byClass)::Room roomByClass;
    if (entityClass != nullptr) roomByClass = byClass.MakeRoom();
    ReserveOneMore(records);
    record.entityClass_ = entityClass;
    records.push_back(std::move(owned));
    // By class first: an instance made through the names may be copied, and the copy then asks by
    // class.
    if (entityClass != nullptr) byClass.Insert(&record, std::move(roomByClass));
    byNames.Insert(&record, std::move(roomByNames));
  }

  // Registrations take it; lookups do not.
  std::mutex mutex;
  std::vector<std::unique_ptr<QelEntityRuntimeType>> records;
  GrowOnlyTable<QelEntityRuntimeType, ByNames> byNames;
  // The record of each class.
  GrowOnlyTable<QelEntityRuntimeType, ByClass> byClass;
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
  const std::type_info* entityClass = nullptr;
  if (const QelEntityPtr instance{record->factory_()}) {
    const QelEntity& entity = *instance;
    entityClass = &typeid(entity);
  }
  const std::scoped_lock lock(state_->mutex);
  // Another record may have taken the names or the class meanwhile.
  state_->RequireFreeNames(owned);
  state_->RequireFreeClass(*owned, entityClass);
  state_->Add(owned, entityClass);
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

const QelEntityRuntimeType* QelRuntimeRegistry::FindByNameOfClass(
    const std::type_info& entityClass) const {
  return state_->byClass.Find(State::ByClass::Named{entityClass});
}

}  // namespace QEL_BASE
