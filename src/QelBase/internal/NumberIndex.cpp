#include <QelBase/internal/NumberIndex.h>

#include <bit>

namespace QEL_BASE {

void NumberIndex::Append(int number) {
  // With one number in sixteen taken, the array costs about as much as the nodes of the map.
  const std::size_t denseLimit = 16 * (std::size_t{count_} + 16);
  const auto key = static_cast<std::size_t>(number);
  if (key >= dense_.size() && key < denseLimit) GrowDense(std::bit_ceil(key + 1));

  if (key < dense_.size()) {
    dense_[key] = count_;
  } else {
    sparse_.emplace(key, count_);
  }
  ++count_;
}

void NumberIndex::GrowDense(std::size_t size) {
  dense_.resize(size, kNoPlace);
  const auto beyond = sparse_.lower_bound(size);
  for (auto entry = sparse_.begin(); entry != beyond; ++entry) dense_[entry->first] = entry->second;
  sparse_.erase(sparse_.begin(), beyond);
}

}  // namespace QEL_BASE
