#pragma once

#include <QelBase/QelEntityRuntimeType.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace QEL_BASE {

/// Mixes `text` into `hash`, eight bytes at a time, inline: a lookup by names or by class spends
/// most of its time here, and the standard library's hash is a call for each text.
inline std::uint64_t MixText(std::string_view text, std::uint64_t hash) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15U;
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left >= sizeof(std::uint64_t);
       at += sizeof(std::uint64_t), left -= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    hash = (hash ^ word) * kOdd;
    hash ^= hash >> 32;
  }
  std::uint64_t last = text.size();  // The length, so that no two lists of texts mix alike.
  for (std::size_t i = 0; i < left; ++i) {
    last ^= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * (i + 1));
  }
  hash = (hash ^ last) * kOdd;
  return hash ^ (hash >> 29);
}

/// Spreads every bit of `hash` into the low ones, from which a table takes its slot.
inline std::size_t Finish(std::uint64_t hash) {
  hash *= 0xBF58476D1CE4E5B9U;
  return static_cast<std::size_t>(hash ^ (hash >> 31));
}

/// The two names that identify an entity type. A stored key views the texts of the type's record.
struct TypeKey {
  std::string_view className;
  std::string_view schemaName;

  static TypeKey Of(const QelRuntimeType& type) {
    return {type.GetQelClassName(), type.GetSchemaName()};
  }

  bool operator==(const TypeKey&) const = default;

  /// Of both names, in one pass, since one class name may stand in many schemas.
  struct Hash {
    std::size_t operator()(const TypeKey& key) const {
      return Finish(MixText(key.schemaName, MixText(key.className, 0)));
    }
  };
};

template <class Value>
using TypeMap = std::unordered_map<TypeKey, Value, TypeKey::Hash>;

}  // namespace QEL_BASE
