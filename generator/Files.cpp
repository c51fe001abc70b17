// The output directory is qelgen's. It makes it, or takes an empty one, and marks it as its own
// with a file at its root, the marker, before anything else. From then on all that stands in the
// directory is qelgen's to replace or remove. Nothing outside it is read, written or removed, and
// no link is followed: one inside is removed as a link. What stands where the directory goes and
// is not qelgen's, a file, a link or a directory that holds something and no marker, is refused.
//
// A run holds a lock on the marker from its start to its end, so that runs into one directory take
// turns. It walks the directory to learn what stands there, and checks all that can fail before it
// writes anything. Then it removes what it writes no longer, and writes each changed file, or a new
// directory with all that it holds, beside its place and renames it into place. So a run that is
// stopped leaves only whole files, and the next one mends the rest.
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
// Where a changed file or a new directory is written, beside its place. No generated path begins
// with a point.
constexpr std::string_view kNewFile = ".qelgen-new";
// The list of what it wrote that qelgen kept in its directories before it marked them.
constexpr std::string_view kOldList = ".qelgen-files";

[[noreturn]] void Fail(const fs::path& path, const std::string& what) {
  throw FileError(path, what + ": " + std::generic_category().message(errno));
}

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

void Write(const fs::path& path, std::string_view text) {
  const OpenFile file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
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

// Calls `visit(path, type)` for everything below `directory`, by its path relative to it and with
// its own type, a link's being a link. A directory is visited before what it holds, and no link
// is followed. What cannot be read is reported at its own path.
template <class Visit>
void Walk(const fs::path& directory, Visit visit) {
  std::vector<std::string> unread = {""};
  while (!unread.empty()) {
    const std::string relative = std::move(unread.back());
    unread.pop_back();
    const fs::path current = relative.empty() ? directory : directory / relative;
    // Below the directory itself, what was a directory and is a link now is not followed either.
    const int descriptor = ::open(
        current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (relative.empty() ? 0 : O_NOFOLLOW));
    const OpenDirectory opened(descriptor < 0 ? nullptr : ::fdopendir(descriptor));
    if (!opened) {
      const int fault = errno;
      if (descriptor >= 0) ::close(descriptor);
      errno = fault;
      Fail(current, "cannot be read");
    }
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
      visit(path, type);
      if (type == fs::file_type::directory) unread.push_back(std::move(path));
    }
  }
}

// What stands at `path`, a link followed: not_found where nothing does, or where a link leads to
// nothing.
fs::file_type TypeAt(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error && status.type() != fs::file_type::not_found) {
    throw FileError(path, "cannot be read: " + error.message());
  }
  return status.type();
}

// Whether `directory` holds something other than its marker.
bool HoldsMoreThanTheMarker(const fs::path& directory) {
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; entry != end; entry.increment(error)) {
    if (entry->path().filename() != kMarker) return true;
  }
  if (error) throw FileError(directory, "cannot be read: " + error.message());
  return false;
}

// Opens the marker of `directory` and locks it, waiting while another run holds it, once the
// directory is known to be qelgen's: one that it marked, or an empty one, or none, which it makes
// and marks. Refuses anything else, having written nothing. A marker that is cut short in a
// directory that holds nothing else was being made by a run that was stopped.
OpenFile Claim(const fs::path& directory) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(directory, error).type();
  if (type == fs::file_type::not_found) {
    fs::create_directories(directory, error);
    if (error) throw FileError(directory, "cannot be made: " + error.message());
  } else if (error) {
    throw FileError(directory, "cannot be read: " + error.message());
  } else if (type == fs::file_type::symlink) {
    throw FileError(directory, "is a link, where the directory of generated files belongs");
  } else if (type != fs::file_type::directory) {
    throw FileError(directory, "is a file, where the directory of generated files belongs");
  }
  const fs::path marker = directory / kMarker;
  const auto refuse = [&] {
    throw FileError(marker,
                    "is not the marker that qelgen writes in a directory of its own: move the "
                    "directory away");
  };
  for (;;) {
    // Not blocking, so that a pipe of that name is refused rather than waited for.
    OpenFile file(::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) {
      if (errno == ELOOP) refuse();
      if (errno != ENOENT) Fail(marker, "cannot be read");
      if (HoldsMoreThanTheMarker(directory)) {
        // Another run may have marked the directory and begun to write it since.
        if (fs::exists(fs::symlink_status(marker))) continue;
        if (fs::exists(fs::symlink_status(directory / kOldList))) {
          throw FileError(directory,
                          "was written by an older qelgen, which did not mark it as its own: "
                          "remove it, and qelgen writes it anew");
        }
        throw FileError(directory, "is not qelgen's, as it is not empty and has no marker " +
                                       std::string(kMarker) + ": move it away");
      }
      // Made empty, and filled below once locked, as a marker that another run makes meanwhile.
      const OpenFile made(
          ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!made.IsOpen() && errno != EEXIST) Fail(marker, "cannot be made");
      continue;
    }
    while (::flock(file.Get(), LOCK_EX) != 0) {
      if (errno != EINTR) Fail(marker, "cannot be locked");
    }
    struct stat status = {};
    if (::fstat(file.Get(), &status) != 0) Fail(marker, "cannot be read");
    if (!S_ISREG(status.st_mode)) refuse();
    const std::string text = file.Read(kMarkerText.size() + 1, marker);
    if (text == kMarkerText) return file;
    // Written in place, so only where no other name of the file stands, outside perhaps.
    if (!kMarkerText.starts_with(text) || status.st_nlink != 1 ||
        HoldsMoreThanTheMarker(directory)) {
      refuse();
    }
    Write(marker, kMarkerText);
    return file;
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

// What making `directory` hold `files` changes, and a check that all of it can be done.
Plan PlanWriting(const fs::path& directory, const Files& files) {
  std::map<std::string, fs::file_type> standing;
  Walk(directory, [&](const std::string& path, fs::file_type type) {
    if (path != kMarker) standing.emplace(path, type);
  });
  const std::set<std::string> directories = DirectoriesOf(files);
  Plan plan;
  for (const auto& [path, type] : standing) {
    const bool isKept = type == fs::file_type::directory
                            ? directories.contains(path)
                            : type == fs::file_type::regular && files.contains(path);
    if (!isKept) plan.stale.push_back(path);
  }
  for (const std::string& place : directories) {
    const auto found = standing.find(place);
    if (found == standing.end() || found->second != fs::file_type::directory) {
      plan.newDirectories.push_back(place);
    }
  }
  for (const auto& file : files) {
    const auto found = standing.find(file.first);
    const bool stands = found != standing.end() && found->second == fs::file_type::regular;
    if (stands && Holds(directory / file.first, file.second)) continue;
    plan.changed.push_back(&file);
    if (stands && plan.rewritten.count++ == 0) plan.rewritten.first = directory / file.first;
  }
  // Deepest first, so that a directory is empty when it is removed: what a directory holds is
  // named after it.
  std::reverse(plan.stale.begin(), plan.stale.end());

  // Every path that it writes must fit, beside its place as well.
  for (const auto* file : plan.changed) {
    if ((directory / kNewFile / file->first).native().size() >= PATH_MAX) {
      throw FileError(directory / file->first, "is a longer path than the system takes");
    }
  }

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

// The schema directory is the user's, and a link in it to a file is followed.
Files ReadSchemaFiles(const fs::path& directory) {
  Files files;
  Walk(directory, [&](const std::string& path, fs::file_type type) {
    if (type == fs::file_type::symlink) type = TypeAt(directory / path);
    if (type == fs::file_type::regular && path.ends_with(".schema")) {
      files[path] = ReadFile(directory / path);
    }
  });
  if (files.empty()) throw FileError(directory, "holds no schema files");
  return files;
}

Rewritten WriteGeneratedFiles(const fs::path& output, const Files& files) {
  // The directory itself, where "out/" or "out/." would be what a link "out" leads to.
  fs::path directory = output;
  while ((!directory.has_filename() || directory.filename() == ".") &&
         directory.has_relative_path() && !directory.parent_path().empty()) {
    directory = directory.parent_path();
  }
  const OpenFile lock = Claim(directory);
  const Plan plan = PlanWriting(directory, files);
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
  return plan.rewritten;
}

}  // namespace qelgen
