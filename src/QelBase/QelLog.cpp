#include <QelBase/QelEntity.h>
#include <QelBase/QelLog.h>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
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

// As the entity names itself; else, for a class of a host's that has no record, as C++ does.
std::string NameOf(const QelEntity& entity) {
  try {
    return entity.GetQelClassName();
  } catch (const std::exception&) {
    const char* mangled = typeid(entity).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return demangled != nullptr ? demangled.get() : mangled;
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
