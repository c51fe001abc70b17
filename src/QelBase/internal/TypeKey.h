#pragma once

#include <QelBase/QelEntityRuntimeType.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace QEL_BASE {

/// The two names that identify an entity type. A stored key views the texts of the type's record.
struct TypeKey {
  std::string_view className;
  std::string_view schemaName;

  static TypeKey Of(const QelRuntimeType& type) {
    return {type.GetQelClassName(), type.GetSchemaName()};
  }

  bool operator==(const TypeKey&) const = default;

  struct Hash {
    std::size_t operator()(const TypeKey& key) const {
      return std::hash<std::string_view>()(key.className);
    }
  };
};

template <class Value>
using TypeMap = std::unordered_map<TypeKey, Value, TypeKey::Hash>;

}  // namespace QEL_BASE
