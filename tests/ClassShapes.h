#pragma once

#include <QelBase/QelBase.h>

#include <array>
#include <cstddef>
#include <new>
#include <string>

// A host's classes of the shapes whose mangled names hold what a reader of them must know: values,
// entities and expressions as template arguments, noexcept, local classes of constructors,
// destructors, operators and lambdas, closures, unnamed classes, tags and vendors' types. The
// registry's test, a library of its own that hides its symbols, and a plug-in opened on its own
// each make them with objects of type information of their own. Those of internal linkage are
// classes of each file that includes this header.
namespace host::shapes {

using QEL_BASE::QelEntity;

// Whether the class may be found by its name from every library: where it has external linkage;
// not where it has internal linkage, so that each file has a class of its own of that name; nor
// where the name cannot tell which it has, as of a class local to an operator that is no member.
enum class Linkage { kExternal, kInternal, kUntold };

struct Shape {
  const char* name;
  QelEntity* (*make)();
  Linkage linkage;
};

template <class T>
struct Holding : virtual QelEntity {};
template <auto kValue>
struct Valued : virtual QelEntity {};
template <class... T>
struct Packed : virtual QelEntity {};

inline void OnChange() {}
template <void (*kHandler)()>
struct Watched : virtual QelEntity {};
inline constexpr int kLimit = 3;
template <const int& kBound>
struct Bounded : virtual QelEntity {};
struct Arg {
  int m;
  int Get() const noexcept { return m; }
};
struct Dim {
  int width;
  int height;
};
template <std::size_t kSize>
struct FixedString {
  // NOLINTNEXTLINE(modernize-avoid-c-arrays): the type of a string literal.
  constexpr FixedString(const char (&text)[kSize]) {
    for (std::size_t at = 0; at < kSize; ++at) characters[at] = text[at];
  }
  char characters[kSize]{};  // NOLINT(modernize-avoid-c-arrays): a string literal's copy.
};
template <FixedString kName>
struct Named : virtual QelEntity {};
enum class Axis { kX, kY };
struct [[gnu::abi_tag("v2")]] TaggedClass : virtual QelEntity{};
struct WithUnnamed {
  struct {
    int a;
  } member;
};
__extension__ using Wide = __int128;
__extension__ using Complex = _Complex double;
using Vector = int __attribute__((vector_size(16)));

template <class Entity>
QelEntity* New() {
  return new Entity;
}

// Of a constructor, a destructor and member operators, each of which makes a local class.
struct Registrar {
  Registrar() {
    struct Local : virtual QelEntity {};
    made = new Local;
  }
  explicit Registrar(QelEntity** out) : out_(out) {}
  Registrar(const Registrar&) = delete;
  Registrar& operator=(const Registrar&) = delete;
  ~Registrar() {
    struct Local : virtual QelEntity {};
    if (out_ != nullptr) *out_ = new (std::nothrow) Local;
  }
  QelEntity* operator()() const {
    struct Local : virtual QelEntity {};
    return new Local;
  }
  // Members that their parameters show to be, which their names do not.
  Registrar& operator+=(int /*unused*/) {
    struct Local : virtual QelEntity {};
    made = new Local;
    return *this;
  }
  Registrar& operator<<(const Arg& /*unused*/) {
    struct Local : virtual QelEntity {};
    made = new Local;
    return *this;
  }
  QelEntity* made = nullptr;

 private:
  QelEntity** out_ = nullptr;
};
inline QelEntity* InConstructor() { return Registrar().made; }
inline QelEntity* InDestructor() {
  QelEntity* made = nullptr;
  { const Registrar registrar(&made); }
  return made;
}
inline QelEntity* InMemberOperator() { return Registrar(nullptr)(); }
inline QelEntity* InCompoundAssignment() {
  Registrar registrar(nullptr);
  return (registrar += 0).made;
}
inline QelEntity* InShift() {
  Registrar registrar(nullptr);
  return (registrar << Arg{}).made;
}

inline QelEntity* InInline() {
  struct Local : virtual QelEntity {};
  return new Local;
}
inline QelEntity* InLambda() {
  return [] {
    struct Local : virtual QelEntity {};
    return static_cast<QelEntity*>(new Local);
  }();
}
inline auto closure = [] {};
inline auto genericClosure = [](auto /*unused*/) {};
template <class T>
QelEntity* OfDecltype(T value, decltype(value + 1)* /*unused*/ = nullptr) {
  struct Local : virtual QelEntity {};
  return new Local;
}
template <class T>
// NOLINTNEXTLINE(modernize-avoid-c-arrays): an array whose size is an expression.
QelEntity* OfSizeof(char (* /*unused*/)[sizeof(T) + 1] = nullptr) {
  struct Local : virtual QelEntity {};
  return new Local;
}
inline QelEntity* OfVendorTypes(Wide /*unused*/, Complex /*unused*/, Vector /*unused*/,
                                char8_t /*unused*/, void (* /*unused*/)() noexcept) {
  struct Local : virtual QelEntity {};
  return new Local;
}

struct Maker {};
inline QelEntity* operator*(Maker /*maker*/, int /*unused*/) {
  struct Local : virtual QelEntity {};
  return new Local;
}
inline QelEntity* InInlineOperator() { return Maker() * 0; }

namespace {
struct Anon : virtual QelEntity {};
struct Hidden {};
inline QelEntity* InAnonFunction() {
  struct Local : virtual QelEntity {};
  return new Local;
}
}  // namespace
[[maybe_unused]] static void StaticHandler() {}
[[maybe_unused]] static QelEntity* InStatic() {
  struct Local : virtual QelEntity {};
  return new Local;
}
[[maybe_unused]] static auto staticClosure = [] {};
[[maybe_unused]] static struct { int a; } unnamedVariable;
struct StaticMaker {};
[[maybe_unused]] static QelEntity* operator*(StaticMaker /*maker*/, int /*unused*/) {
  struct Local : virtual QelEntity {};
  return new Local;
}
template <class T>
[[maybe_unused]] static QelEntity* operator-(StaticMaker /*maker*/, T /*unused*/) {
  struct Local : virtual QelEntity {};
  return new Local;
}

// Each file's own table: of those of internal linkage, its own classes.
[[maybe_unused]] static const auto kShapes = std::to_array<Shape>({
    {"Watched<&OnChange>", &New<Watched<&OnChange>>, Linkage::kExternal},
    {"Bounded<kLimit>", &New<Bounded<kLimit>>, Linkage::kExternal},
    {"Valued<&Arg::m>", &New<Valued<&Arg::m>>, Linkage::kExternal},
    {"Valued<&Arg::Get>", &New<Valued<&Arg::Get>>, Linkage::kExternal},
    {"Valued<Dim{2, 3}>", &New<Valued<Dim{2, 3}>>, Linkage::kExternal},
    {"Named<\"name\">", &New<Named<"name">>, Linkage::kExternal},
    {"Valued<Axis::kY>", &New<Valued<Axis::kY>>, Linkage::kExternal},
    {"Valued<-3>", &New<Valued<-3>>, Linkage::kExternal},
    {"Valued<nullptr>", &New<Valued<nullptr>>, Linkage::kExternal},
    {"Holding<void (*)() noexcept>", &New<Holding<void (*)() noexcept>>, Linkage::kExternal},
    {"Holding<int (Arg::*)() const noexcept>", &New<Holding<int (Arg::*)() const noexcept>>,
     Linkage::kExternal},
    {"Holding<std::string>", &New<Holding<std::string>>, Linkage::kExternal},
    {"TaggedClass", &New<TaggedClass>, Linkage::kExternal},
    {"Packed<int, char>", &New<Packed<int, char>>, Linkage::kExternal},
    {"Packed<>", &New<Packed<>>, Linkage::kExternal},
    {"Holding<closure>", &New<Holding<decltype(closure)>>, Linkage::kExternal},
    {"Holding<genericClosure>", &New<Holding<decltype(genericClosure)>>, Linkage::kExternal},
    {"Holding<unnamed member>", &New<Holding<decltype(WithUnnamed::member)>>, Linkage::kExternal},
    {"local to a constructor", &InConstructor, Linkage::kExternal},
    {"local to a destructor", &InDestructor, Linkage::kExternal},
    {"local to a member operator", &InMemberOperator, Linkage::kExternal},
    {"local to a member operator+=(int)", &InCompoundAssignment, Linkage::kExternal},
    {"local to a member operator<<(const Arg&)", &InShift, Linkage::kExternal},
    {"local to an inline function", &InInline, Linkage::kExternal},
    {"local to a lambda", &InLambda, Linkage::kExternal},
    {"local to a function template of decltype", [] { return OfDecltype(1); }, Linkage::kExternal},
    {"local to a function template of sizeof", [] { return OfSizeof<Dim>(); }, Linkage::kExternal},
    {"local to a function of vendors' types",
     [] { return OfVendorTypes(0, 0, Vector{}, 0, nullptr); }, Linkage::kExternal},
    {"local to an inline operator", &InInlineOperator, Linkage::kUntold},
    {"Anon", &New<Anon>, Linkage::kInternal},
    {"Holding<Hidden>", &New<Holding<Hidden>>, Linkage::kInternal},
    {"local to a function of an anonymous namespace", &InAnonFunction, Linkage::kInternal},
    {"local to a static function", &InStatic, Linkage::kInternal},
    {"Watched<&StaticHandler>", &New<Watched<&StaticHandler>>, Linkage::kInternal},
    {"Holding<staticClosure>", &New<Holding<decltype(staticClosure)>>, Linkage::kInternal},
    {"Holding<unnamed variable>", &New<Holding<decltype(unnamedVariable)>>, Linkage::kInternal},
    {"local to a static operator", [] { return StaticMaker() * 0; }, Linkage::kInternal},
    {"local to a static operator template", [] { return StaticMaker() - 0; }, Linkage::kInternal},
});

}  // namespace host::shapes

/// An instance of each shape, made in that library, or in the plug-in.
namespace host {
[[gnu::visibility("default")]] QEL_BASE::QelEntityPtr MakeShapeOfOtherLibrary(std::size_t index);
}  // namespace host
extern "C" [[gnu::visibility("default")]] QEL_BASE::QelEntity* MakeShapeOfPlugin(std::size_t index);
