// The registry, with the schema's records and a host's. Each test registers the records that it
// needs. Records stay for the life of the process, and several tests look at classes that none
// registered before, so the tests run once in a process.
#include <QelBase/internal/ClassLinkage.h>
#include <QelBase/internal/TypeKey.h>
#include <QelKOVIX/QelKOVIX.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <future>
#include <latch>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "HostSupport.h"
#include "JoinedThread.h"
#include "LocalClass.h"
#include "ManyClasses.h"
#include "OtherLibrary.h"

namespace host {

using QEL_BASE::QelEntity;

// Holds every constructor that passes it while it is shut, until it is opened, and says when it
// holds the first.
struct Gate {
  void Pass() {
    if (!shut) return;
    if (!reached.exchange(true)) held.count_down();
    opened.wait();
  }
  void Open() {
    shut = false;
    opened.count_down();
  }

  std::atomic<bool> shut = false;
  std::atomic<bool> reached = false;
  std::latch held{1};
  std::latch opened{1};
};

struct Widget : virtual QelEntity {
  static QelEntity* New() { return new Widget; }
};

// A factory of a record that no copy is to find by its class.
QelEntity* MakesNothing() { return nullptr; }

struct Held : virtual QelEntity {
  Held() { gate.Pass(); }
  Held(const Held& other) = default;
  static QelEntity* New() { return new Held; }
  static inline Gate gate;
};

// The class of two records, of which the first is held while the gate is shut.
struct Shared : virtual QelEntity {
  static QelEntity* NewHeld() {
    gate.Pass();
    return new Shared;
  }
  static QelEntity* New() { return new Shared; }
  static inline Gate gate;
};

// Tracks its instances under a mutex of its own, which a walk over them holds.
struct Tracked : virtual QelEntity {
  Tracked() {
    const std::scoped_lock lock(mutex);
    ++count;
  }
  Tracked(const Tracked& other) = default;
  static QelEntity* New() { return new Tracked; }
  static inline std::mutex mutex;
  static inline int count = 0;
};

// Has its own name looked up on another thread, and waits for the answer.
template <int kId>
struct Asking : virtual QelEntity {
  Asking()
      : answer(std::async(std::launch::async, [this] { return QEL_BASE::NameOf(*this); }).get()) {}
  Asking(const Asking& other) = default;
  static QelEntity* New() { return new Asking; }
  std::string answer;
};

// Throws on its first call.
struct Flaky : virtual QelEntity {
  static QelEntity* New() {
    static bool failed = false;
    if (!std::exchange(failed, true)) throw std::runtime_error("once");
    return new Flaky;
  }
};

struct Starved : virtual QelEntity {
  static QelEntity* New() { throw std::bad_alloc(); }
};

template <int kId>
struct Late : virtual QelEntity {
  static QelEntity* New() { return new Late; }
};

struct Counted : virtual QelEntity {
  static QelEntity* New() {
    ++made;
    return new Counted;
  }
  static inline int made = 0;
};

struct Inner : virtual QelEntity {
  static QelEntity* New() { return new Inner; }
};

// Registers a record, and creates an instance of it, from within its own constructor.
struct Registering : virtual QelEntity {
  Registering() {
    QEL_BASE::Register("INNER", &Inner::New);
    QEL_BASE::QelObjectAdmin admin;
    inner = admin.CreateEntity("INNER", "HOST", 1)->GetQelClassName();
  }
  Registering(const Registering& other) = default;
  static QelEntity* New() { return new Registering; }
  std::string inner;
};

struct Failing : virtual QelEntity {
  static QelEntity* New() { throw std::runtime_error("failed at once"); }
};

// Its factory registers another record of its record's names first.
struct Overtaken : virtual QelEntity {
  static QelEntity* New() {
    QEL_BASE::Register("REFUSED_NamesTakenWhileItsFactoryRuns", &MakesNothing);
    return new Overtaken;
  }
};

// A host's record, which counts how often it is destroyed. Its destructor takes the registry's
// lock, and so hangs if the registry destroys it holding the lock.
struct CountedRecord : QEL_BASE::QelEntityRuntimeType {
  CountedRecord(const std::string& name, Factory factory, std::atomic<int>* destroyed)
      : QelEntityRuntimeType(name, "HOST", factory, 0, 0, 0, false, nullptr, nullptr, nullptr, 0),
        destroyed_(destroyed) {}
  CountedRecord(const CountedRecord&) = delete;
  CountedRecord& operator=(const CountedRecord&) = delete;
  ~CountedRecord() override {
    std::ignore = QEL_BASE::QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes();
    ++*destroyed_;
  }

 private:
  std::atomic<int>* destroyed_;
};

namespace {

// Of one name with a class of LocalClass.cpp.
struct Local : virtual QelEntity {
  static QelEntity* New() { return new Local; }
};

}  // namespace

struct Gadget : STEP_KOVIX::CARTESIAN_POINT {
  static QelEntity* New() { return new Gadget; }
};
struct Plain : STEP_KOVIX::CARTESIAN_POINT {};

// Classes of external linkage whose names hold, inside identifiers, letters that mark internal
// linkage elsewhere.
template <class T>
struct Holder {};
struct Zeta {};
namespace Zeiss {
struct Part {};
inline const std::type_info& Make() {
  struct Local {};
  return typeid(Local);
}
}  // namespace Zeiss
inline const std::type_info& Zoom() {
  struct Local {};
  return typeid(Local);
}

}  // namespace host

namespace QEL_BASE {
namespace {

using testing::ElementsAre;

struct Factory : QelObjectFactory {
  using QelObjectFactory::Add;
};

TEST(Factory, AddDropsOnlyAnEmptyStartTextAndLeavesTheOldList) {
  std::vector<std::string>* list = nullptr;
  EXPECT_THAT([&] { Factory().Add(list, "early", false); }, FailsWith("early"));

  Factory().Add(list, "head", true);
  Factory().Add(list, "a", false);
  const std::unique_ptr<std::vector<std::string>> first(list);
  Factory().Add(list, "", true);
  Factory().Add(list, "b", false);
  const std::unique_ptr<std::vector<std::string>> second(list);
  EXPECT_THAT(*first, ElementsAre("head", "a"));
  EXPECT_THAT(*second, ElementsAre("b"));
}

TEST(Registry, KnowsATypeByBothNamesAndOnlyOnce) {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  host::Widget early;
  EXPECT_THAT([&] { early.GetQelClassName(); },
              FailsWith("no runtime type is registered for the class host::Widget"));
  EXPECT_THAT([&] { early.GetMember("a"); },
              FailsWith("no runtime type is registered for the class host::Widget"));

  const std::size_t before = registry.GetEntityRuntimeTypes().size();
  QelEntityRuntimeType* record = NewRecord("WIDGET", &host::Widget::New);
  registry.RegisterEntityRuntimeType(record, "");
  EXPECT_THAT(
      [&] { registry.RegisterEntityRuntimeType(NewRecord("WIDGET", &host::Counted::New), ""); },
      FailsWith("'WIDGET' of schema 'HOST'"));
  EXPECT_EQ(host::Counted::made, 0);
  EXPECT_THAT([&] { registry.RegisterEntityRuntimeType(record, ""); },
              FailsWith("'WIDGET' of schema 'HOST'"));

  const std::vector<QelEntityRuntimeType*> records = registry.GetEntityRuntimeTypes();
  ASSERT_EQ(records.size(), before + 1);
  EXPECT_EQ(records.back(), record);
  EXPECT_EQ(registry.GetEntityRuntimeType("WIDGET", "HOST"), record);
  EXPECT_EQ(registry.GetEntityRuntimeType("WIDGET", "TOOLS"), nullptr);
  EXPECT_EQ(early.GetQelClassName(), "WIDGET");
}

// Two classes of one name, each in an anonymous namespace of its own file: each has a record of its
// own, which its instances and their copies answer, whether or not the compiler marks such names.
TEST(Registry, TellsApartClassesOfOneNameInTwoFiles) {
  Register("LOCAL_a", &host::Local::New);
  host::RegisterOtherLocal();
  QelObjectAdmin admin;
  const QelEntity& first = *admin.CreateEntity("LOCAL_a", "HOST", 1);
  const QelEntity& second = *admin.CreateEntity("LOCAL_b", "HOST", 2);
  EXPECT_EQ(NameOf(*CopyOf<host::Local>(first)), "LOCAL_a");
  EXPECT_EQ(NameOf(*host::CopyOfOtherLocal(second)), "LOCAL_b");
  EXPECT_EQ(NameOf(host::Local()), "LOCAL_a");
  EXPECT_EQ(NameOf(*host::NewOtherLocal()), "LOCAL_b");
}

// Makes an instance of a host's class, or a copy of `original`, which is of that class.
using Make = QelEntity* (*)(const QelEntity* original);

template <Make make>
QelEntity* New() {
  return make(nullptr);
}

// Of two classes of one name, each of internal linkage in a file of its own, the one that has no
// record answers none, rather than the other's; and it then takes a record of its own, which its
// instances and their copies answer, as the other's answer theirs.
template <Make make, Make makeOther>
void ExpectToldApart(const std::string& name) {
  SCOPED_TRACE(name);
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  registry.RegisterEntityRuntimeType(NewRecord(name + "_a", &New<make>), "");
  const QelEntityPtr ours(make(nullptr));
  const QelEntityPtr other(makeOther(nullptr));
  EXPECT_EQ(NameOf(*QelEntityPtr(makeOther(other.get()))), "unknown");
  EXPECT_THAT([&] { other->GetQelClassName(); },
              FailsWith("; the class of the entity type '" + name +
                        "_a' of schema 'HOST' has its name, but is taken for another"));

  registry.RegisterEntityRuntimeType(NewRecord(name + "_b", &New<makeOther>), "");
  EXPECT_EQ(NameOf(*ours), name + "_a");
  EXPECT_EQ(NameOf(*QelEntityPtr(make(ours.get()))), name + "_a");
  EXPECT_EQ(NameOf(*other), name + "_b");
  EXPECT_EQ(NameOf(*QelEntityPtr(makeOther(other.get()))), name + "_b");
}

// Classes local to a function of internal linkage, which the name of the class marks as such, or
// not, as an operator's.
TEST(Registry, TellsApartClassesOfOneNameInFunctionsOfInternalLinkage) {
  ExpectToldApart<&host::InFunction, &host::OtherInFunction>("IN_FUNCTION");
  ExpectToldApart<&host::InOperator, &host::OtherInOperator>("IN_OPERATOR");
}

// The mangled names that GCC and Clang write for classes: "L", "Z" and the rest count only where
// the grammar puts them, never inside an identifier, and a name that the reader does not know may
// be of internal linkage.
TEST(Registry, TellsFromAClassNameWhetherItMayHaveInternalLinkage) {
  struct Case {
    std::string_view name;
    bool mayHaveInternalLinkage;
  };
  const std::vector<Case> cases = {
      {"N4host5MODEL7BracketE", false},
      {"6HolderIN5Zeiss4PartEE", false},     // Holder<Zeiss::Part>
      {"ZN5Zeiss4makeEvE5Local", false},     // Local to inline Zeiss::make()
      {"Z4ZoomvE5Local", false},             // Local to inline Zoom()
      {"ZN6optics6MakeL2EvE5Local", false},  // Local to inline optics::MakeL2()
      {"6HolderI4ZetaE", false},             // Holder<Zeta>
      {"ZNK1A3getEvE5Local", false},         // Local to a const member function
      {"Z10withParams6HolderIiES0_E5Local", false},
      {"Z5tmakeIiERKSt9type_infovE5Local", false},  // Local to a function template
      {"6HolderINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEE", false},
      {"6HolderISt6vectorIS_IiESaIS1_EEE", false},
      {"6HolderIFviO4ZetaPKS0_EE", false},
      {"6HolderIM4ZetaiE", false},
      {"6HolderIA3_iE", false},
      {"6VectorIL4Axis0EE", false},  // Of an enumerator
      {"3NumILin3EE", false},
      {"N3lamMUlvE_E", false},  // A closure in an inline variable
      {"Z14lambdaInInlinevEUlvE_", false},
      {"ZZ8inLambdavENKUlvE_clEvE5Local", false},  // Local to a lambda of an inline function
      {"Z4mainE5Local_0", false},
      {"ZL4makevE5Local", true},                    // Local to a static function
      {"ZL5tmakeIiERKSt9type_infovE5Local", true},  // ... a static function template
      {"ZL5cmakevE5Local", true},                   // ... a static extern "C" function
      {"NL4slamMUlvE_E", true},                     // A closure in a static variable
      {"3$_0", true},                               // Clang's unnamed class or closure
      {"6HolderI3$_0E", true},
      {"9._anon_79", true},  // GCC's unnamed class
      {"N12_GLOBAL__N_14AnonE", true},
      {"6HolderIN12_GLOBAL__N_14AnonEE", true},
      {"Z13withAnonParamN12_GLOBAL__N_14AnonEE5Local", true},
      {"Zml2OpiE5Local", true},  // Local to an operator, static or not
      {"ZN4hostmlENS_5MakerEiE5Local", true},
      {"ZNK4host1CclEvE5Local", false},   // Local to a member operator
      {"6FunArgIXadL_Z4efunvEEE", true},  // An expression, which the reader does not know
      {"N4hostE5Local", true},            // Not read whole
      {"N4host", true},
      {"999Local", true},
      {"", true},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(MayHaveInternalLinkage(row.name), row.mayHaveInternalLinkage) << row.name;
  }
  // As the compiler at hand writes them.
  for (const char* name :
       {typeid(host::Holder<host::Zeiss::Part>).name(), typeid(host::Holder<host::Zeta>).name(),
        host::Zeiss::Make().name(), host::Zoom().name(), typeid(host::MODEL::Bracket).name()}) {
    EXPECT_FALSE(MayHaveInternalLinkage(name)) << name;
  }
  for (const char* name : {typeid(host::Local).name(), typeid(host::Holder<host::Local>).name()}) {
    EXPECT_TRUE(MayHaveInternalLinkage(name)) << name;
  }
}

// A class of external linkage has an object of type information in each library that hides its
// symbols. Where its name cannot be that of a class of internal linkage, an instance made in either
// answers its record; where it may be, as a class local to an operator's, the one made in the
// other library finds none, and the refusal names the record whose class has its name.
TEST(Registry, KnowsAClassOfEachLibraryByItsNameWhereItCanTell) {
  Register("BRACKET", &host::MODEL::Bracket::New);
  Register("IN_INLINE_FUNCTION", &host::InInlineFunction);
  Register("IN_INLINE_OPERATOR", &host::InInlineOperator);
  const QelEntityPtr bracket = host::BracketOfOtherLibrary();
  const QelEntity& bracketEntity = *bracket;
  ASSERT_NE(&typeid(bracketEntity), &typeid(host::MODEL::Bracket))
      << "the library shares the object";
  EXPECT_EQ(NameOf(bracketEntity), "BRACKET");
  EXPECT_EQ(NameOf(*host::InInlineFunctionOfOtherLibrary()), "IN_INLINE_FUNCTION");
  EXPECT_EQ(NameOf(*QelEntityPtr(host::InInlineOperator())), "IN_INLINE_OPERATOR");
  EXPECT_THAT([] { host::InInlineOperatorOfOtherLibrary()->GetQelClassName(); },
              FailsWith("no runtime type is registered for the class host::operator*(host::"
                        "InlineMaker, int)::Local; the class of the entity type "
                        "'IN_INLINE_OPERATOR' of schema 'HOST' has its name, but is taken for "
                        "another, as the name may be of a class of internal linkage"));
}

// Registering records of one class name in many schemas takes time in proportion to their number
// only if the hash of their names tells them apart.
// One class name in many schemas: the table of records by names, never more than half full,
// takes a slot from the low bits of the hash, and these must spread over its slots as a random
// choice would (some 4,300 of them), not only differ.
TEST(Registry, HashesBothNamesOfARecord) {
  constexpr std::size_t kSchemas = 5000;
  constexpr std::size_t kSlots = std::bit_ceil(2 * kSchemas);
  std::set<std::size_t> hashes;
  std::set<std::size_t> slots;
  for (std::size_t schema = 0; schema < kSchemas; ++schema) {
    const std::size_t hash = TypeKey::Hash()({"POINT", "SCHEMA_" + std::to_string(schema)});
    hashes.insert(hash);
    slots.insert(hash & (kSlots - 1));
  }
  EXPECT_EQ(hashes.size(), kSchemas);
  EXPECT_GE(slots.size(), kSchemas * 4 / 5);
}

TEST(Registry, LeavesOutFactoriesThatMakeNothing) {
  Register("NOTHING", [] { return static_cast<QelEntity*>(nullptr); });
  QelObjectAdmin admin;
  EXPECT_THAT([&] { admin.CreateEntity("NOTHING", "HOST", 2); },
              FailsWith("'NOTHING' of schema 'HOST'"));
  EXPECT_EQ(
      CopyOf<STEP_KOVIX::CARTESIAN_POINT>(Create(admin, "CARTESIAN_POINT", 1))->GetQelClassName(),
      "CARTESIAN_POINT");
  EXPECT_EQ(admin.GetEntities().size(), 1);
}

TEST(Registry, AConstructorMayRegisterAndCreate) {
  Register("REGISTERING", &host::Registering::New);
  QelObjectAdmin admin;
  EXPECT_EQ(dynamic_cast<host::Registering&>(*admin.CreateEntity("REGISTERING", "HOST", 1)).inner,
            "INNER");
  EXPECT_EQ(host::Registering().GetQelClassName(), "REGISTERING");
}

// Each case asks for a class whose instance is in a state that the registry must not depend on.
void ALookupAnswersWhileAConstructorIsHeld() {
  Register("HELD", &host::Held::New);
  const host::Held prototype;
  host::Held::gate.shut = true;
  JoinedThread making([] { const host::Held held; });
  host::Held::gate.held.wait();
  EXPECT_EQ(NameOf(*CopyOf<host::Held>(prototype)), "HELD");
  host::Held::gate.Open();
}

void AConstructorTakesAMutexThatTheAskerHolds() {
  Register("TRACKED", &host::Tracked::New);
  const host::Tracked prototype;
  const std::scoped_lock walking(host::Tracked::mutex);
  EXPECT_EQ(NameOf(*CopyOf<host::Tracked>(prototype)), "TRACKED");
}

// The first record's factory is held while the second registers: the second holds the class, and
// the first is refused once its factory returns, as a class stands for one record.
void OfTwoRecordsOfOneClassTheFirstToFinishHoldsIt() {
  host::Shared::gate.shut = true;
  std::string refusal;
  JoinedThread registering([&] {
    try {
      Register("SHARED_FIRST", &host::Shared::NewHeld);
    } catch (const std::invalid_argument& error) {
      refusal = error.what();
    }
  });
  host::Shared::gate.held.wait();
  Register("SHARED_SECOND", &host::Shared::New);
  const host::Shared prototype;
  EXPECT_EQ(NameOf(prototype), "SHARED_SECOND");
  host::Shared::gate.Open();
  registering.join();
  EXPECT_EQ(refusal,
            "cannot register the entity type 'SHARED_FIRST' of schema 'HOST': its factory makes "
            "the class host::Shared, which is the class of the entity type 'SHARED_SECOND' of "
            "schema 'HOST'; a class stands for one entity type");
  EXPECT_EQ(QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType("SHARED_FIRST", "HOST"),
            nullptr);
  EXPECT_EQ(NameOf(prototype), "SHARED_SECOND");
  EXPECT_EQ(std::async(std::launch::async, [&] { return NameOf(prototype); }).get(),
            "SHARED_SECOND");
}

// Each constructor waits for a lookup of its own class on another thread, at registration as at
// creation, and neither may wait for the other.
template <int... kIds>
void RegisterAskingRecords(std::integer_sequence<int, kIds...> /*ids*/) {
  (Register("ASKING_" + std::to_string(kIds), &host::Asking<kIds>::New), ...);
}

void ConstructorsAskOnOtherThreads() {
  RegisterAskingRecords(std::make_integer_sequence<int, 8>());
  QelObjectAdmin admin;
  EXPECT_EQ(dynamic_cast<host::Asking<7>&>(*admin.CreateEntity("ASKING_7", "HOST", 1)).answer,
            "ASKING_7");
  EXPECT_EQ(dynamic_cast<host::Asking<0>&>(*admin.CreateEntity("ASKING_0", "HOST", 2)).answer,
            "ASKING_0");
}

// A refused record is not registered, and leaves every other lookup as it was.
void AFactoryThatThrowsIsRefusedAtOnce() {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  EXPECT_THAT(
      [&] { registry.RegisterEntityRuntimeType(NewRecord("FLAKY", &host::Flaky::New), ""); },
      FailsWith("once"));
  EXPECT_EQ(registry.GetEntityRuntimeType("FLAKY", "HOST"), nullptr);
  EXPECT_EQ(NameOf(host::Flaky()), "unknown");
  registry.RegisterEntityRuntimeType(NewRecord("FLAKY", &host::Flaky::New), "");
  EXPECT_EQ(NameOf(host::Flaky()), "FLAKY");
}

void MemoryThatRunsOutInAFactoryIsRefusedAtOnce() {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  EXPECT_THROW(registry.RegisterEntityRuntimeType(NewRecord("STARVED", &host::Starved::New), ""),
               std::bad_alloc);
  EXPECT_EQ(registry.GetEntityRuntimeType("STARVED", "HOST"), nullptr);
  Register("COUNTED", &host::Counted::New);
  EXPECT_EQ(NameOf(host::Counted()), "COUNTED");
  EXPECT_EQ(NameOf(host::Plain()), "unknown");
  EXPECT_EQ(NameOf(host::Starved()), "unknown");
}

class HostRegistry : public testing::TestWithParam<HostCase> {};

TEST_P(HostRegistry, AnswersAtOnceAndRight) { RunWithin(GetParam().run); }

INSTANTIATE_TEST_SUITE_P(Items, HostRegistry,
                         testing::Values(HostCase{"ALookupAnswersWhileAConstructorIsHeld",
                                                  ALookupAnswersWhileAConstructorIsHeld},
                                         HostCase{"AConstructorTakesAMutexThatTheAskerHolds",
                                                  AConstructorTakesAMutexThatTheAskerHolds},
                                         HostCase{"OfTwoRecordsOfOneClassTheFirstToFinishHoldsIt",
                                                  OfTwoRecordsOfOneClassTheFirstToFinishHoldsIt},
                                         HostCase{"ConstructorsAskOnOtherThreads",
                                                  ConstructorsAskOnOtherThreads},
                                         HostCase{"AFactoryThatThrowsIsRefusedAtOnce",
                                                  AFactoryThatThrowsIsRefusedAtOnce},
                                         HostCase{"MemoryThatRunsOutInAFactoryIsRefusedAtOnce",
                                                  MemoryThatRunsOutInAFactoryIsRefusedAtOnce}),
                         NameOfCase);

struct RefusedCase {
  enum class Before { Nothing, ARival, TheRecord };  // What holds the names when the call begins.

  const char* name;
  QelEntityRuntimeType::Factory factory;
  Before before;
  const char* message;
};

void PrintTo(const RefusedCase& item, std::ostream* out) { *out << item.name; }

// A refused record is freed, once, and after the registry's lock is released, since its destructor
// takes the lock; the names stay with what holds them. A record handed over again once it is
// registered is refused too, and stays registered.
class RefusedRecord : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRecord, IsFreedOutsideTheLockUnlessRegistered) {
  using Before = RefusedCase::Before;
  const RefusedCase& item = GetParam();
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  const std::string name = std::string("REFUSED_") + item.name;
  std::atomic<int> destroyed = 0;
  auto* const record = new host::CountedRecord(name, item.factory, &destroyed);
  if (item.before == Before::ARival) Register(name, &host::MakesNothing);
  if (item.before == Before::TheRecord) registry.RegisterEntityRuntimeType(record, "");
  const QelEntityRuntimeType* holder = registry.GetEntityRuntimeType(name, "HOST");

  RunWithin([&] {
    EXPECT_THAT([&] { registry.RegisterEntityRuntimeType(record, ""); }, FailsWith(item.message));
  });
  const bool keepsTheRecord = item.before == Before::TheRecord;
  EXPECT_EQ(destroyed, keepsTheRecord ? 0 : 1);
  if (item.before != Before::Nothing) {
    EXPECT_EQ(registry.GetEntityRuntimeType(name, "HOST"), holder);
  }
  EXPECT_EQ(registry.GetEntityRuntimeType(name, "HOST") == record, keepsTheRecord);
  const std::vector<QelEntityRuntimeType*> records = registry.GetEntityRuntimeTypes();
  EXPECT_EQ(std::count(records.begin(), records.end(), record), keepsTheRecord ? 1 : 0);
}

using Before = RefusedCase::Before;
INSTANTIATE_TEST_SUITE_P(
    Items, RefusedRecord,
    testing::Values(
        RefusedCase{"NamesTaken", &host::Widget::New, Before::ARival, "is already registered"},
        RefusedCase{"NamesTakenWhileItsFactoryRuns", &host::Overtaken::New, Before::Nothing,
                    "is already registered"},
        RefusedCase{"FactoryThrows", &host::Failing::New, Before::Nothing, "failed at once"},
        RefusedCase{"RegisteredAlready", &host::MakesNothing, Before::TheRecord,
                    "'REFUSED_RegisteredAlready' of schema 'HOST' is already registered"},
        RefusedCase{"ClassTaken",
                    [] { return RecordOf("CARTESIAN_POINT")->CreateInstance().release(); },
                    Before::Nothing,
                    "cannot register the entity type 'REFUSED_ClassTaken' of schema 'HOST': its "
                    "factory makes the class STEP_KOVIX::CARTESIAN_POINT, which is the class of "
                    "the entity type 'CARTESIAN_POINT' of schema 'STEP_KOVIX'; a class stands for "
                    "one entity type"}),
    [](const testing::TestParamInfo<RefusedCase>& item) { return item.param.name; });

// Eight threads look up every record, by names and by class, while another registers 4,000 records,
// the first 1,024 each of a class of its own and the rest of none, which grows both tables. A
// lookup finds every record whose registration had finished when it began, and each record that it
// finds is whole; a record found by its names is found by its class too. A record that is not
// whole may still look whole on this processor: ThreadSanitizer finds that, so this test runs
// under `make tsan`.
TEST(RegistryThreads, LookUpWhileTheTablesGrow) {
  constexpr int kReaders = 8;
  constexpr int kRecords = 4000;
  const std::vector<std::string> kMembers = {"a", "b"};
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  std::vector<std::string> names;
  names.reserve(kRecords);
  for (int index = 0; index < kRecords; ++index)
    names.push_back("GROWING_" + std::to_string(index));
  // Record c, below kManyClasses, is of class c.
  std::vector<QelEntityPtr> instances;
  instances.reserve(host::kManyClasses);
  for (const QelEntityRuntimeType::Factory factory : host::kManyFactories) {
    instances.emplace_back(factory());
  }
  const auto isWhole = [&](const QelEntityRuntimeType& record, int index) {
    return record.GetQelClassName() == names[index] && record.GetSchemaName() == "HOST" &&
           record.GetTypeNumberOfEntity() == index && record.GetMemberNames() == kMembers;
  };
  std::atomic<int> finished = 0;
  std::atomic<bool> done = false;
  // A fault, for a lookup that began when `before` had finished: to miss one of those, or to find
  // a record that is not whole.
  const auto faultOf = [&](const QelEntityRuntimeType* record, int index, int before) {
    const bool isWrong = record == nullptr ? index < before : !isWhole(*record, index);
    return isWrong ? 1 : 0;
  };
  std::vector<int> faults(kReaders, 0);
  std::vector<int> rounds(kReaders, 0);

  RunWithin([&] {
    std::latch start(kReaders + 1);
    std::vector<JoinedThread> threads;
    threads.reserve(kReaders + 1);
    for (int reader = 0; reader < kReaders; ++reader) {
      threads.emplace_back([&, reader] {
        start.arrive_and_wait();
        int wrong = 0;
        for (bool last = false; !last; ++rounds[reader]) {
          last = done.load(std::memory_order_acquire);
          for (int index = 0; index < kRecords; ++index) {
            const int before = finished.load(std::memory_order_acquire);
            const QelEntityRuntimeType* record =
                registry.GetEntityRuntimeType(names[index], "HOST");
            wrong += faultOf(record, index, before);
            if (record != nullptr && index < host::kManyClasses) {  // Then it is found by class.
              wrong += faultOf(instances[index]->FindRuntimeType(), index, index + 1);
            }
          }
          for (int index = 0; index < host::kManyClasses; ++index) {
            const int before = finished.load(std::memory_order_acquire);
            wrong += faultOf(instances[index]->FindRuntimeType(), index, before);
          }
        }
        faults[reader] = wrong;
      });
    }
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int index = 0; index < kRecords; ++index) {
        registry.RegisterEntityRuntimeType(
            new QelEntityRuntimeType(
                names[index], "HOST",
                index < host::kManyClasses ? host::kManyFactories[index] : &host::MakesNothing, 0,
                0, 0, false, nullptr, nullptr, new std::vector<std::string>(kMembers), index),
            "");
        finished.store(index + 1, std::memory_order_release);
      }
      done.store(true, std::memory_order_release);
    });
  });
  for (int reader = 0; reader < kReaders; ++reader) {
    EXPECT_EQ(faults[reader], 0) << "reader " << reader << ", in " << rounds[reader] << " rounds";
  }
}

template <int... kIds>
void RegisterLateRecords(std::integer_sequence<int, kIds...> /*ids*/) {
  (Register("LATE_" + std::to_string(kIds), &host::Late<kIds>::New), ...);
}

// Every thread copies and queries the same instances at once, while another registers records.
TEST(RegistryThreads, CopyAndQueryAtOnce) {
  Register("GADGET", &host::Gadget::New);
  struct Sample {
    QelEntityPtr prototype;
    QelEntityPtr (*copy)(const QelEntity&);
    const char* name;
  };
  const auto make = [](const char* name, const char* schema) {
    return QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType(name, schema)->CreateInstance();
  };
  std::vector<Sample> samples;
  samples.push_back({make("CARTESIAN_POINT", "STEP_KOVIX"), CopyOf<STEP_KOVIX::CARTESIAN_POINT>,
                     "CARTESIAN_POINT"});
  samples.push_back({make("SI_UNIT", "STEP_KOVIX"), CopyOf<STEP_KOVIX::SI_UNIT>, "SI_UNIT"});
  samples.push_back({make("GADGET", "HOST"), CopyOf<host::Gadget>, "GADGET"});

  constexpr int kThreads = 16;
  constexpr int kRounds = 20;
  std::vector<std::string> expected;
  for (int round = 0; round < kRounds; ++round) {
    for (const Sample& sample : samples) expected.emplace_back(sample.name);
    expected.emplace_back("unknown");
  }
  std::vector<std::vector<std::string>> answers(kThreads);
  RunWithin([&] {
    std::latch start(kThreads + 1);
    std::vector<JoinedThread> threads;
    threads.reserve(kThreads + 1);
    for (std::vector<std::string>& answer : answers) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
          for (const Sample& sample : samples) {
            answer.push_back(NameOf(*sample.copy(*sample.prototype)));
          }
          answer.push_back(NameOf(host::Plain()));
        }
      });
    }
    threads.emplace_back([&] {
      start.arrive_and_wait();
      RegisterLateRecords(std::make_integer_sequence<int, 100>());
    });
  });
  for (const std::vector<std::string>& answer : answers) EXPECT_EQ(answer, expected);
}

}  // namespace
}  // namespace QEL_BASE
