#pragma once

#include <QelBase/QelEntityRuntimeType.h>
#include <QelKOVIX/frame/EXPRESS_CLASSES_KOVIX_Factory.h>

namespace STEP_KOVIX {

/// The values of one runtime type record.
///
/// Each list is one text, its names separated by spaces: a pointer for every name would be some
/// 13,000 more relocations for the loader. A list longer than the longest string literal that every
/// compiler takes, 65,536 characters, goes on in `further`.
struct EXPRESS_CLASSES_KOVIX_Factory::TypeRow {
  int typeNumber;
  const char* name;
  QEL_BASE::QelEntityRuntimeType::Factory factory;
  int explicitCount;
  int inverseCount;
  int startIndex;
  const char* supertypes;
  const char* subtypes;
  const char* attributes;
  /// Where a list goes on: the further texts of the supertypes, then those of the subtypes, then
  /// those of the attributes, each list's ended by a null pointer.
  const char* const* further = nullptr;
};

}  // namespace STEP_KOVIX
