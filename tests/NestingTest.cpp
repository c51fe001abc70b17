// Values nested as deep as a file may nest them: no walk over them may take stack per level.
#include <QelKOVIX/entities/geometry/RECTANGULAR_COMPOSITE_SURFACE.h>
#include <QelKOVIX/entities/geometry/SURFACE_PATCH.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>

#include <memory>
#include <string>

#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;

// The sanitizers' frames are larger, and their allocations slower: there a fifth of the depth
// overflows a walk that recurses.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_SANITIZED
#endif
#endif
#ifdef QEL_SANITIZED
constexpr int kLevels = 200'000;
#else
constexpr int kLevels = 1'000'000;
#endif

enum class Through { Aggregates, Selects };

// Fills `outermost` from the outside in, as a reader fills what it has opened, down to a link to
// #1. Through selects, each level is a select that holds an aggregate.
void Nest(QelAttribute& outermost, Through through) {
  QelAttribute* open = &outermost;
  for (int level = 0; level < kLevels; ++level) {
    QelAttribute* inner = through == Through::Selects ? static_cast<QelAttribute*>(new QelSelect)
                                                      : new QelAggregation;
    open->AddValue(inner);
    open = inner;
  }
  open->AddValue(new QelLink(1));
}

// Each level adds one pair of parentheses: the aggregate, or the one that the select holds.
const std::string kText = std::string(kLevels + 1, '(') + "#1" + std::string(kLevels + 1, ')');

TEST(Nesting, DeepValuesAreCopiedAssignedPrintedAndDestroyed) {
  for (const Through through : {Through::Aggregates, Through::Selects}) {
    SCOPED_TRACE(through == Through::Selects ? "through selects" : "through aggregates");
    auto nested = std::make_unique<QelAggregation>();
    Nest(*nested, through);
    EXPECT_TRUE(nested->ToString() == kText);

    QelAggregation copy(*nested);
    QelAggregation assigned;
    assigned.AddValue(new QelReal(1));
    assigned = *nested;
    QelSelect select;
    select.AddValue(nested.release());
    QelSelect selectCopy(select);
    select = QelSelect();

    EXPECT_TRUE(copy.ToString() == kText);
    EXPECT_TRUE(assigned.ToString() == kText);
    EXPECT_TRUE(selectCopy.ToString() == '(' + kText + ')');
  }
}

TEST(Nesting, DeepRowsAreResolved) {
  QelObjectAdmin admin;
  auto& patch = Create<SURFACE_PATCH>(admin, "SURFACE_PATCH", 1);
  Nest(Create<RECTANGULAR_COMPOSITE_SURFACE>(admin, "RECTANGULAR_COMPOSITE_SURFACE", 2).segments,
       Through::Aggregates);
  // A select is no row: what it holds is not followed.
  Nest(Create<RECTANGULAR_COMPOSITE_SURFACE>(admin, "RECTANGULAR_COMPOSITE_SURFACE", 3).segments,
       Through::Selects);

  EXPRESS_CLASSES_KOVIX_Utility().ResolveInverseRelations(&admin);
  EXPECT_EQ(patch.using_surfaces.ToString(), "(#2)");
}

}  // namespace
}  // namespace STEP_KOVIX
