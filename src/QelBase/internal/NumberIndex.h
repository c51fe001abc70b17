#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace QEL_BASE {

/// Finds the place of an instance in creation order from its entity number.
///
/// The numbers of a file are mostly dense, and those live in an array, at four bytes each. A number
/// far beyond the size of the population waits in a map until the array has grown to reach it, so
/// memory follows the number of instances, whatever their numbers.
class NumberIndex {
 public:
  static constexpr std::uint32_t kNoPlace = UINT32_MAX;

  std::uint32_t Find(int number) const {
    const auto key = static_cast<std::size_t>(number);  // A negative number is beyond every key.
    if (key < dense_.size()) return dense_[key];
    const auto found = sparse_.find(key);
    return found != sparse_.end() ? found->second : kNoPlace;
  }

  /// Gives the next place to `number`, which is positive and new. Changes nothing if it fails.
  void Append(int number);

 private:
  void GrowDense(std::size_t size);

  std::vector<std::uint32_t> dense_;
  std::map<std::size_t, std::uint32_t> sparse_;  // Only numbers beyond dense_.
  std::uint32_t count_ = 0;
};

}  // namespace QEL_BASE
