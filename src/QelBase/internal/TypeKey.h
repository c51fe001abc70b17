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

  /// Of both names, since one class name may stand in many schemas.
  struct Hash {
    std::size_t operator()(const TypeKey& key) const {
      const std::hash<std::string_view> hash;
      const std::size_t ofClass = hash(key.className);
      // The schema's hash, spread over the class's, so that neither name alone picks the slot.
      return ofClass ^
             (hash(key.schemaName) + 0x9E3779B97F4A7C15U + (ofClass << 6) + (ofClass >> 2));
    }
  };
};

template <class Value>
using TypeMap = std::unordered_map<TypeKey, Value, TypeKey::Hash>;

}  // namespace QEL_BASE
