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

/// A fault in a schema file, reported as a compiler reports one: "file:line: error: reason", or
/// "file: error: reason" where the whole file is at fault. The reason may quote the file, so the
/// report is escaped as the library escapes a caller's text, and stays whole and on one line.
class SchemaError : public std::runtime_error {
 public:
  SchemaError(const Location& where, const std::string& reason)
      : std::runtime_error(QEL_BASE::Escape(where.ToString() + ": error: " + reason)) {}
};

}  // namespace qelgen
