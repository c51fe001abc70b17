// This program includes no header of QelKOVIX and is linked by hand with --as-needed, so the linker
// leaves the library out, as it does for a host that names the schema's types only as texts.
#include "Support.h"

namespace QEL_BASE {
namespace {

TEST(AsNeeded, AnUnloadedSchemaIsNamedAsSuch) {
  ASSERT_EQ(QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType("POINT", "STEP_KOVIX"),
            nullptr);
  EXPECT_THAT([] { QelObjectAdmin().CreateEntity("CARTESIAN_POINT", "STEP_KOVIX", 1); },
              testing::ThrowsMessage<std::invalid_argument>(testing::StrEq(
                  "unknown entity type 'CARTESIAN_POINT' of schema 'STEP_KOVIX': no type of that "
                  "schema is registered, nor of any other: the name may be misspelt, or its "
                  "library not linked or loaded, as --as-needed leaves it out of a host that "
                  "includes none of its headers")));
}

}  // namespace
}  // namespace QEL_BASE
