#pragma once

#include <stdexcept>
#include <string>

namespace qelgen {

struct Location {
  std::string file;  // Relative to the schema directory.
  int line = 0;

  std::string ToString() const { return file + ':' + std::to_string(line); }
};

/// A fault in a schema file, worded like a compiler's: "file:line: error: reason".
class SchemaError : public std::runtime_error {
 public:
  SchemaError(const Location& where, const std::string& reason)
      : std::runtime_error(where.ToString() + ": error: " + reason) {}
};

}  // namespace qelgen
