#pragma once

#include <QelBase/internal/Escape.h>

#include <stdexcept>
#include <string>

namespace qelgen {

struct Location {
  std::string file;  // Relative to the schema directory.
  int line = 0;      // 0 for the file as a whole, as where its path is at fault.

  std::string ToString() const { return line == 0 ? file : file + ':' + std::to_string(line); }
};

/// A fault in a schema file, worded like a compiler's: "file:line: error: reason", with no line
/// for the file as a whole. The text is whole and on one line, as the library writes what a caller
/// gave, since the reason may quote the file.
class SchemaError : public std::runtime_error {
 public:
  SchemaError(const Location& where, const std::string& reason)
      : std::runtime_error(QEL_BASE::Escape(where.ToString() + ": error: " + reason)) {}
};

}  // namespace qelgen
