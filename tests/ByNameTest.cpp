// This program uses no symbol of QelKOVIX, and is linked with --as-needed. Including one of its
// headers is enough to keep it linked.
#include <QelKOVIX/types/SI_PREFIX.h>

#include "Support.h"

namespace QEL_BASE {
namespace {

// Filled before main and destroyed after it.
QelObjectAdmin admin;
QelEntity* const kUnit = admin.CreateEntity("SI_UNIT", "STEP_KOVIX", 1);

TEST(ByName, LinkingIsEnoughEvenForAStaticAdmin) {
  kUnit->GetMember("name")->SetQelEnumeration("METRE");
  EXPECT_EQ(kUnit->ToString(), "#1=SI_UNIT($,$,.METRE.);");
}

}  // namespace
}  // namespace QEL_BASE
