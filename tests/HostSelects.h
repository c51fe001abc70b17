#pragma once

// Select and enumeration classes of a host's own, for the tests of selects, enumerations and
// nesting.
#include <QelBase/QelBase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace QEL_BASE {

/// How a host's select class names itself in its record: as its own, or, against the advice of the
/// header, as one of ours.
enum class Claim { Own, Ours };

/// How its copier copies: directly, through a temporary on the stack, after a probe copy on the
/// heap that it drops, or from a select that it builds itself.
enum class Copier { Direct, ThroughATemporary, AfterAProbe, FromItsOwnSelect };

/// A host's select class with an aggregate of its own, whose copier counts its calls.
template <Copier kCopier, Claim kClaim = Claim::Own>
class HostSelect : public QelSelect {
 public:
  HostSelect() : QelSelect(&kClass) {}
  HostSelect(const HostSelect& other) : HostSelect() { *this = other; }
  HostSelect& operator=(const HostSelect& other) = default;
  ~HostSelect() override = default;

  QelAggregation tags;
  static inline long calls = 0;

 private:
  static std::unique_ptr<QelAttribute> Copy(const QelAttribute& source) {
    ++calls;
    const auto& host = static_cast<const HostSelect&>(source);
    if constexpr (kCopier == Copier::ThroughATemporary) {
      const HostSelect temporary(host);
      return std::make_unique<HostSelect>(temporary);
    } else if constexpr (kCopier == Copier::AfterAProbe) {
      { const auto probe = std::make_unique<HostSelect>(host); }
      return std::make_unique<HostSelect>(host);
    } else if constexpr (kCopier == Copier::FromItsOwnSelect) {
      QelSelect own;
      for (QelAttribute* element : *const_cast<HostSelect&>(host).GetQelAggregation()) {
        own.AddValue(new QelLink(element->GetQelLink()));
      }
      auto copy = std::make_unique<HostSelect>();
      static_cast<QelSelect&>(*copy) = own;
      copy->tags = host.tags;
      return copy;
    } else {
      return std::make_unique<HostSelect>(host);
    }
  }

  static const QelSelectClass kClass;
};

template <Copier kCopier, Claim kClaim>
const QelSelectClass HostSelect<kCopier, kClaim>::kClass{
    &Copy, {}, kClaim == Claim::Ours ? &typeid(HostSelect) : nullptr};

/// A host's select or enumeration class that names its copier and leaves its copies to the base's
/// copy constructor, as a class without a copy constructor of its own does. Its copier counts its
/// calls, and copies a text that only its class holds, so that it reads what is not there where it
/// is called on a holder of another class. `Base` is `QelSelect` or `QelEnumeration`, or another
/// of these, in whose place it names its own copier.
template <class Base>
class NamingItsCopier : public Base {
  static constexpr bool kIsSelect = std::is_base_of_v<QelSelect, Base>;
  using Naming = std::conditional_t<kIsSelect, const QelSelectClass*, QelCopier>;

 public:
  NamingItsCopier() : Base(Name()) {}

  /// Gives the holder a value, `TINT((#1))` or `.RED.`, and marks it.
  void Fill() {
    if constexpr (kIsSelect) {
      this->AddQelSelectTypeName("TINT");
      this->AddValue(new QelLink(1));
    } else {
      static const QelEnumeration::LiteralMap kLiterals = {{"RED", 0}};
      this->QelEnumeration::SetQelEnumeration("RED", &kLiterals);
    }
    mark = "marked";
  }

  std::string mark;
  static inline std::atomic<long> copies = 0;  // Of all threads.

 protected:
  explicit NamingItsCopier(Naming naming) : Base(naming) {}

 private:
  static std::unique_ptr<QelAttribute> Copy(const QelAttribute& source) {
    ++copies;
    return CopyAs<NamingItsCopier>(source);
  }
  static Naming Name() {
    if constexpr (kIsSelect) {
      return &kClass;
    } else {
      return &Copy;
    }
  }

  static constexpr QelSelectClass kClass{&Copy, {}};
};

/// A host's class derived from one that names its copier, which names none.
template <class Holder>
class NamingNoCopier : public Holder {};

/// A copy of a select or an enumeration by the function that its class names.
inline std::unique_ptr<QelAttribute> CloneOf(const QelAttribute& holder) {
  if (const auto* select = dynamic_cast<const QelSelect*>(&holder)) return select->Clone();
  return dynamic_cast<const QelEnumeration&>(holder).Clone();
}

/// Takes the last element out of `list`.
inline std::unique_ptr<QelAttribute> TakeLast(QelAggregation& list) {
  std::unique_ptr<QelAttribute> last(list.GetQelElements()->back());
  list.GetQelElements()->pop_back();
  return last;
}

/// Every way of copying a filled holder of a host's class `Inner` that names its copier gives one
/// of that class, copied by that copier, however often it is copied; so does a copy of a class
/// derived from it that names none.
template <class Inner>
void ExpectEveryCopyOfItsClass() {
  using Ways = std::vector<std::pair<const char*, std::function<std::unique_ptr<QelAttribute>()>>>;
  Inner source;
  source.Fill();
  NamingNoCopier<Inner> derived;
  derived.Fill();
  const std::string text = source.ToString();
  const Ways ways = {
      {"its copy constructor", [&] { return std::make_unique<Inner>(source); }},
      {"its copy constructor, of a copy of a copy",
       [&] {
         const auto copy = std::make_unique<Inner>(source);
         const auto copyOfCopy = std::make_unique<Inner>(*copy);
         return std::make_unique<Inner>(*copyOfCopy);
       }},
      {"its copier, of a copy of a copy", [&] { return CloneOf(*CloneOf(*source.Clone())); }},
      {"its copier, of a copy that its copy constructor made",
       [&] { return Inner(source).Clone(); }},
      {"a list's copy and assignment, of a new copy that it holds",
       [&] {
         QelAggregation list;
         list.AddValue(new Inner(source));
         const QelAggregation copy(list);
         QelAggregation assigned;
         assigned = copy;
         return TakeLast(assigned);
       }},
      {"its copier, of a class derived from it", [&] { return derived.Clone(); }},
      {"its copier, of a copy of a class derived from it",
       [&] { return NamingNoCopier<Inner>(derived).Clone(); }},
      {"its copier, of a copy of what it made of a class derived from it",
       [&] { return CloneOf(*derived.Clone()); }},
  };
  for (const auto& [way, copy] : ways) {
    SCOPED_TRACE(way);
    const std::unique_ptr<QelAttribute> made = copy();
    const QelAttribute& holder = *made;
    ASSERT_EQ(typeid(holder), typeid(Inner));
    EXPECT_EQ(static_cast<const Inner&>(holder).mark, "marked");
    EXPECT_EQ(made->ToString(), text);

    const long before = Inner::copies.load();
    const std::unique_ptr<QelAttribute> again = CloneOf(holder);
    const QelAttribute& copied = *again;
    EXPECT_EQ(Inner::copies.load(), before + 1);
    EXPECT_EQ(typeid(copied), typeid(Inner));
    EXPECT_EQ(again->ToString(), text);
  }
}

/// A holder of the plain class `Plain`, or of the host's class `Outer`, that is copied from a
/// holder of the host's class `Inner` derived from it is never copied by `Inner`'s copier, nor its
/// copies, also within a list: it is copied as the plain holder, as it was.
template <class Plain, class Outer, class Inner>
void ExpectNoSliceCopiedByTheHostsCopier() {
  using Ways = std::vector<std::pair<const char*, std::function<std::unique_ptr<QelAttribute>()>>>;
  Inner source;
  source.Fill();
  const std::string text = source.ToString();
  const Ways slices = {
      {"a plain holder", [&] { return std::make_unique<Plain>(source); }},
      {"a plain holder, of a copy", [&] { return std::make_unique<Plain>(Inner(source)); }},
      {"a copy of a plain holder",
       [&] {
         const Plain plain(source);
         return std::make_unique<Plain>(plain);
       }},
      {"a plain holder, of a class derived from it",
       [&] {
         NamingNoCopier<Inner> derived;
         derived.Fill();
         return std::make_unique<Plain>(derived);
       }},
      {"a holder of the class between", [&] { return std::make_unique<Outer>(source); }},
  };
  for (const auto& [way, slice] : slices) {
    SCOPED_TRACE(way);
    const long before = Inner::copies.load();
    std::unique_ptr<QelAttribute> made = slice();
    const std::unique_ptr<QelAttribute> copy = CloneOf(*made);
    const std::unique_ptr<QelAttribute> copyOfCopy = CloneOf(*copy);
    QelAggregation list;
    list.AddValue(made.release());
    QelAggregation listCopy(list);
    EXPECT_EQ(Inner::copies.load(), before);
    for (QelAttribute* holder : {copy.get(), copyOfCopy.get(), listCopy.GetQelElements()->back()}) {
      const QelAttribute& copied = *holder;
      EXPECT_EQ(typeid(copied), typeid(Plain));
      EXPECT_EQ(holder->ToString(), text);
    }
  }
}

/// Both of the above for the plain class `Plain`, `QelSelect` or `QelEnumeration`: a host's class
/// derived from it, and one derived from that.
template <class Plain>
void ExpectAHostsClassKeptInItsCopies() {
  using Outer = NamingItsCopier<Plain>;
  using Inner = NamingItsCopier<Outer>;
  ExpectEveryCopyOfItsClass<Outer>();
  ExpectEveryCopyOfItsClass<Inner>();
  ExpectNoSliceCopiedByTheHostsCopier<Plain, Outer, Inner>();
}

/// A holder of the host's class `Ours`, derived from one that names its copier, and one of another
/// file's class of the same name, each in an anonymous namespace, that `other` makes from ours by
/// the base's copy constructor: that one is of no class whose copier it could take, so it and its
/// copies are copied as plain holders of `Plain`, never by our copier, whatever the compiler writes
/// as the two names. Ours still is copied by it.
template <class Plain, class Ours>
void ExpectAClassOfItsNameInAnotherFileCopiedAsPlain(
    std::unique_ptr<QelAttribute> (*other)(const Plain& source)) {
  Ours ours;
  ours.Fill();
  const std::string text = ours.ToString();
  const std::unique_ptr<QelAttribute> theirs = other(ours);
  const QelAttribute& made = *theirs;
  ASSERT_STREQ(typeid(made).name(), typeid(Ours).name());
  ASSERT_NE(&typeid(made), &typeid(Ours));

  const long before = Ours::copies.load();
  const std::unique_ptr<QelAttribute> copy = CloneOf(made);
  const std::unique_ptr<QelAttribute> again = other(static_cast<const Plain&>(made));
  const std::unique_ptr<QelAttribute> copyOfAgain = CloneOf(*again);
  EXPECT_EQ(Ours::copies.load(), before);
  for (QelAttribute* holder : {copy.get(), copyOfAgain.get()}) {
    const QelAttribute& copied = *holder;
    EXPECT_EQ(typeid(copied), typeid(Plain));
    EXPECT_EQ(holder->ToString(), text);
  }

  const std::unique_ptr<QelAttribute> ourCopy = CloneOf(ours);
  EXPECT_EQ(Ours::copies.load(), before + 1);
  EXPECT_EQ(ourCopy->ToString(), text);
}

}  // namespace QEL_BASE
