#pragma once

#include <QelBase/Export.h>

#include <string>
#include <vector>

namespace QEL_BASE {

/// The base of the factory that registers the entity types of a schema.
class QEL_EXPORT QelObjectFactory {
 protected:
  /// With `start`, points `list` at a new list begun with `name`, or at an empty one if `name` is
  /// empty; the list that it pointed at before is left to the record that took it over. Without,
  /// appends `name`.
  void Add(std::vector<std::string>*& list, std::string name, bool start);
};

}  // namespace QEL_BASE
