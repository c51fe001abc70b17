#include <QelBase/QelRuntimeRegistry.h>
#include <QelKOVIX/frame/internal/SchemaName.h>
#include <QelKOVIX/registration/internal/TypeRow.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace STEP_KOVIX {

void EXPRESS_CLASSES_KOVIX_Factory::RegisterTypes(std::span<const TypeRow> rows) {
  using NameList = std::vector<std::string>;
  const auto build = [this](NameList*& list, const char* startText, std::string_view names) {
    Add(list, startText, true);
    for (std::size_t begin = 0; begin < names.size();) {
      const std::size_t end = std::min(names.find(' ', begin), names.size());
      Add(list, std::string(names.substr(begin, end - begin)), false);
      begin = end + 1;
    }
  };

  NameList* supertypes = nullptr;
  NameList* subtypes = nullptr;
  NameList* attributes = nullptr;
  QEL_BASE::QelRuntimeRegistry* registry = QEL_BASE::QelRuntimeRegistry::GetInstance();
  for (const TypeRow& row : rows) {
    build(supertypes, "QEL_BASE::QelEntity", row.supertypes);
    build(subtypes, "", row.subtypes);
    build(attributes, "", row.attributes);
    const std::string key;
    auto* record = new QEL_BASE::QelEntityRuntimeType(
        row.name, kSchemaName, row.factory, row.explicitCount, row.inverseCount, row.startIndex,
        /*insertInObjTree=*/false, supertypes, subtypes, attributes, row.typeNumber);
    registry->RegisterEntityRuntimeType(record, key);
  }
}

}  // namespace STEP_KOVIX
