#pragma once

#include <vector>

namespace QEL_BASE {

/// Makes sure that the next `push_back` cannot fail, and keeps growth geometric.
template <class Element>
void ReserveOneMore(std::vector<Element>& list) {
  if (list.size() == list.capacity()) list.reserve(list.empty() ? 1 : 2 * list.size());
}

}  // namespace QEL_BASE
