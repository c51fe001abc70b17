// A host of a schema whose names meet macros, keywords and the generated code's own names, which
// includes every standard header and every POSIX header before ours. It is built in both language
// modes.
//
// GoogleTest comes first: with -std=gnu++20, <complex.h> defines I, which it cannot take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Then every standard header and those of POSIX,
#include <PosixHeaders.h>
#include <StandardHeaders.h>

// and then ours.
#include <QelKOVIX/QelKOVIX.h>

namespace {

using QEL_BASE::QelAttribute;
using STEP_KOVIX::POINT;
using STEP_KOVIX::SIGNAL_NAME;

TEST(HostileNames, EveryClassIsCreatedByName) {
  QEL_BASE::QelObjectAdmin admin;
  std::vector<std::string> names;
  for (const auto* record : QEL_BASE::QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes()) {
    const std::string& name = record->GetQelClassName();
    const int number = static_cast<int>(names.size()) + 1;
    EXPECT_EQ(admin.CreateEntity(name, "STEP_KOVIX", number)->GetQelClassName(), name);
    names.push_back(name);
  }
  EXPECT_THAT(names, testing::ElementsAre("POINT", "LABELLED_POINT", "USER", "HOLDER_A", "HOLDER_B",
                                          "BOTH"));
}

// The build writes a subtype list of USER that is longer than a string literal may be: 1,500
// foreign subtypes of 49 characters each, which qelgen writes in two texts.
TEST(HostileNames, ALongListComesWhole) {
  const auto* record =
      QEL_BASE::QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType("USER", "STEP_KOVIX");
  ASSERT_NE(record, nullptr);
  std::vector<std::string> expected;
  for (int number = 1000; number < 2500; ++number) {
    expected.push_back("AP242::A_SUBTYPE_OF_USER_IN_ANOTHER_SCHEMA_" + std::to_string(number));
  }
  EXPECT_EQ(record->GetQelSubClasses(), expected);
  EXPECT_THAT(record->GetMemberNames(), testing::ElementsAre("users", "by_a", "by_b"));
}

TEST(HostileNames, MembersAndLiteralsKeepTheirTextsUnderTheirNamesInCpp) {
  QEL_BASE::QelObjectAdmin admin;
  auto& point = dynamic_cast<POINT&>(*admin.CreateEntity("POINT", "STEP_KOVIX", 1));
  const std::vector<std::pair<std::string, QelAttribute*>> members = {
      {"other", &point.other},        {"index", &point.index},
      {"visitor", &point.visitor},    {"ours", &point.ours},
      {"errno", &point.errno_},       {"stdin", &point.stdin_},
      {"assert", &point.assert_},     {"sa_handler", &point.sa_handler_},
      {"linux", &point.linux_},       {"unix", &point.unix_},
      {"class", &point.class_},       {"this", &point.this_},
      {"typeof", &point.typeof_},     {"import", &point.import},
      {"module", &point.module},      {"final", &point.final},
      {"override", &point.override},  {"std", &point.std},
      {"sections", &point.sections},  {"st_mtime", &point.st_mtime_},
      {"st_atime", &point.st_atime_}, {"h_errno", &point.h_errno_},
      {"s6_addr", &point.s6_addr_},   {"d_fileno", &point.d_fileno_}};
  for (const auto& [name, member] : members) EXPECT_EQ(point.GetMember(name), member) << name;

  const std::vector<std::pair<SIGNAL_NAME::Enumeration, std::string>> literals = {
      {SIGNAL_NAME::Enumeration::EOF_, "EOF"},
      {SIGNAL_NAME::Enumeration::EINVAL_, "EINVAL"},
      {SIGNAL_NAME::Enumeration::NULL_, "NULL"},
      {SIGNAL_NAME::Enumeration::BUFSIZ_, "BUFSIZ"},
      {SIGNAL_NAME::Enumeration::CHAR_BIT_, "CHAR_BIT"},
      {SIGNAL_NAME::Enumeration::SIGINT_, "SIGINT"},
      // A macro of <complex.h> in some standard libraries only, so the enumerator is I_ or I.
      {SIGNAL_NAME::Enumeration{6}, "I"},
      {SIGNAL_NAME::Enumeration::DIFFERENCE_, "DIFFERENCE"},
      {SIGNAL_NAME::Enumeration::NDEBUG_, "NDEBUG"},
      {SIGNAL_NAME::Enumeration::QEL_EXPORT_, "QEL_EXPORT"},
      {SIGNAL_NAME::Enumeration::O_RDONLY_, "O_RDONLY"}};
  for (const auto& [value, text] : literals) {
    point.kind.SetQelEnumeration(value);
    EXPECT_EQ(point.kind.GetQelEnumerationString(), text);
  }

  point.value.SetQelLink(1);
  EXPECT_TRUE(point.value.IsPOINT(&admin));
  point.value.AddQelSelectTypeName("EOF");
  EXPECT_TRUE(point.value.IsEOF());
}

TEST(HostileNames, CopyAndResolutionUseTheMembersOfTheirNames) {
  QEL_BASE::QelObjectAdmin admin;
  auto& point = dynamic_cast<POINT&>(*admin.CreateEntity("LABELLED_POINT", "STEP_KOVIX", 1));
  point.other.SetQelLink(7);
  point.index.SetQelInteger(3);
  point.sections.SetQelLink(2);
  auto& user = dynamic_cast<STEP_KOVIX::USER&>(*admin.CreateEntity("USER", "STEP_KOVIX", 2));

  const QEL_BASE::QelEntityPtr copy(new POINT(point));
  EXPECT_EQ(dynamic_cast<POINT&>(*copy).other.GetQelLink(), 7);
  EXPECT_EQ(dynamic_cast<POINT&>(*copy).index.ToString(), "3");

  // BOTH refers to the user through the ref of each of its supertypes, at two positions.
  auto& both = dynamic_cast<STEP_KOVIX::BOTH&>(*admin.CreateEntity("BOTH", "STEP_KOVIX", 3));
  both.HOLDER_A::ref.SetQelLink(2);
  both.HOLDER_B::ref.SetQelLink(2);

  STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Utility utility;
  utility.ResolveInverseRelations(&admin);
  EXPECT_EQ(user.users.ToString(), "(#1)");
  EXPECT_EQ(user.by_a.ToString(), "(#3)");
  EXPECT_EQ(user.by_b.ToString(), "(#3)");
}

}  // namespace
