#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "Support.h"

namespace QEL_BASE {

/// A host's record of the schema "HOST", with no attributes.
inline QelEntityRuntimeType* NewRecord(const std::string& name,
                                       QelEntityRuntimeType::Factory factory) {
  return new QelEntityRuntimeType(name, "HOST", factory, 0, 0, 0, false, nullptr, nullptr, nullptr,
                                  0);
}

/// Registers such a record, unless one of that name is registered already. Records stay for the
/// life of the process, so a test that registers through this finds its own records again when the
/// process runs it a second time. One that registers with the registry itself is refused then: it
/// holds once in a process.
inline void Register(const std::string& name, QelEntityRuntimeType::Factory factory) {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  if (registry.GetEntityRuntimeType(name, "HOST") != nullptr) return;
  registry.RegisterEntityRuntimeType(NewRecord(name, factory), "");
}

/// Fails rather than hangs. A thread that hangs is left behind, with references into the caller's
/// frame: the test has failed by then, and the process ends with it.
inline void RunWithin(const std::function<void()>& act) {
  std::packaged_task<void()> task(act);
  std::future<void> done = task.get_future();
  std::thread(std::move(task)).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "it hangs";
  done.get();
}

template <class Entity>
QelEntityPtr CopyOf(const QelEntity& entity) {
  return QelEntityPtr(new Entity(dynamic_cast<const Entity&>(entity)));
}

/// A case of a table, run by `RunWithin`.
struct HostCase {
  const char* name;
  void (*run)();
};

inline void PrintTo(const HostCase& item, std::ostream* out) { *out << item.name; }

inline std::string NameOfCase(const testing::TestParamInfo<HostCase>& item) {
  return item.param.name;
}

/// The name that the registry gives, or "unknown".
inline std::string NameOf(const QelEntity& entity) {
  try {
    return entity.GetQelClassName();
  } catch (const std::logic_error&) {
    return "unknown";
  }
}

}  // namespace QEL_BASE
