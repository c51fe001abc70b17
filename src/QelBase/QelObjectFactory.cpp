/*
 * Builds a list of names over successive calls, with the caller's pointer as the only state
 * between them.
 */
#include <QelBase/QelObjectFactory.h>
#include <QelBase/internal/Escape.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace QEL_BASE {

void QelObjectFactory::Add(std::vector<std::string>*& list, std::string name, bool start) {
  if (start) {
    auto begun = std::make_unique<std::vector<std::string>>();
    if (!name.empty()) begun->push_back(std::move(name));
    // Comes last, so that if the push throws, the new vector is freed and `list` is unchanged.
    list = begun.release();
  } else if (list != nullptr) {
    list->push_back(std::move(name));
  } else {
    throw std::invalid_argument("cannot add " + Quote(name) + " to a list that was not started");
  }
}

}  // namespace QEL_BASE
