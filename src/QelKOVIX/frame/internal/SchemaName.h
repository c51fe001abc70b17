#pragma once

namespace STEP_KOVIX {

/// The name under which the entity types are registered and looked up.
inline constexpr const char* kSchemaName = "STEP_KOVIX";

}  // namespace STEP_KOVIX
