// The output directory is qelgen's: it makes it, or takes an empty one, and marks it with a file at
// its root before anything else; then all in it is qelgen's to replace or remove. Nothing outside
// it is written or removed, no link in it is followed, and no filesystem mounted or bound in it is
// entered. It may neither hold nor lie in a directory of the schema, whose links are read as what
// they lead to. A run locks the directory and checks all that can fail before it writes anything;
// only then does it make the directories missing above it. It writes each file, new directory and
// the marker beside its place and renames it into place, so a stopped run leaves only whole files.
//
// Exit statuses: 0 done; 1 the schema refused; 2 called wrongly (the arguments, a schema directory
// or a listing that cannot be found, a listed macro that meets the code's own words, an output that
// overlaps the schema), or the output or the list of files not written; 3 qelgen failed itself. It
// reads the listings, then the schema, then writes the output, and the first fault ends the run.
// docs/architecture.md says all this at length.
#include "Files.h"

#include <QelBase/internal/Escape.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace qelgen {
namespace {

namespace fs = std::filesystem;

// What the marker holds. A file of its name that holds anything else is not qelgen's.
constexpr std::string_view kMarkerText =
    "qelgen writes this directory, and replaces or removes anything in it.\n";
// Where a changed file, a new directory or the marker is written, beside its place. No generated
// path begins with a point.
constexpr std::string_view kNewFile = ".qelgen-new";
// The list of what it wrote that qelgen kept in its directories before it marked them.
constexpr std::string_view kOldList = ".qelgen-files";

[[noreturn]] void Fail(const fs::path& path, const std::string& what) {
  throw FileError(path, what + ": " + std::generic_category().message(errno));
}

Identity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// An open file, closed with its holder; so is a lock on it released.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  OpenFile(OpenFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  OpenFile& operator=(OpenFile&&) = delete;
  ~OpenFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  bool IsOpen() const { return descriptor_ >= 0; }
  int Get() const { return descriptor_; }

  // Up to `size` bytes from where the file stands, fewer only at its end.
  std::string Read(std::size_t size, const fs::path& path) const {
    std::string text(size, '\0');
    std::size_t done = 0;
    while (done < size) {
      const ssize_t count = ::read(descriptor_, text.data() + done, size - done);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) Fail(path, "cannot be read");
      if (count == 0) break;
      done += static_cast<std::size_t>(count);
    }
    text.resize(done);
    return text;
  }

 private:
  int descriptor_;
};

// Makes the file at `path`, where nothing stands, so that no other name of a file is written.
void Write(const fs::path& path, std::string_view text) {
  const OpenFile file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.IsOpen()) Fail(path, "cannot be written");
  while (!text.empty()) {
    const ssize_t count = ::write(file.Get(), text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) Fail(path, "cannot be written");
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

void MakeDirectory(const fs::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) Fail(path, "cannot be made");
}

// An open directory, closed with its holder.
struct CloseDirectory {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using OpenDirectory = std::unique_ptr<DIR, CloseDirectory>;

// Calls `enter(path, status)` for `directory` and each directory below it, as it opens it, and
// `visit(path, type)` for everything that it holds, by its path relative to `directory` (empty for
// `directory` itself) and with its own type, a link's being a link. `visit` answers the type by
// which the entry is walked on: what it holds follows a directory, and a link is followed only
// where it answers a directory. What cannot be read is reported at its own path.
template <class Enter, class Visit>
void Walk(const fs::path& directory, Enter enter, Visit visit) {
  std::vector<std::pair<std::string, bool>> unread = {{"", true}};  // Each with whether to follow.
  while (!unread.empty()) {
    const auto [relative, follow] = std::move(unread.back());
    unread.pop_back();
    const fs::path current = relative.empty() ? directory : directory / relative;
    // What was a directory and is a link now is not followed.
    const int descriptor =
        ::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    const OpenDirectory opened(descriptor < 0 ? nullptr : ::fdopendir(descriptor));
    struct stat status = {};
    if (!opened || ::fstat(descriptor, &status) != 0) {
      const int fault = errno;
      if (descriptor >= 0 && !opened) ::close(descriptor);
      errno = fault;
      Fail(current, "cannot be read");
    }
    enter(relative, status);
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(opened.get());
      if (entry == nullptr && errno != 0) Fail(current, "cannot be read");
      if (entry == nullptr) break;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = relative.empty() ? std::string(name) : relative + '/' + entry->d_name;
      // The directory tells the type of most entries; a look at the entry itself, the rest.
      fs::file_type type = entry->d_type == DT_DIR   ? fs::file_type::directory
                           : entry->d_type == DT_REG ? fs::file_type::regular
                           : entry->d_type == DT_LNK ? fs::file_type::symlink
                                                     : fs::file_type::unknown;
      if (entry->d_type == DT_UNKNOWN) {
        std::error_code error;
        type = fs::symlink_status(current / name, error).type();
      }
      if (visit(path, type) == fs::file_type::directory) {
        unread.emplace_back(std::move(path), type == fs::file_type::symlink);
      }
    }
  }
}

// The output directory's path as the system reads it once the directories missing from it are
// made: without `.`, and without each `..` that follows a missing directory, and that directory;
// and those that are missing, each after the one above it.
struct Destination {
  fs::path directory;
  std::vector<fs::path> missing;
};

Destination Resolve(const fs::path& output) {
  Destination destination{output.root_path(), {}};
  fs::path& path = destination.directory;
  std::vector<fs::path>& missing = destination.missing;
  for (const fs::path& part : output.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (part == ".." && !missing.empty()) {
      path = path.parent_path();
      missing.pop_back();
      continue;
    }
    path /= part;
    struct stat status = {};
    if (missing.empty() && ::lstat(path.c_str(), &status) == 0) continue;
    if (missing.empty() && errno != ENOENT) Fail(path, "cannot be read");
    if (part.native().size() > NAME_MAX) {
      throw FileError(path, "has a longer name than the system takes");
    }
    missing.push_back(path);
  }
  if (path.empty()) path = ".";
  return destination;
}

// Whether `directory` holds anything but the file beside the marker's place, which a run that was
// stopped may have left as it wrote the marker.
bool HoldsAnything(const fs::path& directory) {
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; entry != end; entry.increment(error)) {
    if (entry->path().filename() != kNewFile ||
        entry->symlink_status(error).type() != fs::file_type::regular) {
      return true;
    }
  }
  if (error) throw FileError(directory, "cannot be read: " + error.message());
  return false;
}

// The directory, locked, and whether this run marked it.
struct Claimed {
  OpenFile lock;
  bool marked = false;
};

// Opens `directory` and locks it, waiting while another run holds it, once it is known to be
// qelgen's: one that it marked, or an empty one, or none, which it makes and marks. Refuses
// anything else, having written nothing.
Claimed Claim(const fs::path& directory) {
  const fs::path marker = directory / kMarker;
  const auto refuse = [&] {
    throw FileError(marker,
                    "is not the marker that qelgen writes in a directory of its own: move the "
                    "directory away");
  };
  bool told = false;
  for (;;) {
    OpenFile held(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (!held.IsOpen()) {
      const int fault = errno;
      if (::lstat(directory.c_str(), &status) != 0) {
        if (errno != ENOENT) Fail(directory, "cannot be read");
        if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
          Fail(directory, "cannot be made");
        }
        continue;
      }
      if (S_ISLNK(status.st_mode)) {
        throw FileError(directory, "is a link, where the directory of generated files belongs");
      }
      if (!S_ISDIR(status.st_mode)) {
        throw FileError(directory, "is a file, where the directory of generated files belongs");
      }
      errno = fault;
      Fail(directory, "cannot be read");
    }
    if (::flock(held.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) Fail(directory, "cannot be locked");
      if (!std::exchange(told, true)) {
        std::fprintf(stderr, "%s\n",
                     QEL_BASE::Escape(directory.string() +
                                      ": note: waiting for another run of qelgen, which writes "
                                      "this directory")
                         .c_str());
      }
      while (::flock(held.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) Fail(directory, "cannot be locked");
      }
    }
    // While this run waited, another may have removed the directory and made it anew.
    struct stat standing = {};
    if (::fstat(held.Get(), &status) != 0) Fail(directory, "cannot be read");
    if (::lstat(directory.c_str(), &standing) != 0) {
      if (errno == ENOENT) continue;
      Fail(directory, "cannot be read");
    }
    if (IdentityOf(standing) != IdentityOf(status)) continue;

    // Not blocking, so that a pipe of that name is refused rather than waited for.
    const OpenFile file(::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.IsOpen()) {
      if (::fstat(file.Get(), &status) != 0) Fail(marker, "cannot be read");
      if (!S_ISREG(status.st_mode) || file.Read(kMarkerText.size() + 1, marker) != kMarkerText) {
        refuse();
      }
      return {std::move(held), false};
    }
    if (errno == ELOOP) refuse();
    if (errno != ENOENT) Fail(marker, "cannot be read");
    if (HoldsAnything(directory)) {
      if (fs::exists(fs::symlink_status(directory / kOldList))) {
        throw FileError(directory,
                        "was written by an older qelgen, which did not mark it as its own: "
                        "remove it, and qelgen writes it anew");
      }
      throw FileError(directory, "is not qelgen's, as it is not empty and has no marker " +
                                     std::string(kMarker) + ": move it away");
    }
    const fs::path beside = directory / kNewFile;
    if (::unlink(beside.c_str()) != 0 && errno != ENOENT) Fail(beside, "cannot be removed");
    Write(beside, kMarkerText);
    if (std::rename(beside.c_str(), marker.c_str()) != 0) Fail(marker, "cannot be made");
    return {std::move(held), true};
  }
}

// The directories that `files` need below the output directory, each after those above it.
std::set<std::string> DirectoriesOf(const Files& files) {
  std::set<std::string> directories;
  for (const auto& file : files) {
    for (std::size_t slash = file.first.find('/'); slash != std::string::npos;
         slash = file.first.find('/', slash + 1)) {
      directories.insert(file.first.substr(0, slash));
    }
  }
  return directories;
}

// Whether the regular file at `path` holds `text`. One that cannot be read is written anew.
bool Holds(const fs::path& path, std::string_view text) {
  const OpenFile file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status = {};
  if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 ||
      static_cast<std::uintmax_t>(status.st_size) != text.size()) {
    return false;
  }
  try {
    return file.Read(text.size(), path) == text;
  } catch (const FileError&) {
    return false;
  }
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

struct Plan {
  std::vector<std::string> stale;           // What it writes no longer, below what it holds.
  std::vector<std::string> newDirectories;  // Each below those above it.
  std::vector<Files::const_pointer> changed;
  Rewritten rewritten;
};

// What a directory at `place` in the output is, which the schema was read from at `inSchema`:
// named as the schema names it, where that is another name.
std::string AsOfTheSchema(const fs::path& place, const fs::path& inSchema) {
  return (inSchema == place ? std::string("is a directory") : "is " + inSchema.string()) +
         " of the schema";
}

constexpr std::string_view kMounted =
    "is where another filesystem is mounted, which qelgen leaves alone: unmount it or move it away";

// Refuses a mount point below `directory`, as the system's table of mounts lists it: one of the
// filesystem that holds the directory, bound there, or a file mounted over a file, has the device
// of the directory, by which the walk tells the others.
void RefuseMountsBelow(const fs::path& directory) {
  std::ifstream table("/proc/self/mountinfo");
  std::error_code error;
  const fs::path real = fs::canonical(directory, error);
  if (!table || error) return;
  const std::string below = real.native().ends_with('/') ? real.native() : real.native() + '/';
  for (std::string line; std::getline(table, line);) {
    // The fifth field, in which a space, a tab, a line break and a backslash are written in octal.
    std::size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
    if (at == std::string::npos) continue;
    std::string point;
    for (++at; at < line.size() && line[at] != ' '; ++at) {
      if (line[at] == '\\' && at + 3 < line.size()) {
        point += static_cast<char>((line[at + 1] - '0') * 64 + (line[at + 2] - '0') * 8 +
                                   (line[at + 3] - '0'));
        at += 3;
      } else {
        point += line[at];
      }
    }
    if (point.starts_with(below)) {
      throw FileError(directory / point.substr(below.size()), std::string(kMounted));
    }
  }
}

// What making `directory` hold `files` changes, and a check that all of it can be done.
Plan PlanWriting(const fs::path& directory, const Files& files, const SchemaPlaces& schema) {
  RefuseMountsBelow(directory);
  std::map<std::string, fs::file_type> standing;
  dev_t device = 0;
  Walk(
      directory,
      [&](const std::string& path, const struct stat& status) {
        const auto at = [&] { return path.empty() ? directory : directory / path; };
        if (path.empty()) device = status.st_dev;
        if (status.st_dev != device) throw FileError(at(), std::string(kMounted));
        const Identity identity = IdentityOf(status);
        for (const auto* places : {&schema.directories, &schema.linkedFiles}) {
          if (const auto found = places->find(identity); found != places->end()) {
            const std::string what = places == &schema.linkedFiles
                                         ? "holds " + found->second.string() + " of the schema"
                                         : AsOfTheSchema(at(), found->second);
            throw FileError(at(), what +
                                      ", which qelgen would remove: write the generated files "
                                      "elsewhere");
          }
        }
      },
      [&](const std::string& path, fs::file_type type) {
        if (path != kMarker) standing.emplace(path, type);
        return type;
      });
  const std::set<std::string> directories = DirectoriesOf(files);
  Plan plan;
  std::string first;  // Of what it changes, by path.
  const auto count = [&](const std::string& path) {
    if (plan.rewritten.count++ == 0 || path < first) first = path;
  };
  for (const auto& [path, type] : standing) {
    const bool isKept = type == fs::file_type::directory
                            ? directories.contains(path)
                            : type == fs::file_type::regular && files.contains(path);
    if (isKept) continue;
    plan.stale.push_back(path);
    if (type != fs::file_type::directory) count(path);
  }
  for (const std::string& place : directories) {
    const auto found = standing.find(place);
    if (found == standing.end() || found->second != fs::file_type::directory) {
      plan.newDirectories.push_back(place);
    }
  }
  for (const auto& file : files) {
    const auto found = standing.find(file.first);
    if (found != standing.end() && found->second == fs::file_type::regular &&
        Holds(directory / file.first, file.second)) {
      continue;
    }
    plan.changed.push_back(&file);
    count(file.first);
  }
  if (plan.rewritten.count > 0) plan.rewritten.first = directory / first;
  // Deepest first, so that a directory is empty when it is removed: what a directory holds is
  // named after it.
  std::reverse(plan.stale.begin(), plan.stale.end());

  // Each directory in which something is made, replaced or removed must let it be.
  std::set<std::string> touched;
  const std::set<std::string> made(plan.newDirectories.begin(), plan.newDirectories.end());
  for (const std::string& path : plan.stale) touched.insert(ParentOf(path));
  for (const std::string& path : plan.newDirectories) touched.insert(ParentOf(path));
  for (const auto* file : plan.changed) touched.insert(ParentOf(file->first));
  for (const std::string& place : touched) {
    const fs::path path = directory / place;
    if (!made.contains(place) && ::access(path.c_str(), W_OK | X_OK) != 0) {
      Fail(path, "cannot be written");
    }
  }
  return plan;
}

}  // namespace

FileError::FileError(const fs::path& path, const std::string& reason)
    : std::runtime_error(QEL_BASE::Escape(path.string() + ": error: " + reason)) {}

std::string ReadFile(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) throw FileError(path, "cannot be read: " + error.message());
  std::string text(size, '\0');
  std::ifstream stream(path, std::ios::binary);
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    throw FileError(path, "cannot be read");
  }
  return text;
}

// The schema directory is the user's: a link in it is read as what it leads to, but a directory
// only once, so that a link that leads back above itself is refused.
Files ReadSchemaFiles(const fs::path& directory, SchemaPlaces* places) {
  SchemaPlaces own;
  SchemaPlaces& read = places == nullptr ? own : *places;
  Files files;
  Walk(
      directory,
      [&](const std::string& path, const struct stat& status) {
        const fs::path at = path.empty() ? directory : directory / path;
        const auto [first, isNew] = read.directories.emplace(IdentityOf(status), at);
        if (!isNew) {
          throw FileError(at,
                          "leads to " + first->second.string() + ", which qelgen reads already");
        }
      },
      [&](const std::string& path, fs::file_type type) {
        const fs::path at = directory / path;
        if (type == fs::file_type::symlink) {
          struct stat status = {};
          if (::stat(at.c_str(), &status) != 0) Fail(at, "is a link that cannot be followed");
          type = S_ISDIR(status.st_mode)   ? fs::file_type::directory
                 : S_ISREG(status.st_mode) ? fs::file_type::regular
                                           : fs::file_type::unknown;
          // No output may hold the directory of a file that the schema reads.
          std::error_code error;
          if (type == fs::file_type::regular && path.ends_with(".schema") &&
              ::stat(fs::canonical(at, error).parent_path().c_str(), &status) == 0 && !error) {
            read.linkedFiles.emplace(IdentityOf(status), at);
          }
        }
        if (type == fs::file_type::regular && path.ends_with(".schema")) {
          files[path] = ReadFile(at);
        }
        return type;
      });
  if (files.empty()) throw FileError(directory, "holds no schema files");
  return files;
}

Rewritten WriteGeneratedFiles(const fs::path& output, const Files& files,
                              const SchemaPlaces& schema) {
  const Destination destination = Resolve(output);
  const fs::path& directory = destination.directory;
  // Every path that it writes must fit, beside its place as well: `directory`/.qelgen-new/`file`.
  const std::size_t length = directory.native().size() + kNewFile.size() + 2;
  for (const auto& file : files) {
    if (length + file.first.size() >= PATH_MAX) {
      throw FileError(directory / file.first, "is a longer path than the system takes");
    }
  }
  // The directory that stands, or the one in which the missing ones are made.
  const fs::path standing =
      destination.missing.empty() ? directory : destination.missing.front().parent_path();
  struct stat status = {};
  if (::stat(standing.empty() ? "." : standing.c_str(), &status) == 0) {
    if (const auto found = schema.directories.find(IdentityOf(status));
        found != schema.directories.end()) {
      const std::string what =
          !destination.missing.empty()
              ? "lies in " + found->second.string() + ", which qelgen reads as the schema"
              : AsOfTheSchema(directory, found->second) + ", which qelgen reads";
      throw FileError(directory, what + ": write the generated files elsewhere");
    }
  }
  // Those above it; the directory itself is made where it is claimed.
  for (std::size_t made = 0; made + 1 < destination.missing.size(); ++made) {
    const fs::path& parent = destination.missing[made];
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) Fail(parent, "cannot be made");
  }

  const Claimed claimed = Claim(directory);
  Plan plan = PlanWriting(directory, files, schema);
  for (const std::string& path : plan.stale) {
    if (std::remove((directory / path).c_str()) != 0 && errno != ENOENT) {
      Fail(directory / path, "cannot be removed");
    }
  }
  // A new directory is made beside its place with all that it holds, and renamed into place.
  const std::set<std::string> made(plan.newDirectories.begin(), plan.newDirectories.end());
  for (const std::string& place : plan.newDirectories) {
    if (made.contains(ParentOf(place))) continue;  // Made with the one above it.
    const fs::path beside = (directory / place).parent_path() / kNewFile;
    const std::string prefix = place + '/';  // What it holds follows it, in order.
    MakeDirectory(beside);
    for (auto below =
             std::upper_bound(plan.newDirectories.begin(), plan.newDirectories.end(), place);
         below != plan.newDirectories.end() && below->starts_with(prefix); ++below) {
      MakeDirectory(beside / below->substr(prefix.size()));
    }
    for (auto file = files.lower_bound(prefix);
         file != files.end() && file->first.starts_with(prefix); ++file) {
      Write(beside / file->first.substr(prefix.size()), file->second);
    }
    if (std::rename(beside.c_str(), (directory / place).c_str()) != 0) {
      Fail(directory / place, "cannot be made");
    }
  }
  for (const auto* file : plan.changed) {
    if (made.contains(ParentOf(file->first))) continue;
    const fs::path target = directory / file->first;
    const fs::path beside = target.parent_path() / kNewFile;
    Write(beside, file->second);
    if (std::rename(beside.c_str(), target.c_str()) != 0) Fail(target, "cannot be replaced");
  }
  // What a run changes in a directory that it marked is all that it writes, and nothing to say.
  return claimed.marked ? Rewritten{} : plan.rewritten;
}

}  // namespace qelgen
