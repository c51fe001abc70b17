#pragma once

#include <QelBase/Export.h>

#include <functional>
#include <string>

namespace QEL_BASE {

class QelEntity;

enum class QelLogLevel { Error = 0, Warning = 1, Info = 2 };

/// Receives a report on the thread that makes it. `entity` may be null.
using QelLogSink =
    std::function<void(QelEntity* entity, const std::string& text, QelLogLevel level)>;

/// The log of the process. Safe to use from several threads.
class QEL_EXPORT QelLog {
 public:
  QelLog() = delete;

  /// Sends all reports to `sink`; an empty one sends them to standard error again. A report that
  /// another thread has already begun still goes to the old sink.
  static void SetSink(QelLogSink sink);

  static void Report(QelEntity* entity, const std::string& text, QelLogLevel level);
};

}  // namespace QEL_BASE
