// The registry, with the schema's records and a host's. Each test registers the records that it
// needs. Records stay for the life of the process, and several tests look at classes that none
// registered before, so the tests run once in a process.
#include <QelBase/internal/ClassLinkage.h>
#include <QelBase/internal/TypeKey.h>
#include <QelKOVIX/QelKOVIX.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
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

#include "ClassShapes.h"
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

// A class local to a static function inside extern "C", whose name GCC writes as that of a class
// local to an inline one there, but with its mark of internal linkage.
extern "C" {
static const std::type_info& LocalOfExternCStatic() {
  struct Local {
    int notEmpty;  // as in C, where an empty struct has no size
  };
  return typeid(Local);
}
}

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
      {"ZNK4host1CclEvE5Local", false},    // Local to a member operator
      {"6FunArgIXadL_Z4efunvEEE", false},  // FunArg<&efun>
      {"N4hostE5Local", true},             // Not read whole
      {"N4host", true},
      {"999Local", true},
      {"", true},
      // Local to a member operator whose name does not show it, and its parameters do; then to
      // operators that are no members. As GCC 12 and Clang 14 write them.
      {"ZN1PpLEiE5Local", false},                     // P::operator+=(int)
      {"ZN1PppEvE5Local", false},                     // P::operator++()
      {"ZN1PppEiE5Local", false},                     // P::operator++(int)
      {"ZN1PngEvE5Local", false},                     // P::operator-()
      {"ZN1PmiES_E5Local", false},                    // P::operator-(P)
      {"ZN1PlsERK1XE5Local", false},                  // P::operator<<(const X&)
      {"ZN2ns1CeqERKS0_E5Local", false},              // ns::C::operator==(const C&)
      {"ZN2ns1CdeEvE5Local", false},                  // ns::C::operator*()
      {"ZN2ns1CanEiE5Local", false},                  // ns::C::operator&(int)
      {"ZN1PpLIiEERS_T_E5Local", false},              // P::operator+=<int>(T)
      {"ZN1PlsIJiEEERS_DpT_E5Local", false},          // P::operator<< <int>(T...)
      {"ZN2nsngENS_1CEE5Local", true},                // ns::operator-(C)
      {"ZN2nsdeENS_1DEE5Local", true},                // ns::operator*(D)
      {"ZN2nsadENS_1DEE5Local", true},                // ns::operator&(D)
      {"ZN2nsmiENS_1CES0_E5Local", true},             // ns::operator-(C, C)
      {"ZN2nsppERNS_1CEE5Local", true},               // ns::operator++(C&)
      {"ZN2nsppERNS_1CEiE5Local", true},              // ns::operator++(C&, int)
      {"ZN2nseqENS_1CEiE5Local", true},               // ns::operator==(C, int)
      {"ZN2nsmlIJiEEENS_1CES1_DpT_E5Local", true},    // ns::operator*<int>(C, T...)
      {"ZN2nspsIJNS_1CES1_EEES1_DpT_E5Local", true},  // ns::operator+<C, C>(T...) (Clang)
      // Local to what GCC marks and Clang numbers, or to a coroutine, whose frame's name GCC
      // writes with a '.' inside an identifier and a suffix after the types of a function.
      {"*ZNK4hostUlvE_clEvE5Local", true},             // to a closure of a default argument (GCC)
      {"ZNK4host3$_0clEvE5Local", true},               // ... (Clang)
      {"*ZNK4host9RegistrarUlvE1_clEvE5Local", true},  // to one of a static inline member (GCC)
      {"ZNK4host9Registrar3$_2clEvE5Local", true},     // ... (Clang)
      {"ZN4host4CoroEPZNS_4CoroEvE21_ZN4host4CoroEv.Frame.actorE5Local", true},  // to Coro() (GCC)
      {"ZN4host4CoroEvE5Local", false},                                          // ... (Clang)
      // As GCC 12 and Clang 14 write them, GCC's with its mark of internal linkage. Where the two
      // write one name, it stands once.
      {"N4host5ByRefIL_ZNS_5limitEEEE", false},      // ByRef<limit>
      {"N4host5FieldIXadL_ZNS_3Arg1mEEEEE", false},  // Field<&Arg::m>
      {"N4host6HolderINS_7WithTagB2v2EEE", false},   // Holder<WithTag>
      {"N4host6HolderIrPVKiEE", false},              // Holder<const volatile int* __restrict>
      {"N4host6HolderIRA_iEE", false},               // Holder<int (&)[]>
      {"N4host6HolderIMNS_3ArgEKDoFivEEE", false},   // Holder<int (Arg::*)() const noexcept>
      {"N4host6HolderIA3_A4_iEE", false},            // Holder<int[3][4]>
      // Holder<std::map<std::string,std::vector<std::string>>>
      {"N4host6HolderISt3mapINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt6vectorIS7_"
       "SaIS7_EESt4lessIS7_ESaISt4pairIKS7_SA_EEEEE",
       false},
      // Holder<std::string>
      {"N4host6HolderINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEEE", false},
      {"N4host6HolderIFvvOEEE", false},                        // Holder<void() &&>
      {"N4host6HolderIDoFvvEEE", false},                       // Holder<void() noexcept>
      {"N4host6HolderIPDoFvvEEE", false},                      // Holder<void(*)() noexcept>
      {"N4host6HolderIFvzEEE", false},                         // Holder<void(...)>
      {"N4host7OfFloatILf3fc00000EEE", false},                 // OfFloat<1.5f> (GCC)
      {"N4host6OfNullILDnEEE", false},                         // OfNull<nullptr> (GCC)
      {"N4host10OfTemplateINS_6HolderEEE", false},             // OfTemplate<Holder>
      {"N4host7OfUnionIXtlNS_1UEdi1bLf3f800000EEEEE", false},  // OfUnion<U{.b=1}>
      {"N4host4PackIJEEE", false},                             // Pack<>
      {"N4host4PackIJicEEE", false},                           // Pack<int,char>
      {"N4host8Pay$RollE", false},                             // Pay$Roll
      {"N4host3PtrIXadixL_ZNS_3arrEELl1EEEE", false},          // Ptr<&arr[1]> (GCC)
      {"N4host3PtrIXadL_ZNS_3arrEEEEE", false},                // Ptr<arr>, of an array (GCC)
      {"N4host3PtrILPKi0EEE", false},                          // Ptr<nullptr>
      {"N4host5SizedIXtlNS_3DimELi2ELi3EEEEE", false},         // Sized<Dim{2,3}>
      {"N4host5SizedIXtlNS_3DimEEEEE", false},                 // Sized<Dim{}>
      {"N4host6TaggedIXtlNS_5FixedILm3EEEtlA3_cLc104ELc105EEEEEE", false},  // Tagged<"hi">
      {"N4host5ValueIXadL_ZNS_3Arg1fEvEEEE", false},                        // Value<&Arg::f>
      {"N4host5ValueIXadL_ZNKS_3Arg1gEvEEEE", false},                       // Value<&Arg::g>
      {"N4host5ValueIXadL_ZNS_3Arg1mEEEEE", false},                         // Value<&Arg::m>
      {"N4host5ValueIXadL_ZNS_8OnChangeEvEEEE", false},                     // Value<&OnChange>
      {"N4host5ValueILMNS_3ArgEi0EEE", false},              // Value<(int Arg::*)nullptr>
      {"N4host5ValueILin3EEE", false},                      // Value<-3>
      {"N4host5ValueILy18446744073709551615EEE", false},    // Value<18446744073709551615ull>
      {"N4host5ValueILb1EEE", false},                       // Value<true>
      {"N4host7WatchedIXadL_ZNS_8OnChangeEvEEEE", false},   // Watched<&OnChange>
      {"N4host7WithTagB2v2E", false},                       // WithTag
      {"N4host11WithUnnamedUt0_E", false},                  // WithUnnamed enum
      {"N4host11WithUnnamedUt_E", false},                   // WithUnnamed member
      {"ZN4host15ClosureOfInlineEvEUlvE_", false},          // closure of inline function
      {"N4host13closureItselfMUlvE_E", false},              // closure of inline variable
      {"N4host16nonInlineClosureMUlvE_E", false},           // closure of non-inline variable (GCC)
      {"N4host11varTemplateIiEUlvE_E", false},              // closure of variable template (GCC)
      {"ZN4host22GenericClosureOfInlineEvEUlT_E_", false},  // generic closure of inline function
      {"ZNK4host7closureMUlvE_clEvE5Local", false},         // local to closure of inline variable
      {"ZNK4host9RegistrarclEvE5Local", false},             // local to const member operator()
      // local to constructor of class template (GCC)
      {"ZN4host12TemplateCtorIiEC4EvE5Local", false},
      {"ZN4host20LocalOfDeducedReturnEvE5Local", false},  // local to function of deduced return
      // local to function of many params
      {"ZN4host13LocalOfParamsENSt7__cxx1112basic_stringIcSt11char_"
       "traitsIcESaIcEEERKSt6vectorIiSaIiEEPDoFvvEMNS_3ArgEiMSD_KDoFivEE5Local",
       false},
      {"ZN4host13LocalOfVectorEDv4_iCdE5Local", false},        // local to function of vector types
      {"ZN4host13LocalOfVendorEnoDuDsDiwDnegE5Local", false},  // local to function of vendor types
      // local to function template
      {"ZN4host23LocalOfFunctionTemplateINS_6HolderINS_3DimEEEEERKSt9type_infovE5Local", false},
      // local to function template of a pack
      {"ZN4host11LocalOfPackIJicEEERKSt9type_infoDpT_E5Local", false},
      // local to function template of decltype param
      {"ZN4host15LocalOfDecltypeIiEERKSt9type_infoT_PDTplfL0p_Li1EEE5Local", false},
      // local to function template of dependent names
      {"ZN4host20LocalOfDependentNameINS_7HasTypeEEERKSt9type_infoPNT_4typeEPDtsrS5_5valueEE5Local",
       false},
      // local to function template of sizeof
      {"ZN4host13LocalOfSizeofIiEERKSt9type_infoPAstT__cE5Local", false},
      {"ZN4host8InInlineEvE5Local", false},           // local to inline
      {"ZN4host9RegistrarC4EvE5Local", false},        // local to inline constructor (GCC)
      {"ZN4host9RegistrarC4IiEET_E5Local", false},    // local to inline constructor template (GCC)
      {"ZN4host14InInlineBlocksEvE5Local_0", false},  // local to inline, second block
      // local to lambda of inline function
      {"ZZN4host16InLambdaOfInlineEvENKUlvE_clEvE5Local", false},
      {"ZN4host9Registrar6StaticEvE5Local", false},  // local to member function
      {"ZN4host5OuterIiE4MakeEvE5Local", false},     // local to member of class template
      {"ZN4host9RegistrarclEvE5Local", false},       // local to member operator()
      {"ZN4host9Pay$MakerEvE6Local$", false},        // local with $
      {"St17integral_constantIiLi3EE", false},       // std::integral_constant<int,3>
      {"St5tupleIJiN4host4PackIJEEEEE", false},      // std::tuple<int,Pack<>>
      // templated closure of inline function (GCC)
      {"ZN4host24TemplatedClosureOfInlineEvEUlT_E_", false},
      {"ZN4host15UnnamedInInlineEvEUt_", false},      // unnamed class local to inline
      {"N4host6OfNullILDn0EEE", false},               // OfNull<nullptr> (Clang)
      {"N4host3PtrIXadsoKiL_ZNS_3arrEEEEEE", false},  // Ptr<arr>, of an array (Clang)
      // Holder<decltype([] {})> of an alias template (Clang)
      {"N4host6HolderIZ4mainEUlvE_EE", false},
      {"N4host11varTemplateIiEMUlvE_E", false},  // closure of variable template (Clang)
      // local to constructor of class template (Clang)
      {"ZN4host12TemplateCtorIiEC1EvE5Local", false},
      {"ZN4host9RegistrarC1EvE5Local", false},      // local to inline constructor (Clang)
      {"ZN4host9RegistrarC1IiEET_E5Local", false},  // local to inline constructor template (Clang)
      {"Z15GlobalNonInlinevE5Local", false},        // local to non-inline function (Clang)
      // templated closure of inline function (Clang)
      {"ZN4host24TemplatedClosureOfInlineEvEUlTyT_E_", false},
      {"6GlobalI11GlobalClassE", false},            // Global<GlobalClass>
      {"N4host6OfAxisILNS_4AxisE1EEE", false},      // OfAxis<Axis::Y>
      {"N4host5ValueILP11GlobalClass0EEE", false},  // Value<GlobalClass*(nullptr)>
      {"ZN4host6TaggedEvE5Local", false},           // local to abi-tagged function (GCC)
      {"ZNK4host9RegistrarcviEvE5Local", false},    // local to conversion operator
      // local to destructor of class template (GCC)
      {"ZN4host12TemplateDtorIiED4EvE5Local", false},
      // local to function template of alignof
      {"ZN4host7AlignofIiEERKSt9type_infoPAatT__cE5Local", false},
      // local to function template of arrow
      {"ZN4host5ArrowINS_1MEEERKSt9type_infoPT_PDtptfL0p_1mEE5Local", false},
      // local to function template of braces
      {"ZN4host5BraceINS_1MEEERKSt9type_infoPDTtlT_Li1EEEE5Local", false},
      // local to function template of call
      {"ZN4host4CallINS_1MEEERKSt9type_infoPDTclsrT_1fLi1ELi2EEEE5Local", false},
      // local to function template of cast
      {"ZN4host4CastIiEERKSt9type_infoPDTsclcvT__EEE5Local", false},
      // local to function template of computed noexcept
      {"ZN4host8NoexceptIiEERKSt9type_infoPDOgtstT_Li2EEFvvEE5Local", false},
      // local to function template of condition
      {"ZN4host4CondIiEERKSt9type_infoPAquLb1EstT_Li2E_cE5Local", false},
      // local to function template of fold
      {"ZN4host5FoldsIJiiEEERKSt9type_infoPAfrplstT__cE5Local", false},
      // local to function template of literal
      {"ZN4host3LitIiEERKSt9type_infoPAplstT_Lj3E_cE5Local", false},
      // local to function template of logic
      {"ZN4host3NotIiEERKSt9type_infoPAplplplplntstT_coLi0EeqstS4_Li4EnestS4_Li2EaaltstS4_"
       "Li9EgestS4_Li1E_cE5Local",
       false},
      // local to function template of member
      {"ZN4host6MemberINS_1MEEERKSt9type_infoPDtdtcvT__E1mEE5Local", false},
      // local to function template of member pointer
      {"ZN4host4PtrmINS_1MEEERKSt9type_infoPDTadsrT_1mEE5Local", false},
      // local to function template of new
      {"ZN4host3NewIiEERKSt9type_infoPDTnw_T_piLi1EEEE5Local", false},
      // local to function template of operators
      {"ZN4host3OpsIiEERKSt9type_infoPAorrslsrmdvmlngstT_Li2ELi1ELi7ELi1ELi1EeoanLi1ELi1ELi0E_"
       "cE5Local",
       false},
      // local to function template of pack size
      {"ZN4host8PackSizeIJiiEEERKSt9type_infoPAsZT__cE5Local", false},
      // local to function template of parameter
      {"ZN4host9ThisParamINS_1MEEERKSt9type_infoT_PDtdtfL0p_1mEE5Local", false},
      // local to function template of sizeof expression
      {"ZN4host10SizeofexprIiEERKSt9type_infoPAszplcvT__ELi1E_cE5Local", false},
      // local to function template of template template
      {"ZN4host16TemplateTemplateINS_6HolderEEERKSt9type_infoPT_IiEE5Local", false},
      {"ZN4host9RegistrarD4EvE5Local", false},  // local to inline destructor (GCC)
      // local to lambda of member initializer
      {"ZNK4host9Registrar6memberMUlvE_clEvE5Local", false},
      {"ZZN4host12LocalOfLocalEvEN5Local1FEvE4Deep", false},  // local to member of local class
      {"ZN4host9RegistrarnwEmE5Local", false},                // local to member operator new
      {"ZN4host9RegistrarixEiE5Local", false},                // local to member operator[]
      {"ZN4host9RegistraraSERKS0_E5Local", false},            // local to operator=
      {"ZN4host11NestedLocalEvEN5Local5InnerE", false},       // nested in local class
      {"ZN4host6TaggedB5cxx11EvE5Local", false},  // local to abi-tagged function (Clang)
      // local to destructor of class template (Clang)
      {"ZN4host12TemplateDtorIiED1EvE5Local", false},
      {"ZN4host6VendorEDB32_PU3AS1iE5Local", false},  // local to function of vendor types (Clang)
      // local to function template of noexcept (Clang)
      {"ZN4host4NoexIiEERKSt9type_infoPAnxcvT__E_cE5Local", false},
      // local to function template of typeid (Clang)
      {"ZN4host6TypeidIiEERKSt9type_infoDTadtiT_EE5Local", false},
      {"ZN4host9RegistrarD1EvE5Local", false},           // local to inline destructor (Clang)
      {"N4host3$_0E", true},                             // A class named $_0, as Clang numbers one
      {"*N4host5ByRefIL_ZNS_L11staticLimitEEEE", true},  // ByRef<staticLimit> (GCC)
      // Holder<Anon>, Anon in an anonymous namespace (GCC)
      {"*N4host6HolderINS_12_GLOBAL__N_14AnonEEE", true},
      {"*N4host3PtrIXadixL_ZNS_L9staticArrEELl1EEEE", true},          // Ptr<&staticArr[1]> (GCC)
      {"*N4host5ValueIXtlNS_12_GLOBAL__N_17AnonDimELi1EEEEE", true},  // Value<AnonDim{1}> (GCC)
      {"*N4host7WatchedIXadL_ZNS_L14StaticFunctionEvEEEE", true},  // Watched<&StaticFunction> (GCC)
      {"*N4host6HolderINS_UlvE2_EEE", true},  // Holder<decltype([] {})> of an alias template (GCC)
      {"*N4host12_GLOBAL__N_14AnonE", true},  // anonymous namespace (GCC)
      {"*N4hostUlvE_E", true},                // closure in default argument (GCC)
      {"*N4hostL12constClosureMUlvE_E", true},       // closure of const variable (GCC)
      {"*ZN4hostL15ClosureOfStaticEvEUlvE_", true},  // closure of static (GCC)
      {"*N4hostL13staticClosureMUlvE_E", true},      // closure of static variable (GCC)
      {"*ZN4host12_GLOBAL__N_114InAnonFunctionEvE5Local", true},  // local to anon function (GCC)
      {"*ZN4host12_GLOBAL__N_112InAnonInlineEvE5Local", true},    // local to anon inline (GCC)
      // local to closure of static variable (GCC)
      {"*ZNK4hostL18staticClosureLocalMUlvE_clEvE5Local", true},
      // local to WithAnonParam(Anon) (GCC)
      {"*ZN4hostL13WithAnonParamENS_12_GLOBAL__N_14AnonEE5Local", true},
      {"ZN4hostli2_wEyE5Local", true},                // local to inline literal operator
      {"ZN4hostmlENS_11InlineMakerEiE5Local", true},  // local to inline operator*
      // local to inline operator+ template
      {"ZN4hostplIiEERKSt9type_infoNS_11InlineMakerET_E5Local", true},
      // local to lambda of static (GCC)
      {"*ZZN4hostL16InLambdaOfStaticEvENKUlvE_clEvE5Local", true},
      {"*Z15GlobalNonInlinevE5Local", true},    // local to non-inline function (GCC)
      {"*ZN4hostL8InStaticEvE5Local", true},    // local to static (GCC)
      {"*Z13ExternCStaticE5Local", true},       // local to a static extern "C" function (GCC)
      {"Z13ExternCInlineE5Local", false},       // local to an inline extern "C" function
      {"*ZN4hostli2_sEyE5Local", true},         // local to static literal operator (GCC)
      {"*ZN4hostmlENS_5MakerEiE5Local", true},  // local to static operator* (GCC)
      // local to static operator- template (GCC)
      {"*ZN4hostmiIiEERKSt9type_infoNS_5MakerET_E5Local", true},
      // local to static template (GCC)
      {"*ZN4hostL16InStaticTemplateIiEERKSt9type_infovE5Local", true},
      {"*N4host6HolderINS_UlvE0_EEE", true},            // Holder<decltype([] {})> (GCC)
      {"*N4host9._anon_97E", true},                     // unnamed class of a variable (GCC)
      {"N4host5ByRefIL_ZNS_L11staticLimitEEEE", true},  // ByRef<staticLimit> (Clang)
      // Holder<Anon>, Anon in an anonymous namespace (Clang)
      {"N4host6HolderINS_12_GLOBAL__N_14AnonEEE", true},
      {"N4host5ValueIXtlNS_12_GLOBAL__N_17AnonDimELi1EEEEE", true},  // Value<AnonDim{1}> (Clang)
      // Watched<&StaticFunction> (Clang)
      {"N4host7WatchedIXadL_ZNS_L14StaticFunctionEvEEEE", true},
      {"N4host12_GLOBAL__N_14AnonE", true},        // anonymous namespace (Clang)
      {"N4host3$_3E", true},                       // closure of const variable (Clang)
      {"N4host3$_2E", true},                       // closure of non-inline variable (Clang)
      {"ZN4hostL15ClosureOfStaticEvE3$_9", true},  // closure of static (Clang)
      {"N4host3$_1E", true},                       // closure of static variable (Clang)
      {"ZN4host12_GLOBAL__N_114InAnonFunctionEvE5Local", true},  // local to anon function (Clang)
      {"ZN4host12_GLOBAL__N_112InAnonInlineEvE5Local", true},    // local to anon inline (Clang)
      {"ZNK4host3$_4clEvE5Local", true},  // local to closure of static variable (Clang)
      // local to WithAnonParam(Anon) (Clang)
      {"ZN4hostL13WithAnonParamENS_12_GLOBAL__N_14AnonEE5Local", true},
      // local to lambda of static (Clang)
      {"ZZN4hostL16InLambdaOfStaticEvENK3$_8clEvE5Local", true},
      {"ZN4hostL8InStaticEvE5Local", true},    // local to static (Clang)
      {"ZL13ExternCStaticvE5Local", true},     // local to a static extern "C" function (Clang)
      {"ZN4hostli2_sEyE5Local", true},         // local to static literal operator (Clang)
      {"ZN4hostmlENS_5MakerEiE5Local", true},  // local to static operator* (Clang)
      // local to static operator- template (Clang)
      {"ZN4hostmiIiEERKSt9type_infoNS_5MakerET_E5Local", true},
      // local to static template (Clang)
      {"ZN4hostL16InStaticTemplateIiEERKSt9type_infovE5Local", true},
      {"N4host6HolderINS_3$_7EEE", true},     // Holder<decltype([] {})> (Clang)
      {"N4host3$_5E", true},                  // unnamed class of a variable (Clang)
      {"*N4host9RegistrarUlvE_E", true},      // decltype([] {}) of a member (GCC)
      {"ZN4hostawENS_5MakerEE5Local", true},  // local to inline co_await
      {"N4host9Registrar3$_0E", true},        // decltype([] {}) of a member (Clang)
  };
  for (const Case& row : cases) {
    EXPECT_EQ(MayHaveInternalLinkage(row.name), row.mayHaveInternalLinkage) << row.name;
  }
  // As the compiler at hand writes them.
  for (const std::type_info* type :
       {&typeid(host::Holder<host::Zeiss::Part>), &typeid(host::Holder<host::Zeta>),
        &host::Zeiss::Make(), &host::Zoom(), &typeid(host::MODEL::Bracket)}) {
    EXPECT_FALSE(MayHaveInternalLinkage(*type)) << WrittenName(*type);
  }
  for (const std::type_info* type :
       {&typeid(host::Local), &typeid(host::Holder<host::Local>), &LocalOfExternCStatic()}) {
    EXPECT_TRUE(MayHaveInternalLinkage(*type)) << WrittenName(*type);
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

// Each shape of a host's class, made here, in a library that hides its symbols, and in a plug-in
// opened on its own, each with objects of type information of its own: a class of external linkage
// answers its record from each; one of internal linkage, which is another class in each, answers
// none; and so does one whose name cannot tell, which is known by its object. GCC marks the names
// of internal linkage itself, and it marks those and no others.
TEST(Registry, KnowsEachShapeOfClassInEveryLibraryByItsLinkage) {
  using host::shapes::kShapes;
  using host::shapes::Linkage;
  void* const plugin = dlopen(SHAPES_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): as dlsym answers.
  auto* const makeShapeOfPlugin =
      reinterpret_cast<QelEntity* (*)(std::size_t)>(dlsym(plugin, "MakeShapeOfPlugin"));
  ASSERT_NE(makeShapeOfPlugin, nullptr) << dlerror();
  for (std::size_t index = 0; index < std::size(kShapes); ++index) {
    const host::shapes::Shape& shape = kShapes[index];
    const std::string name = "SHAPE_" + std::to_string(index);
    Register(name, shape.make);
    const QelEntityPtr ours(shape.make());
    const QelEntity& entity = *ours;
    const std::type_info& type = typeid(entity);
    SCOPED_TRACE(std::string(shape.name) + ", " + WrittenName(type));
    EXPECT_EQ(MayHaveInternalLinkage(type), shape.linkage != Linkage::kExternal);
#if defined(__GNUC__) && !defined(__clang__)
    EXPECT_EQ(*WrittenName(type) == '*', shape.linkage == Linkage::kInternal);
#endif
    EXPECT_EQ(NameOf(entity), name);
    const std::array<QelEntityPtr, 2> theirs = {host::MakeShapeOfOtherLibrary(index),
                                                QelEntityPtr(makeShapeOfPlugin(index))};
    for (const QelEntityPtr& other : theirs) {
      const QelEntity& made = *other;
      ASSERT_NE(&typeid(made), &type) << "the library shares the object";
      EXPECT_EQ(NameOf(made), shape.linkage == Linkage::kExternal ? name : "unknown");
    }
  }
}

// A name nested deeper than the reader reads is taken as one of internal linkage, however deep;
// one a little less deep is read.
TEST(Registry, ReadsANameOfClassToABoundedDepth) {
  const auto nested = [](int levels, std::string_view open, std::string_view close) {
    std::string name;
    for (int level = 0; level < levels; ++level) name += open;
    name += 'i';
    for (int level = 0; level < levels; ++level) name += close;
    return name;
  };
  EXPECT_FALSE(MayHaveInternalLinkage(nested(80, "6HolderI", "E")));
  EXPECT_TRUE(MayHaveInternalLinkage(nested(90, "6HolderI", "E")));
  // At the depths that the README gives, as GCC 12 and Clang 14 write the names:
  // host::Holder<host::Holder<...<int>...>>, host::Packed<host::Packed<...<int>...>> of a variadic
  // template, and host::Holder<int**...*>.
  const auto holders = [&](int levels) {
    return "N4host6HolderI" + nested(levels - 1, "NS0_I", "EE") + "EE";
  };
  const auto packs = [&](int levels) {
    return "N4host6PackedIJ" + nested(levels - 1, "NS0_IJ", "EEE") + "EEE";
  };
  const auto pointers = [&](int stars) { return "N4host6HolderI" + nested(stars, "P", "") + "EE"; };
  ASSERT_EQ(holders(2), "N4host6HolderINS0_IiEEEE");
  ASSERT_EQ(packs(2), "N4host6PackedIJNS0_IJiEEEEEE");
  ASSERT_EQ(pointers(2), "N4host6HolderIPPiEE");
  const std::vector<std::pair<std::string, bool>> limits = {
      {holders(85), false}, {holders(86), true},    {packs(63), false},
      {packs(64), true},    {pointers(252), false}, {pointers(253), true},
  };
  for (const auto& [name, mayHaveInternalLinkage] : limits) {
    EXPECT_EQ(MayHaveInternalLinkage(name), mayHaveInternalLinkage) << name.size();
  }
  for (const std::string& hostile :
       {nested(1'000'000, "6HolderI", "E"), nested(1'000'000, "P", ""),
        nested(1'000'000, "Xpl", "Li1EE"), std::string(1'000'000, 'Z'),
        nested(1'000'000, "UlTp", ""), "6HolderI" + nested(1'000'000, "J", "E") + "E"}) {
    EXPECT_TRUE(MayHaveInternalLinkage(hostile));
  }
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
