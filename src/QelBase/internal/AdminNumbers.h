#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace QEL_BASE {

/// Hands out the numbers by which runtime type records know admins, from any thread. A number that
/// is lent comes back when its admin goes, and goes out again before any new one, so no two live
/// admins share a number however many come and go.
class AdminNumbers {
 public:
  explicit AdminNumbers(unsigned int first = 1) : next_(first) {}

  /// A number that comes back through `Return`. Throws std::length_error if none is free.
  unsigned int Lend() {
    const std::scoped_lock lock(mutex_);
    if (free_.empty()) {
      // Room for its return, so that `Return` cannot fail.
      const std::size_t room = lent_ + 1;
      if (free_.capacity() < room) free_.reserve(std::max(room, 2 * free_.capacity()));
      free_.push_back(TakeNew());
    }
    ++lent_;
    return PopFree();
  }

  void Return(unsigned int number) noexcept {
    const std::scoped_lock lock(mutex_);
    free_.push_back(number);
    --lent_;
  }

  /// A number that is never given back. Throws std::length_error if none is free.
  unsigned int Keep() {
    const std::scoped_lock lock(mutex_);
    return free_.empty() ? TakeNew() : PopFree();
  }

 private:
  unsigned int PopFree() {
    const unsigned int number = free_.back();
    free_.pop_back();
    return number;
  }

  unsigned int TakeNew() {
    if (isSpent_) throw std::length_error("every admin number is taken");
    isSpent_ = next_ == UINT_MAX;
    return isSpent_ ? next_ : next_++;
  }

  std::mutex mutex_;
  std::vector<unsigned int> free_;  // With room for every number that is lent.
  std::size_t lent_ = 0;
  unsigned int next_;
  bool isSpent_ = false;
};

}  // namespace QEL_BASE
