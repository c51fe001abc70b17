#include <QelBase/internal/GrowOnlyTable.h>
#include <QelBase/internal/KnownClass.h>
#include <QelBase/internal/SourceClasses.h>
#include <QelBase/internal/TypeKey.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace QEL_BASE {
namespace {

struct Entry {
  KnownClass source;
  SourceClasses::Number number = 0;
};

// By the object's address: a class that has two objects, one in each of two libraries, takes two
// numbers, and a copy of either is of it where the class is known by its name as well.
struct ByObject {
  static std::size_t Hash(const std::type_info* source) {
    return Finish(reinterpret_cast<std::uintptr_t>(source));
  }
  static std::size_t Hash(const Entry& entry) { return Hash(&entry.source.Object()); }
  static bool Matches(const Entry& entry, const std::type_info* source) {
    return &entry.source.Object() == source;
  }
};

// The entries by their numbers, in rows that are made as they are needed and never move. A
// number reaches a reader only through the holder that took it, after its entry was written.
constexpr std::size_t kRowLength = 256;
constexpr std::size_t kRows =
    (std::size_t{std::numeric_limits<SourceClasses::Number>::max()} + 1) / kRowLength;
using Row = std::array<Entry, kRowLength>;

struct Table {
  std::mutex mutex;  // Additions take it; lookups do not.
  GrowOnlyTable<Entry, ByObject> byObject;
  std::array<std::unique_ptr<Row>, kRows> rows;
  std::size_t count = 1;  // The next number: 0 stands for none.
};

// Never destroyed: holders that outlive the statics still ask it.
Table& TheTable() {
  static auto* const kTable = new Table;
  return *kTable;
}

}  // namespace

SourceClasses::Number SourceClasses::NumberOf(const std::type_info& source) {
  Table& table = TheTable();
  if (const Entry* entry = table.byObject.Find(&source)) return entry->number;
  const std::scoped_lock lock(table.mutex);
  if (const Entry* entry = table.byObject.Find(&source)) return entry->number;
  if (table.count == kRows * kRowLength) return 0;
  std::unique_ptr<Row>& row = table.rows[table.count / kRowLength];
  auto room = table.byObject.MakeRoom();
  if (!row) row = std::make_unique<Row>();
  Entry& entry = (*row)[table.count % kRowLength];
  entry = {KnownClass(source), static_cast<Number>(table.count)};
  table.byObject.Insert(&entry, std::move(room));
  ++table.count;
  return entry.number;
}

bool SourceClasses::IsOf(const QelAttribute& holder, Number number) {
  const Entry& entry = (*TheTable().rows[number / kRowLength])[number % kRowLength];
  return entry.source.Is(typeid(holder));
}

}  // namespace QEL_BASE
