#pragma once

#include <thread>
#include <type_traits>
#include <utility>

/// A thread that is joined where it goes out of scope, as std::jthread is, which the standard
/// library of Clang 14 lacks.
class JoinedThread {
 public:
  template <class Function,
            class = std::enable_if_t<!std::is_same_v<std::decay_t<Function>, JoinedThread>>>
  explicit JoinedThread(Function&& function) : thread_(std::forward<Function>(function)) {}
  JoinedThread(JoinedThread&&) noexcept = default;
  JoinedThread& operator=(JoinedThread&&) = delete;
  ~JoinedThread() {
    if (thread_.joinable()) thread_.join();
  }

  void join() { thread_.join(); }

 private:
  std::thread thread_;
};
