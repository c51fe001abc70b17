// Acting on files through descriptors: each directory opened beneath the one that holds it without
// following a link, each file by its name in the directory that holds it, each entry looked at
// with its mount and attributes, and a tree walked with the descriptors of one path only open.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Files.h"

namespace qelgen {

namespace fs = std::filesystem;

// Where a changed file, a new directory or the marker is written, beside its place. No generated
// path begins with a point.
constexpr std::string_view kScratch = ".qelgen-new";

// Throws the fault of `path`: `what`, and the reason that errno gives.
[[noreturn]] void Fail(const fs::path& path, const std::string& what);

// Where the file that `status` describes stands.
Identity IdentityOf(const struct stat& status);

// The path of the directory that holds `path`, relative to the same, and its name there.
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);

// `path` below `directory`, or `directory` itself where `path` is empty.
fs::path Below(const fs::path& directory, const std::string& path);

// `path`, or what it makes where it is a function: a path is made only to say a fault, as making
// one for each file that a walk reads costs more than the read.
template <class Path>
fs::path Named(const Path& path) {
  if constexpr (std::is_invocable_v<const Path&>) {
    return path();
  } else {
    return path;
  }
}

// An open file or directory, closed with its holder; so is a lock on it released.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  bool IsOpen() const { return descriptor_ >= 0; }
  int Get() const { return descriptor_; }
  // Whether closing it succeeded, as a filesystem may report a lost write only then.
  bool Close() { return ::close(std::exchange(descriptor_, -1)) == 0; }

  // Up to `size` bytes from where the file stands, fewer only at its end; `path` is a path or
  // what makes one, where a read fails.
  template <class Path>
  std::string Read(std::size_t size, const Path& path) const {
    std::string text(size, '\0');
    text.resize(ReadInto(text.data(), size, path));
    return text;
  }

  // All that is left of the file, also where it grew since it was looked at: its end is found
  // through a small buffer.
  std::string ReadAll(const fs::path& path) const;

 private:
  // Reads up to `size` bytes into `to`, fewer only at the file's end, and answers how many.
  template <class Path>
  std::size_t ReadInto(char* to, std::size_t size, const Path& path) const {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t count = ::read(descriptor_, to + done, size - done);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) Fail(Named(path), "cannot be read");
      if (count == 0) break;
      done += static_cast<std::size_t>(count);
    }
    return done;
  }

  int descriptor_ = -1;
};

// The directory `name` in the one that `directory` holds, never by a link, or none, with errno.
Descriptor OpenBeneath(int directory, const char* name, int flags = O_RDONLY);

// The file `name` in `directory`, opened to be read, or none; a link only where `followsALink`.
// Not blocking, so that a pipe that stands for a file is not waited for.
Descriptor OpenToRead(int directory, const char* name, bool followsALink = false);

// Makes the file `name` in `directory`, where nothing stands, so that no other name of a file is
// written, and reports `path`, the place that it is written for, where it cannot be written whole:
// also where closing it fails, as a filesystem over a network says of a write that it lost.
void Write(int directory, const char* name, std::string_view text, const fs::path& path);

// Renames what was made beside `name` in `directory` into its place, `path`, or fails with `what`.
void RenameIntoPlace(int directory, const char* name, const fs::path& path, const char* what);

// Writes `text` beside `name` in `directory`, and renames it into its place, `path`.
void WriteBeside(int directory, const char* name, std::string_view text, const fs::path& path,
                 const char* failure);

// The names that a directory holds, but `.` and `..`, each with the type that the directory tells.
using Names = std::vector<std::pair<std::string, unsigned char>>;
Names NamesIn(int directory, const fs::path& path);

// The type of a directory's entry, as the directory tells it, of a file of this mode.
unsigned char TypeOf(mode_t mode);

// What a directory of the output, or an entry in one, is, and whether it begins a mount.
struct Look {
  Identity identity;
  mode_t mode = 0;
  std::uint64_t size = 0;
  std::uint64_t mount = 0;
  bool knowsMount = false;  // Whether the system said its mount.
  bool isMountRoot = false;
  bool knowsMountRoot = false;   // Whether the system said if it begins one.
  std::uint64_t attributes = 0;  // Of STATX_ATTR_APPEND and STATX_ATTR_IMMUTABLE, those it has.
};

// Fills `look` with what `name` in `directory` is, not following it, or `directory` itself where
// `name` is empty; false, with errno, where the system cannot say.
bool LooksAt(int directory, const char* name, Look& look);

// Looks at `name` in `directory` without following it, or at `directory` itself where `name` is
// empty; `path` names it, or makes its name, where that fails.
template <class Path>
Look LookAt(int directory, const char* name, const Path& path) {
  Look look;
  if (!LooksAt(directory, name, look)) Fail(Named(path), "cannot be read");
  return look;
}

// What refuses an entry that begins a mount in the directory of `parent`, or nothing: by its
// device, the system's number of its mount, or its word that a mount begins there, as one of the
// filesystem that holds the directory, bound there, has the device of the directory. Where the
// system says neither, it cannot be told from one.
std::string_view MountFault(const Look& look, const Look& parent);

// Refuses an entry that MountFault finds a fault of, with `path`.
template <class Path>
void RefuseAMount(const Look& look, const Look& parent, const Path& path) {
  if (const std::string_view fault = MountFault(look, parent); !fault.empty()) {
    throw FileError(Named(path), std::string(fault));
  }
}

// Makes the directory `name` in `directory`, where nothing stands or, where `mayStand`, where
// another run made it, and opens it; reports `path`, its place, where either fails. What was
// bound or mounted there since it was made is refused, before anything is written into it.
Descriptor MakeBeneath(int directory, const char* name, const fs::path& path,
                       bool mayStand = false);

// A directory being walked: a descriptor of it, its path below the top, its names, of which
// `seen` have been walked, and what a look at it found, where one was needed.
struct Level {
  Descriptor directory;
  std::string path;
  Names names;
  Look look = {};
  std::size_t seen = 0;
};

// Walks a tree from `top` depth first, with the descriptors of one path only open:
// `visit(holder, name, type, path)` meets each entry, in the order of its directory's names, and
// answers the level of a directory to walk next, or one with no descriptor.
template <class Visit>
void WalkTree(Level top, const Visit& visit) {
  std::vector<Level> levels;
  levels.push_back(std::move(top));
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.seen == level.names.size()) {
      levels.pop_back();
      continue;
    }
    const auto [name, type] = std::move(level.names[level.seen++]);
    std::string path = level.path.empty() ? name : level.path + '/' + name;
    Level next = visit(std::as_const(level), name, type, std::move(path));
    if (next.directory.IsOpen()) levels.push_back(std::move(next));
  }
}

}  // namespace qelgen
