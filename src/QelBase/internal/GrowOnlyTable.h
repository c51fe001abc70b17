#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace QEL_BASE {

/// A set of pointers that only grows. A lookup takes no lock, allocates nothing and runs only
/// `Traits`. Additions are made one at a time: the caller serialises them.
///
/// An open-addressing table with linear probing that is never more than half full, so that each
/// probe ends at an empty slot. An element is published by a release store into its slot, and read
/// with acquire, so a reader meets it only once it is whole. A table that would fill past half is
/// replaced by one twice its size, which is filled before it is published. A reader that still
/// holds the old one finds in it all that it held, and since replaced tables stay allocated for the
/// set's life, nothing that a reader may hold is freed; together they take less than the last one.
///
/// `Traits` has `Hash(const Element&)`, `Hash(const Key&)` and `Matches(const Element&, const
/// Key&)`, static, where a matching element and key have the same hash.
template <class Element, class Traits>
class GrowOnlyTable {
  struct Slots;

 public:
  GrowOnlyTable() : current_(new Slots(kFirstCapacity)) {}
  GrowOnlyTable(const GrowOnlyTable&) = delete;
  GrowOnlyTable& operator=(const GrowOnlyTable&) = delete;
  ~GrowOnlyTable() { delete current_.load(std::memory_order_relaxed); }

  /// The element that matches `key`, or null.
  template <class Key>
  Element* Find(const Key& key) const {
    Slots& slots = *current_.load(std::memory_order_acquire);
    for (std::size_t index = Traits::Hash(key);; ++index) {
      Element* const element = slots.At(index).load(std::memory_order_acquire);
      if (element == nullptr || Traits::Matches(*element, key)) return element;
    }
  }

  /// What `Insert` needs to add one more element: null where the table has room, or else a table
  /// twice its size, filled with its elements. Throws std::bad_alloc, and then changes nothing; so
  /// does an addition that fails after it.
  class Room {
    friend GrowOnlyTable;
    std::unique_ptr<Slots> grown;
  };

  Room MakeRoom() const {
    Room room;
    Slots& slots = *current_.load(std::memory_order_relaxed);
    if (2 * (count_ + 1) <= slots.Capacity()) return room;
    room.grown = std::make_unique<Slots>(2 * slots.Capacity());
    for (std::size_t index = 0; index < slots.Capacity(); ++index) {
      if (Element* const element = slots.At(index).load(std::memory_order_relaxed)) {
        room.grown->Place(element);
      }
    }
    return room;
  }

  /// Adds an element that matches no other, in the room made for it, which it publishes first.
  void Insert(Element* element, Room room) noexcept {
    if (room.grown) {
      room.grown->replaced.reset(current_.load(std::memory_order_relaxed));
      current_.store(room.grown.release(), std::memory_order_release);
    }
    current_.load(std::memory_order_relaxed)->Place(element);
    ++count_;
  }

 private:
  static constexpr std::size_t kFirstCapacity = 64;

  struct Slots {
    explicit Slots(std::size_t capacity) : slots(capacity) {}

    std::size_t Capacity() const { return slots.size(); }
    std::atomic<Element*>& At(std::size_t index) { return slots[index & (slots.size() - 1)]; }

    void Place(Element* element) noexcept {
      std::size_t index = Traits::Hash(*element);
      while (At(index).load(std::memory_order_relaxed) != nullptr) ++index;
      At(index).store(element, std::memory_order_release);
    }

    std::vector<std::atomic<Element*>> slots;  // A power of two of them, each null at first.
    std::unique_ptr<Slots> replaced;
  };

  std::atomic<Slots*> current_;
  std::size_t count_ = 0;
};

}  // namespace QEL_BASE
