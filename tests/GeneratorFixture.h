// What the generator's tests of the file system share: a scratch tree, a snapshot of one, a run in
// a process of its own, and a hold on the system calls of a run.
#pragma once

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "Emitters.h"
#include "Files.h"
#include "JoinedThread.h"
#include "Names.h"

namespace qelgen {

namespace fs = std::filesystem;

// Whom a test that runs as root runs as where root could do what others cannot.
constexpr uid_t kNobody = 65534;

// As a compiler would list them: the names of the schema below that meet macros.
constexpr std::string_view kMacroListing =
    "#define EOF (-1)\n#define EINVAL 22\n#define NULL __null\n#define errno (*__errno_location "
    "())\n"
    "#define linux 1\n#define assert(expr) (static_cast <bool> (expr) ? void (0) : abort())\n"
    "#define VisitPLAIN\n#define IsWORDS\n#define kind_map\n";

inline Files FilesOf(const std::string& schema) {
  return Generate(ReadDeclarations({{"entities/area/a.schema", schema}}), ReadMacros(kMacroListing))
      .files;
}

// A directory of the test's own, removed with it, where the output and what stands outside it go.
struct Scratch {
  explicit Scratch(const std::string& name)
      : root(fs::path(testing::TempDir()) / (name + std::to_string(getpid()))),
        out(root / "out"),
        elsewhere(root / "elsewhere") {
    fs::remove_all(root);
    fs::create_directories(elsewhere / "deep");
    std::ofstream(elsewhere / "a.txt") << "outside";
    std::ofstream(elsewhere / "deep/b.txt") << "outside too";
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root;
  fs::path out;
  fs::path elsewhere;
};

// Everything below `directory`, each with what it is: a directory, a link and its target, a file
// and what it holds, or something else.
inline std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(fs::symlink_status(directory))) return tree;
  if (fs::is_symlink(directory)) return {{"", "-> " + fs::read_symlink(directory).string()}};
  if (!fs::is_directory(directory)) return {{"", ReadFile(directory)}};
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string& what = tree[entry.path().lexically_relative(directory).string()];
    if (entry.is_symlink()) {
      what = "-> " + fs::read_symlink(entry).string();
    } else if (entry.is_directory()) {
      what = "/";
    } else if (entry.is_regular_file()) {
      what = ReadFile(entry.path());
    } else {
      what = "neither a file nor a directory";
    }
  }
  return tree;
}

// What qelgen leaves in a directory of its own that it makes for `files`.
inline std::map<std::string, std::string> FreshTree(const Files& files) {
  const fs::path out = fs::path(testing::TempDir()) / ("qelgen-fresh" + std::to_string(getpid()));
  fs::remove_all(out);
  WriteGeneratedFiles(out, files);
  std::map<std::string, std::string> tree = Snapshot(out);
  fs::remove_all(out);
  return tree;
}

const char* const kSchemaBefore = "entity A 11\nentity B 12\nenumeration E\n  X";
const char* const kSchemaAfter = "entity A 11\n  x real\nentity C 12\nselect S\n  A";

// What `run` answers in a process of its own, which it may change as it likes: its mounts, its
// user, its working directory.
inline std::string InAChild(const std::function<std::string()>& run) {
  std::array<int, 2> channel = {};
  if (pipe(channel.data()) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::string said = run();
    _exit(write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string said;
  std::array<char, 4096> part = {};
  for (ssize_t count = 0; (count = read(channel[0], part.data(), part.size())) > 0;) {
    said.append(part.data(), static_cast<std::size_t>(count));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return said;
}

// What a run that writes `files` into `out` says: its fault, or "written".
inline std::string Written(const fs::path& out, const Files& files) {
  try {
    WriteGeneratedFiles(out, files);
    return "written";
  } catch (const FileError& error) {
    return error.what();
  }
}

// Runs `run` on a thread of its own, each of whose `calls` waits until `answer` has answered it:
// 0 to let it go on, or the errno with which it fails. False where the system cannot hold calls.
inline bool HoldingCalls(const std::vector<long>& calls, const std::function<void()>& run,
                         const std::function<int(const seccomp_notif&)>& answer) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const long call : calls) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
  std::atomic<int> listener = -2;
  std::atomic<bool> done = false;
  const JoinedThread held([&] {
    // Only this thread is held, and it lets no call go by that the test did not answer.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
      listener = -1;
      return;
    }
    listener = static_cast<int>(
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    if (listener >= 0) run();
    done = true;
  });
  while (listener == -2) std::this_thread::yield();
  if (listener < 0) return false;
  while (!done) {
    pollfd waiting = {listener, POLLIN, 0};
    if (poll(&waiting, 1, 10) <= 0 || (waiting.revents & POLLIN) == 0) continue;
    seccomp_notif call = {};
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
    seccomp_notif_resp response = {};
    response.id = call.id;
    const int error = answer(call);
    response.error = -error;
    response.flags = error == 0 ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
    ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
  }
  close(listener);
  return true;
}

}  // namespace qelgen
