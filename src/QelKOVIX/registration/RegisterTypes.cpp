/*
 * Turns each row of a type table into a runtime type record and hands it to the process's registry
 * under the schema's name. A row packs its three name lists into space-separated texts, and one
 * lambda unpacks them in turn. The calls share a cursor into the row's further texts, so
 * supertypes, subtypes and attributes must be built in that order.
 */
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
  // Takes the texts of one list, the further ones from `further`, and leaves it at the next list's.
  const auto build = [this](NameList*& list, const char* startText, const char* text,
                            const char* const*& further) {
    Add(list, startText, true);
    for (;;) {
      const std::string_view names = text;
      for (std::size_t begin = 0; begin < names.size();) {
        // Without another space, find gives npos, which min cuts to the size. "A BC" gives "A"
        // from 0 to 1 and "BC" from 2 to 4; begin is then 5 and the loop ends.
        const std::size_t end = std::min(names.find(' ', begin), names.size());
        Add(list, std::string(names.substr(begin, end - begin)), false);
        begin = end + 1;
      }
      if (further == nullptr) return;
      text = *further++;
      // The cursor has already moved past this null, to where the next list's further texts begin.
      if (text == nullptr) return;
    }
  };

  NameList* supertypes = nullptr;
  NameList* subtypes = nullptr;
  NameList* attributes = nullptr;
  QEL_BASE::QelRuntimeRegistry* registry = QEL_BASE::QelRuntimeRegistry::GetInstance();
  for (const TypeRow& row : rows) {
    const char* const* further = row.further;
    build(supertypes, "QEL_BASE::QelEntity", row.supertypes, further);
    build(subtypes, "", row.subtypes, further);
    build(attributes, "", row.attributes, further);
    const std::string key;
    auto* record = new QEL_BASE::QelEntityRuntimeType(
        row.name, kSchemaName, row.factory, row.explicitCount, row.inverseCount, row.startIndex,
        /*insertInObjTree=*/false, supertypes, subtypes, attributes, row.typeNumber);
    registry->RegisterEntityRuntimeType(record, key);
  }
}

}  // namespace STEP_KOVIX
