// This program is linked to QelBase alone, and loads QelKOVIX as a plug-in.
#include <dlfcn.h>

#include "Support.h"

namespace QEL_BASE {
namespace {

TEST(Reload, TypesAreRegisteredOnceAndOutliveTheRelease) {
  ASSERT_EQ(RecordOf("SI_UNIT"), nullptr);
  for (int round = 0; round < 2; ++round) {
    void* library = dlopen(KOVIX_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_EQ(QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes().size(), 1584U);
  }

  QelObjectAdmin admin;
  QelEntity& unit = Create(admin, "SI_UNIT", 1);
  unit.GetMember("name")->SetQelEnumeration("GRAM");  // The literal maps are still there as well.
  EXPECT_EQ(unit.ToString(), "#1=SI_UNIT($,$,.GRAM.);");
}

}  // namespace
}  // namespace QEL_BASE
