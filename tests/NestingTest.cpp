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

enum class Through { Aggregates, Selects, HostSelects };

// A host's select class whose copy assigns a list of its own, in which a select holds an aggregate:
// a walk of its own within the walk that copies the outer value.
class Labelled : public QelSelect {
 public:
  Labelled() : QelSelect(&kClass) {
    auto* label = new QelSelect;
    labels.AddValue(label);
    label->AddValue(new QelLink(2));
  }
  Labelled(const Labelled& other) : Labelled() { *this = other; }
  Labelled& operator=(const Labelled& other) = default;
  ~Labelled() override = default;

  QelAggregation labels;

 private:
  static constexpr QelSelectClass kClass{&CopyAs<Labelled>, {}};
};

// Fills `outermost` from the outside in, as a reader fills what it has opened, down to a link to
// #1. Through selects, each level is a select that holds an aggregate.
void Nest(QelAttribute& outermost, Through through, int levels) {
  QelAttribute* open = &outermost;
  for (int level = 0; level < levels; ++level) {
    QelAttribute* inner = nullptr;
    switch (through) {
      case Through::Aggregates:
        inner = new QelAggregation;
        break;
      case Through::Selects:
        inner = new QelSelect;
        break;
      case Through::HostSelects:
        inner = new Labelled;
        break;
    }
    open->AddValue(inner);
    open = inner;
  }
  open->AddValue(new QelLink(1));
}

// Each level adds one pair of parentheses: the aggregate, or the one that the select holds.
std::string TextOf(int levels) {
  return std::string(levels + 1, '(') + "#1" + std::string(levels + 1, ')');
}

TEST(Nesting, DeepValuesAreCopiedAssignedPrintedAndDestroyed) {
  struct Case {
    Through through;
    int levels;  // A host's selects take longer to copy, and fewer levels overflow a recursion.
    const char* name;
  };
  for (const auto& [through, levels, name] :
       {Case{Through::Aggregates, kLevels, "aggregates"},
        Case{Through::Selects, kLevels, "selects"},
        Case{Through::HostSelects, kLevels / 5, "a host's selects"}}) {
    SCOPED_TRACE(name);
    const std::string text = TextOf(levels);
    auto nested = std::make_unique<QelAggregation>();
    Nest(*nested, through, levels);
    EXPECT_TRUE(nested->ToString() == text);

    QelAggregation copy(*nested);
    QelAggregation assigned;
    assigned.AddValue(new QelReal(1));
    assigned = *nested;
    QelSelect select;
    select.AddValue(nested.release());
    QelSelect selectCopy(select);
    select = QelSelect();

    EXPECT_TRUE(copy.ToString() == text);
    EXPECT_TRUE(assigned.ToString() == text);
    EXPECT_TRUE(selectCopy.ToString() == '(' + text + ')');
  }
}

TEST(Nesting, DeepRowsAreResolved) {
  QelObjectAdmin admin;
  auto& patch = Create<SURFACE_PATCH>(admin, "SURFACE_PATCH", 1);
  Nest(Create<RECTANGULAR_COMPOSITE_SURFACE>(admin, "RECTANGULAR_COMPOSITE_SURFACE", 2).segments,
       Through::Aggregates, kLevels);
  // A select is no row: what it holds is not followed.
  Nest(Create<RECTANGULAR_COMPOSITE_SURFACE>(admin, "RECTANGULAR_COMPOSITE_SURFACE", 3).segments,
       Through::Selects, kLevels);

  EXPRESS_CLASSES_KOVIX_Utility().ResolveInverseRelations(&admin);
  EXPECT_EQ(patch.using_surfaces.ToString(), "(#2)");
}

}  // namespace
}  // namespace STEP_KOVIX
