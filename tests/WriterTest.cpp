// The protections of the writer that a plain run never meets: each test makes the situation that
// one of them is there for, and finds that nothing outside the output changes and that the run
// does not report success.
#include <QelBase/internal/Escape.h>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "GeneratorFixture.h"

namespace qelgen {
namespace {

// The calls that open a file by its name in a directory.
const std::vector<long> kOpens = {SYS_openat,
#ifdef SYS_openat2
                                  SYS_openat2
#endif
};

// What an argument of a held call points to. The held thread is one of this process, so it points
// into this process's memory.
template <class Pointed>
const Pointed* PointedTo(std::uint64_t argument) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): an address, as the system passes it.
  return reinterpret_cast<const Pointed*>(argument);
}

// The name that a held call of kOpens opens, and its flags.
std::string_view NameOf(const seccomp_notif& call) { return PointedTo<char>(call.data.args[1]); }

std::uint64_t FlagsOf(const seccomp_notif& call) {
#ifdef SYS_openat2
  if (call.data.nr == SYS_openat2) return PointedTo<open_how>(call.data.args[2])->flags;
#endif
  return call.data.args[2];
}

// A directory of the output that is swapped, as the run opens it again to act in it after its
// walk, for one moved in from outside is not the one that the walk checked: the run leaves it as it
// stands and fails.
TEST(Writer, LeavesADirectoryMovedInAfterTheWalk) {
  const Scratch scratch("qelgen-moved-in");
  const fs::path& out = scratch.out;
  WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
  // Of the names that the run removes or writes in entities/area.
  const fs::path outside = scratch.elsewhere / "area";
  fs::create_directories(outside);
  for (const char* name : {"A.h", "B.h", "notes.txt"}) std::ofstream(outside / name) << "outside";
  const auto before = Snapshot(outside);
  int opened = 0;  // Of entities/area; the walk's is the first.
  std::string said;
  const bool held = HoldingCalls(
      kOpens, [&] { said = Written(out, FilesOf(kSchemaAfter)); },
      [&](const seccomp_notif& call) {
        if (NameOf(call) == "area" && ++opened == 2) {
          fs::rename(out / "entities/area", scratch.root / "moved");
          fs::rename(outside, out / "entities/area");
        }
        return 0;
      });
  if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
  ASSERT_GE(opened, 2);
  EXPECT_THAT(said, testing::StartsWith((out / "entities/area").string() + ": error: "));
  EXPECT_EQ(Snapshot(out / "entities/area"), before) << said;
}

// A directory that the run found empty, and would mark as its own, is not the run's to empty: a
// file put in it before the walk meets it is the user's, and the run leaves it and fails.
TEST(Writer, LeavesAFilePutInAnEmptyDirectoryAfterTheClaim) {
  const Scratch scratch("qelgen-put-in");
  const fs::path& out = scratch.out;
  fs::create_directories(out);
  bool put = false;
  std::string said;
  const bool held = HoldingCalls(
      kOpens, [&] { said = Written(out, FilesOf(kSchemaBefore)); },
      [&](const seccomp_notif& call) {
        // The walk opens the output again, as a path, before it reads its names.
        if (!put && NameOf(call) == "." && (FlagsOf(call) & O_PATH) != 0) {
          std::ofstream(out / "notes.txt") << "mine";
          put = true;
        }
        return 0;
      });
  if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
  ASSERT_TRUE(put);
  EXPECT_THAT(said, testing::StartsWith((out / "notes.txt").string() + ": error: "));
  EXPECT_EQ(Snapshot(out), (std::map<std::string, std::string>{{"notes.txt", "mine"}})) << said;
}

// The file written beside its place is made where nothing stands: a link planted there just before
// the run opens it leads nothing to the file that it names, and the run fails.
TEST(Writer, WritesNoScratchFileThroughALinkPlantedThere) {
  const Scratch scratch("qelgen-planted");
  const auto outside = Snapshot(scratch.elsewhere);
  bool planted = false;
  std::string said;
  const bool held = HoldingCalls(
      kOpens, [&] { said = Written(scratch.out, FilesOf(kSchemaBefore)); },
      [&](const seccomp_notif& call) {
        if (!planted && (FlagsOf(call) & O_CREAT) != 0 && NameOf(call) == ".qelgen-new") {
          planted = symlinkat((scratch.elsewhere / "a.txt").c_str(),
                              static_cast<int>(call.data.args[0]), ".qelgen-new") == 0;
        }
        return 0;
      });
  if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
  ASSERT_TRUE(planted);
  EXPECT_THAT(said, testing::HasSubstr(": error: cannot be written: "));
  EXPECT_EQ(Snapshot(scratch.elsewhere), outside) << said;
}

// A directory that the run would act in but may not write is found before anything is written,
// whether the run would remove, write or make a directory in it: the strays in the directories
// acted on before it stay. Root may write any directory, so the run drops to another user where
// the test runs as root.
TEST(Writer, FindsADirectoryThatCannotBeWrittenBeforeWriting) {
  struct ReadOnly {
    const char* directory;  // Below the output.
    std::function<void(const fs::path&)> make;
  };
  const std::vector<ReadOnly> cases = {
      {"entities/area", {}},  // Files removed and written.
      {"frame", {}},          // Files written alone.
      {"mine", [](const fs::path& out) { std::ofstream(out / "mine/notes.txt") << "mine"; }},
      {"entities", [](const fs::path& out) { fs::remove_all(out / "entities/area"); }}};
  for (const ReadOnly& readOnly : cases) {
    const Scratch scratch("qelgen-read-only");
    const fs::path& out = scratch.out;
    WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
    fs::create_directories(out / "mine");
    // Strays that a run removes before it acts in any of the directories above.
    for (const char* stray : {"types/notes.txt", "visitor/notes.txt"}) {
      std::ofstream(out / stray) << "mine";
    }
    if (readOnly.make) readOnly.make(out);
    if (geteuid() == 0) {
      for (const auto& entry : fs::recursive_directory_iterator(out)) {
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
      }
      ASSERT_EQ(lchown(out.c_str(), kNobody, kNobody), 0);
    }
    const fs::path directory = out / readOnly.directory;
    fs::permissions(directory,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto tree = Snapshot(out);

    const std::string said = InAChild([&]() -> std::string {
      if (geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        return "no other user";
      }
      return Written(out, FilesOf(kSchemaAfter));
    });
    EXPECT_EQ(said, directory.string() + ": error: cannot be written: Permission denied");
    EXPECT_EQ(Snapshot(out), tree) << readOnly.directory;
    fs::permissions(directory, fs::perms::owner_write, fs::perm_options::add);
  }
}

// A marker is qelgen's only where it holds the marker's text and nothing after it: one followed by
// anything is refused, and the tree left as it was.
TEST(Writer, RefusesAMarkerFollowedByMore) {
  const std::string marker = FreshTree({}).at(std::string(kMarker));
  for (const std::string& after : {std::string("mine\n"), std::string(1, '\0'), marker}) {
    const Scratch scratch("qelgen-marker-and-more");
    const fs::path& out = scratch.out;
    WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
    std::ofstream(out / kMarker, std::ios::binary) << marker << after;
    std::ofstream(out / "notes.txt") << "mine";
    const auto tree = Snapshot(out);
    EXPECT_EQ(Written(out, FilesOf(kSchemaAfter)),
              (out / kMarker).string() +
                  ": error: is not the marker that qelgen writes in a directory of its own: move "
                  "the directory away")
        << QEL_BASE::Escape(after);
    EXPECT_EQ(Snapshot(out), tree) << QEL_BASE::Escape(after);
  }
}

// A generated file that is not of the size that qelgen makes of its path is written anew without
// being read: here a sparse file of a terabyte where a generated header stands.
TEST(Writer, ReadsNoGeneratedFileOfAnotherSize) {
  const Scratch scratch("qelgen-huge");
  const fs::path& out = scratch.out;
  const Files files = FilesOf(kSchemaBefore);
  WriteGeneratedFiles(out, files);
  fs::resize_file(out / "entities/area/A.h", std::uintmax_t{1} << 40);
  EXPECT_EQ(Written(out, files), "written");
  EXPECT_EQ(Snapshot(out), FreshTree(files));
}

// Where the system says neither the mount of an entry nor whether one begins there, as a kernel
// older than statx does on a filesystem that makes no handles, a directory bound in the output
// cannot be told from its own: the run enters none, and refuses with nothing written.
TEST(Writer, RefusesWhereNoMountCanBeTold) {
  const Scratch scratch("qelgen-untold");
  const fs::path& out = scratch.out;
  WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
  const auto tree = Snapshot(out);
  std::string said;
  const bool held = HoldingCalls(
      {SYS_statx, SYS_name_to_handle_at}, [&] { said = Written(out, FilesOf(kSchemaAfter)); },
      [](const seccomp_notif& call) { return call.data.nr == SYS_statx ? ENOSYS : EOPNOTSUPP; });
  if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
  EXPECT_THAT(said,
              testing::AllOf(testing::StartsWith(out.string() + '/'),
                             testing::HasSubstr(": error: cannot be told from a mount point")));
  EXPECT_EQ(Snapshot(out), tree);
}

// A file of the output over which one from outside is bound is refused as a directory would be,
// before anything is written: the run could neither replace nor remove it. Only root can bind one,
// here in a namespace of mounts of the child's own.
TEST(Writer, RefusesAFileBoundInItsDirectory) {
  const Scratch scratch("qelgen-bound-file");
  const fs::path& out = scratch.out;
  WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
  const fs::path point = out / "frame/LoadOrder.cpp";  // Which the run would write again.
  const std::string said = InAChild([&]() -> std::string {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount((scratch.elsewhere / "a.txt").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) !=
            0) {
      return std::string("skip: a file cannot be bound here: ") + std::strerror(errno);
    }
    const auto tree = Snapshot(scratch.root);
    const std::string written = Written(out, FilesOf(kSchemaAfter));
    return written + (Snapshot(scratch.root) == tree ? "" : ", and the tree changed");
  });
  if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
  EXPECT_EQ(said, point.string() +
                      ": error: is where another filesystem is mounted, which qelgen leaves alone: "
                      "unmount it or move it away");
}

// A file that the system takes only in part is written on until the system says why, and is not
// renamed into place: the marker is not there, or each generated file stands whole, as it was or as
// it is now made; and the next run mends the rest. Here the system takes no file past a limit: one
// within the marker's length, where the run marks the directory, or past a few hundred bytes.
TEST(Writer, RenamesNoFileIntoPlaceThatWasWrittenInPart) {
  struct Limit {
    rlim_t bytes;
    bool isMarked;  // Whether the directory is marked before the run.
  };
  const Files before = FilesOf(kSchemaBefore);
  const Files after = FilesOf(kSchemaAfter);
  for (const Limit limit : {Limit{32, false}, Limit{256, true}}) {
    const Scratch scratch("qelgen-in-part");
    const fs::path& out = scratch.out;
    if (limit.isMarked) WriteGeneratedFiles(out, before);
    const std::string said = InAChild([&]() -> std::string {
      const rlimit size = {limit.bytes, limit.bytes};
      if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &size) != 0) {
        return std::string("skip: files cannot be limited here: ") + std::strerror(errno);
      }
      return Written(out, after);
    });
    if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
    EXPECT_THAT(said, testing::EndsWith(": error: cannot be written: File too large"))
        << limit.bytes;
    for (const auto& [path, what] : Snapshot(out)) {
      const auto was = before.find(path);
      if (after.contains(path) && what != after.at(path)) {
        EXPECT_TRUE(limit.isMarked && was != before.end() && what == was->second) << path;
      }
    }
    EXPECT_EQ(Written(out, after), "written") << limit.bytes;
    EXPECT_EQ(Snapshot(out), FreshTree(after)) << limit.bytes;
  }
}

}  // namespace
}  // namespace qelgen
