#include <QelBase/QelEntity.h>
#include <QelBase/QelLog.h>
#include <QelBase/internal/ClassName.h>
#include <QelBase/internal/Escape.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace QEL_BASE {
namespace {

struct SinkSlot {
  std::mutex mutex;
  std::shared_ptr<QelLogSink> sink;  // Shared, so that it can run without the lock.
};

// Never destroyed, so that static destructors can still report.
SinkSlot& Slot() {
  static auto* const kSlot = new SinkSlot;
  return *kSlot;
}

std::shared_ptr<QelLogSink> CurrentSink() {
  const std::scoped_lock lock(Slot().mutex);
  return Slot().sink;
}

// As the entity names its type, quoted as every message quotes a text, since a host's class may
// name itself as it likes; else, whatever the reason, by its C++ class, which no quote begins.
std::string NameOf(const QelEntity& entity) {
  try {
    return Quote(entity.GetQelClassName());
  } catch (...) {
    return DemangledName(typeid(entity));
  }
}

void WriteToStandardError(QelEntity* entity, const std::string& text, QelLogLevel level) {
  std::string line = "[level " + std::to_string(static_cast<int>(level)) + "] ";
  if (entity != nullptr) {
    line += NameOf(*entity) + " #" + std::to_string(entity->GetEntityNumber()) + ": ";
  }
  std::cerr << line + text + '\n';  // In one piece, so that threads do not mix their lines.
}

}  // namespace

void QelLog::SetSink(QelLogSink sink) {
  auto other = sink ? std::make_shared<QelLogSink>(std::move(sink)) : nullptr;
  const std::scoped_lock lock(Slot().mutex);
  Slot().sink.swap(other);
}

void QelLog::Report(QelEntity* entity, const std::string& text, QelLogLevel level) {
  if (const auto sink = CurrentSink()) {
    (*sink)(entity, text, level);
  } else {
    WriteToStandardError(entity, text, level);
  }
}

}  // namespace QEL_BASE
