#include <QelKOVIX/types/BOOLEAN_OPERATOR.h>
#include <QelKOVIX/types/KNOT_TYPE.h>
#include <QelKOVIX/types/NULL_STYLE.h>

#include <map>

#include "HostSelects.h"
#include "SameNames.h"
#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;

TEST(Enumeration, RefusesWhatIsNoLiteralOfItsOwnAndKeepsItsValue) {
  KNOT_TYPE knots;
  EXPECT_THAT([&] { knots.GetQelEnumeration(); }, FailsWith("$ is no literal"));
  knots.SetQelEnumeration("UNSPECIFIED");

  for (const char* text : {"uniform_knots", ".UNIFORM_KNOTS.", "UNION", ""}) {
    EXPECT_THAT([&] { knots.SetQelEnumeration(text); }, FailsWith(text));
  }
  for (const int value : {-1, 4}) {
    EXPECT_THAT([&] { knots.SetQelEnumeration(static_cast<KNOT_TYPE::Enumeration>(value)); },
                FailsWith(std::to_string(value)));
  }
  EXPECT_EQ(knots.GetQelEnumeration(), 3);
  EXPECT_EQ(knots.ToString(), ".UNSPECIFIED.");
}

TEST(Enumeration, ARenamedEnumeratorKeepsItsLiteral) {
  NULL_STYLE style;
  style.SetQelEnumeration(NULL_STYLE::Enumeration::NULL_);
  EXPECT_EQ(style.GetQelEnumerationString(), "NULL");
}

// A host's enumeration class that leaves its copies to the base keeps its class through every
// copy, whether it derives from the plain enumeration or from another such class. An enumeration
// sliced from it is never copied by its copier.
TEST(Enumeration, ACopyOfAHostsEnumerationIsOfItsClassHoweverItWasMade) {
  ExpectAHostsClassKeptInItsCopies<QelEnumeration>();
}

// Of one name with a class of SameNames.cpp.
class Level : public NamingItsCopier<QelEnumeration> {};

TEST(Enumeration, AClassOfItsNameInAnotherFileIsNoneOfItsClass) {
  ExpectAClassOfItsNameInAnotherFileCopiedAsPlain<QelEnumeration, Level>(&host::OtherLevelFrom);
}

// Referring to the statics may give this program its own copies, which the library has to fill.
struct Operator : BOOLEAN_OPERATOR {
  using BOOLEAN_OPERATOR::boolean_operator_map;
  using BOOLEAN_OPERATOR::initresult;
};

TEST(Enumeration, AHostSeesTheMapThatTheLibraryFilled) {
  const std::map<std::string, int> expected = {
      {"UNION", 0}, {"INTERSECTION", 1}, {"DIFFERENCE", 2}};
  EXPECT_EQ(Operator::boolean_operator_map, expected);
  EXPECT_TRUE(Operator::initresult);
}

}  // namespace
}  // namespace STEP_KOVIX
