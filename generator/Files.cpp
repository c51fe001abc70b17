// The output directory is qelgen's: it makes it, or takes an empty one, and marks it with a file at
// its root before anything else; then all in it is qelgen's to replace or remove. Nothing outside
// it is written or removed, no link in it is followed, and no filesystem mounted or bound in it is
// entered. It may neither hold nor lie in a directory of the schema, whose links are read as what
// they lead to. A run makes the output and the directories missing above it once the directory
// that they go in is known to be neither the schema's nor one that it may not write; it locks the
// output, and checks all that can fail there before it writes anything in it. It writes each file,
// new directory and the marker beside its place and renames it into place, so a stopped run
// leaves only whole files.
//
// Exit statuses: 0 done; 1 the schema refused, a link of it that leads into the output among it;
// 2 called wrongly (the arguments, a schema directory or file or a listing that cannot be found or
// read, a listed macro that meets the code's own words, an output that overlaps the schema), or the
// output or the list of files not written; 3 qelgen failed itself. It reads the listings, then the
// schema, then writes the output, and the first fault ends the run.
// docs/architecture.md says all this at length.
//
// Each directory is acted on through a descriptor of it, opened beneath its parent's without
// following a link, and each file by its name in the directory that holds it: so what a walk has
// checked is what a run writes or removes, however a name changes meanwhile, and no path is too
// long.
#include "Files.h"

#include <QelBase/internal/Escape.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <type_traits>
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
constexpr std::string_view kScratch = ".qelgen-new";
// The list of what it wrote that qelgen kept in its directories before it marked them.
constexpr std::string_view kOldList = ".qelgen-files";

[[noreturn]] void Fail(const fs::path& path, const std::string& what) {
  throw FileError(path, what + ": " + std::generic_category().message(errno));
}

Identity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

fs::path Below(const fs::path& directory, const std::string& path) {
  return path.empty() ? directory : directory / path;
}

// `path`, or what a function that makes it makes, where it is needed: a path costs more to make
// than to read a file of the output.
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
  std::string ReadAll(const fs::path& path) const {
    struct stat status = {};
    if (::fstat(descriptor_, &status) != 0) Fail(path, "cannot be read");
    std::string text = Read(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), path);
    std::array<char, 4096> more;
    for (std::size_t count = 0; (count = ReadInto(more.data(), more.size(), path)) != 0;) {
      text.append(more.data(), count);
    }
    return text;
  }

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
Descriptor OpenBeneath(int directory, const char* name, int flags = O_RDONLY) {
  return Descriptor(::openat(directory, name, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Makes the file `name` in `directory`, where nothing stands, so that no other name of a file is
// written, and reports `path`, the place that it is written for, where it cannot be written whole:
// also where closing it fails, as a filesystem over a network says of a write that it lost.
void Write(int directory, const char* name, std::string_view text, const fs::path& path) {
  Descriptor file(
      ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.IsOpen()) Fail(path, "cannot be written");
  while (!text.empty()) {
    const ssize_t count = ::write(file.Get(), text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) Fail(path, "cannot be written");
    text.remove_prefix(static_cast<std::size_t>(count));
  }
  if (!file.Close()) Fail(path, "cannot be written");
}

// Renames what was made beside `name` in `directory` into its place, `path`, or fails with `what`.
void RenameIntoPlace(int directory, const char* name, const fs::path& path, const char* what) {
  if (::renameat(directory, kScratch.data(), directory, name) != 0) Fail(path, what);
}

// Writes `text` beside `name` in `directory`, and renames it into its place, `path`.
void WriteBeside(int directory, const char* name, std::string_view text, const fs::path& path,
                 const char* failure) {
  Write(directory, kScratch.data(), text, path);
  RenameIntoPlace(directory, name, path, failure);
}

// The type of a directory's entry, as the directory tells it, of a file of this mode.
unsigned char TypeOf(mode_t mode) {
  return S_ISDIR(mode) ? DT_DIR : S_ISLNK(mode) ? DT_LNK : S_ISREG(mode) ? DT_REG : DT_UNKNOWN;
}

// The names that a directory holds, but `.` and `..`, each with the type that the directory tells.
std::vector<std::pair<std::string, unsigned char>> NamesIn(int directory, const fs::path& path) {
  const int descriptor = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* const opened = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
  if (opened == nullptr) {
    const int fault = errno;
    if (descriptor >= 0) ::close(descriptor);
    errno = fault;
    Fail(path, "cannot be read");
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closing(opened, ::closedir);
  std::vector<std::pair<std::string, unsigned char>> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(opened);
    if (entry == nullptr && errno != 0) Fail(path, "cannot be read");
    if (entry == nullptr) return names;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name, entry->d_type);
  }
}

// What qelgen says where the system cannot tell whether an entry begins a mount.
constexpr std::string_view kMountUntold =
    "cannot be told from a mount point, as the system does not say where mounts begin: qelgen "
    "enters none";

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

// The number of the mount that holds `name` in `directory`, as a kernel says it whose `statx` does
// not, through the handle of the file, which needs no table of mounts. False where the filesystem
// makes no handles.
bool MountOf(int directory, const char* name, int flags, std::uint64_t& mount) {
  alignas(file_handle) std::array<unsigned char, sizeof(file_handle) + MAX_HANDLE_SZ> room = {};
  auto* const handle = new (room.data()) file_handle{};
  handle->handle_bytes = MAX_HANDLE_SZ;
  int number = 0;
  if (::name_to_handle_at(directory, name, handle, &number, flags) != 0) return false;
  mount = static_cast<std::uint64_t>(number);
  return true;
}

// Looks at `name` in `directory` without following it, or at `directory` itself where `name` is
// empty.
template <class Path>
Look LookAt(int directory, const char* name, const Path& path) {
  const bool isItself = *name == '\0';
  const int flags = isItself ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
  Look look;
  struct statx status = {};
  if (::statx(directory, name, flags,
              STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MNT_ID, &status) == 0) {
    look.identity = {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino};
    look.mode = status.stx_mode;
    look.size = status.stx_size;
    look.knowsMount = (status.stx_mask & STATX_MNT_ID) != 0;
    look.mount = status.stx_mnt_id;
    look.knowsMountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    look.isMountRoot = (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    look.attributes = status.stx_attributes & status.stx_attributes_mask &
                      (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
  } else {
    // A kernel older than `statx`.
    struct stat old = {};
    if (errno != ENOSYS || ::fstatat(directory, name, &old, flags) != 0) {
      Fail(path(), "cannot be read");
    }
    look.identity = IdentityOf(old);
    look.mode = old.st_mode;
    look.size = static_cast<std::uint64_t>(old.st_size);
  }
  if (!look.knowsMount) {
    look.knowsMount = MountOf(directory, name, isItself ? AT_EMPTY_PATH : 0, look.mount);
  }
  return look;
}

constexpr std::string_view kMounted =
    "is where another filesystem is mounted, which qelgen leaves alone: unmount it or move it away";

// Refuses an entry that begins a mount in the directory of `parent`, by its device, the system's
// number of its mount, or its word that a mount begins there: one of the filesystem that holds the
// directory, bound there, has the device of the directory. Where the system says neither, it
// cannot be told from one.
template <class Path>
void RefuseAMount(const Look& look, const Look& parent, const Path& path) {
  if (!look.knowsMount && !look.knowsMountRoot) throw FileError(path(), std::string(kMountUntold));
  if (look.identity.first != parent.identity.first || look.isMountRoot ||
      (look.knowsMount && parent.knowsMount && look.mount != parent.mount)) {
    throw FileError(path(), std::string(kMounted));
  }
}

// Makes the directory `name` in `directory`, where nothing stands or, where `mayStand`, where
// another run made it, and opens it; reports `path`, its place, where either fails. What was
// bound or mounted there since it was made is refused, before anything is written into it.
Descriptor MakeBeneath(int directory, const char* name, const fs::path& path,
                       bool mayStand = false) {
  if (::mkdirat(directory, name, 0777) != 0 && !(mayStand && errno == EEXIST)) {
    Fail(path, "cannot be made");
  }
  Descriptor made = OpenBeneath(directory, name, O_PATH);
  if (!made.IsOpen()) Fail(path, "cannot be read");
  const auto named = [&] { return path; };
  RefuseAMount(LookAt(made.Get(), "", named),
               LookAt(directory, "", [&] { return path.parent_path(); }), named);
  return made;
}

// What a directory at `place` in the output is, which the schema was read from at `inSchema`:
// named as the schema names it, where that is another name.
std::string AsOfTheSchema(const fs::path& place, const fs::path& inSchema) {
  return (inSchema == place ? std::string("is a directory") : "is " + inSchema.string()) +
         " of the schema";
}

// Where a directory or a file that the output holds at `path`, or the output itself, or the
// directory in which it would be made, is one that the schema was read from: the fault of the
// schema's link that led there, where one did; else of where qelgen was pointed.
enum class Overlap { kHeld, kOutput, kHolder };

[[noreturn]] void RefuseOverlap(const SchemaPlace& place, Overlap overlap, const fs::path& path,
                                bool isDirectory) {
  if (!place.link.empty()) {
    std::string where;
    switch (overlap) {
      case Overlap::kHeld:
        where = "to " + path.string() +
                ", in the directory of generated files, which qelgen would remove";
        break;
      case Overlap::kOutput:
        where = "to the directory of generated files, " + path.string() + ", which qelgen writes";
        break;
      case Overlap::kHolder:
        where = "to a directory that would hold the directory of generated files, " + path.string();
        break;
    }
    throw FileError(place.link, "is a link that leads " + where + ": make it lead elsewhere", true);
  }
  std::string what = "lies in " + place.path.string() + ", which qelgen reads as the schema";
  if (overlap != Overlap::kHolder && !isDirectory) {
    what = "is " + place.path.string() + " of the schema, which qelgen would remove";
  } else if (overlap != Overlap::kHolder) {
    what = AsOfTheSchema(path, place.path) +
           (overlap == Overlap::kHeld ? ", which qelgen would remove" : ", which qelgen reads");
  }
  throw FileError(path, what + ": write the generated files elsewhere");
}

template <class Path>
void RefuseAnOverlap(const SchemaPlaces& schema, const Identity& identity, Overlap overlap,
                     const Path& path, bool isDirectory) {
  const auto& places = isDirectory ? schema.directories : schema.files;
  if (const auto found = places.find(identity); found != places.end()) {
    RefuseOverlap(found->second, overlap, path(), isDirectory);
  }
}

// Whether `path` is of the files that a stopped run left beside their places.
bool IsScratch(const std::string& path) {
  for (std::size_t at = 0;;) {
    const std::size_t slash = path.find('/', at);
    if (std::string_view(path).substr(at, slash - at) == kScratch) return true;
    if (slash == std::string::npos) return false;
    at = slash + 1;
  }
}

// What stands in the output directory, each entry checked as the walk meets it: no other
// filesystem, and nothing that the schema was read from. Opens each directory beneath the one that
// holds it, and reads a file only where it tells what a run does: a generated one of the size that
// qelgen makes, or the start of one that it makes no longer.
struct Walked {
  std::vector<Entry> entries;
  std::map<std::string, Identity> directories;      // By path, the output's own as "".
  std::map<std::string, std::uint64_t> attributes;  // Of a Look, by path, where there are any.
};

// A directory being walked: a descriptor of it, its path below the top, its names, of which
// `seen` have been walked, and what a look at it found, where one was needed.
struct Level {
  Descriptor directory;
  std::string path;
  std::vector<std::pair<std::string, unsigned char>> names;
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

// The file `name` in `directory`, opened to be read, or none; a link only where `followsALink`.
// Not blocking, so that a pipe that stands for a file is not waited for.
Descriptor OpenToRead(int directory, const char* name, bool followsALink = false) {
  return Descriptor(
      ::openat(directory, name,
               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followsALink ? 0 : O_NOFOLLOW)));
}

Entry::Kind KindOf(mode_t mode) {
  return S_ISDIR(mode)   ? Entry::Kind::kDirectory
         : S_ISREG(mode) ? Entry::Kind::kFile
                         : Entry::Kind::kOther;
}

// Walks the output directory, as Walked says.
class OutputWalk {
 public:
  OutputWalk(const fs::path& output, const Files& files, const SchemaPlaces& schema)
      : output_(output), files_(files), schema_(schema) {}

  Walked Run(int root, const Look& rootLook) && {
    walked_.directories.emplace("", rootLook.identity);
    if (rootLook.attributes != 0) walked_.attributes.emplace("", rootLook.attributes);
    // Opened before its names are read, which would clear the reason of a failed open.
    Descriptor itself(::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!itself.IsOpen()) Fail(output_, "cannot be read");
    WalkTree({std::move(itself), "", NamesIn(root, output_), rootLook},
             [this](const Level& holder, const std::string& name, unsigned char type,
                    std::string path) { return Visit(holder, name, type, std::move(path)); });
    return std::move(walked_);
  }

 private:
  Level Visit(const Level& holder, const std::string& name, unsigned char type, std::string path) {
    const int at = holder.directory.Get();
    const auto named = [&] { return output_ / path; };
    const auto generated = files_.find(path);
    // A generated file is opened to be compared, a directory to be walked, and each is looked at
    // through its descriptor; anything else by its name.
    Descriptor opened;
    if (type == DT_DIR) opened = OpenBeneath(at, name.c_str());
    if (type == DT_REG && generated != files_.end()) opened = OpenToRead(at, name.c_str());
    const Look look = LookAtEntry(at, name, opened, named);
    RefuseAMount(look, holder.look, named);
    RefuseAnOverlap(schema_, look.identity, Overlap::kHeld, named, S_ISDIR(look.mode));
    if (holder.path.empty() && name == kMarker) return {};
    if (look.attributes != 0) walked_.attributes.emplace(path, look.attributes);
    Entry entry{path, KindOf(look.mode)};
    if (entry.kind == Entry::Kind::kFile && !IsScratch(path)) {
      if (!opened.IsOpen()) opened = OpenToRead(at, name.c_str());
      Compare(entry, opened, look, generated, named);
    }
    walked_.entries.push_back(std::move(entry));
    if (!S_ISDIR(look.mode)) return {};
    walked_.directories.emplace(path, look.identity);
    auto names = NamesIn(opened.Get(), named());
    return {std::move(opened), std::move(path), std::move(names), look};
  }

  // Looks at `name` in `at` through `opened` where it is open, else by its name; opens a
  // directory, to be walked.
  template <class Path>
  static Look LookAtEntry(int at, const std::string& name, Descriptor& opened, const Path& named) {
    if (opened.IsOpen()) return LookAt(opened.Get(), "", named);
    const Look look = LookAt(at, name.c_str(), named);
    if (!S_ISDIR(look.mode)) return look;
    opened = OpenBeneath(at, name.c_str());
    if (!opened.IsOpen()) Fail(named(), "cannot be read");
    return LookAt(opened.Get(), "", named);
  }

  // Whether the file holds what qelgen makes of its path, or begins as a generated file does. A
  // generated file that cannot be opened is written anew, but one whose read fails is a fault;
  // any other that cannot be read is taken for a stray, and its fault is not reported.
  template <class Path>
  void Compare(Entry& entry, const Descriptor& opened, const Look& look,
               Files::const_iterator generated, const Path& named) const {
    if (generated != files_.end()) {
      entry.isCurrent = opened.IsOpen() && look.size == generated->second.size() &&
                        opened.Read(look.size, named) == generated->second;
      return;
    }
    try {
      entry.beginsAsGenerated =
          opened.IsOpen() && opened.Read(kGeneratedMark.size(), named) == kGeneratedMark;
    } catch (const FileError&) {
    }
  }

  const fs::path& output_;
  const Files& files_;
  const SchemaPlaces& schema_;
  Walked walked_;
};

Walked Walk(int root, const Look& rootLook, const fs::path& output, const Files& files,
            const SchemaPlaces& schema) {
  return OutputWalk(output, files, schema).Run(root, rootLook);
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

void Count(Changed& changed, const std::string& path) {
  if (changed.count++ == 0 || path < changed.first) changed.first = path;
}

// The directories of the output that a run acts in, each opened beneath the one above it when it
// is first needed and known by what the walk found there: one that is another now is not entered.
class Directories {
 public:
  Directories(int root, const fs::path& output, const std::map<std::string, Identity>& walked)
      : root_(root), output_(output), walked_(walked) {}

  int At(const std::string& path) {
    if (path.empty()) return root_;
    if (const auto found = open_.find(path); found != open_.end()) return found->second.Get();
    const int parent = At(ParentOf(path));
    Descriptor directory = OpenBeneath(parent, NameOf(path).c_str(), O_PATH);
    struct stat status = {};
    // What is gone, or a link or a file now, is no longer what the walk found.
    const bool isGone =
        !directory.IsOpen() && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP);
    if (!isGone && (!directory.IsOpen() || ::fstat(directory.Get(), &status) != 0)) {
      Fail(output_ / path, "cannot be read");
    }
    if (const auto found = walked_.find(path);
        isGone || found == walked_.end() || found->second != IdentityOf(status)) {
      throw FileError(output_ / path,
                      "was moved or replaced while qelgen wrote the directory, so it is left as "
                      "it stands: run qelgen again");
    }
    return open_.emplace(path, std::move(directory)).first->second.Get();
  }

  void Forget(const std::string& path) { open_.erase(path); }

 private:
  int root_;
  const fs::path& output_;
  const std::map<std::string, Identity>& walked_;
  std::map<std::string, Descriptor> open_;
};

// Where the output directory stands, or is to be made: the directory that stands deepest on its
// path, as the system reads it, and the names to open or make beneath it, the last the output's
// own; none where the output is that directory. The path is named without `.`, and without each
// `..` that follows a missing directory, and that directory.
struct Destination {
  Descriptor standing;
  fs::path standingPath;
  std::vector<std::string> names;  // All but the last missing.
  fs::path directory;
  bool isMade = false;  // Whether this run made it, or found it made where it was missing.
};

Destination Resolve(const fs::path& output) {
  Destination destination;
  fs::path& path = destination.directory;
  std::vector<std::string>& missing = destination.names;
  path = output.root_path();
  std::vector<fs::path> parts;
  for (const fs::path& part : output.relative_path()) {
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  // The directory that the path has led to, and its name in the one before, where it has one.
  Descriptor current(::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!current.IsOpen()) Fail(path.empty() ? "." : path, "cannot be read");
  fs::path currentPath = path;
  Descriptor parent;
  std::string name;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const std::string& part = parts[index].native();
    if (part == ".." && !missing.empty()) {
      path = path.parent_path();
      missing.pop_back();
      continue;
    }
    path /= part;
    if (missing.empty() && index + 1 == parts.size()) {
      // The output's own name, which is opened as it is claimed, without following it.
      destination.standing = std::move(current);
      destination.standingPath = currentPath;
      missing.push_back(part);
      return destination;
    }
    if (missing.empty()) {
      Descriptor next(::openat(current.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat status = {};
      // A link that leads nowhere is a fault of the path; anything else that stands there since
      // it was looked for is another run's, made as this one would make it.
      if (next.IsOpen() || errno != ENOENT ||
          (::fstatat(current.Get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode))) {
        if (!next.IsOpen()) Fail(path, "cannot be read");
        parent = std::exchange(current, std::move(next));
        name = part;
        currentPath = path;
        continue;
      }
    }
    if (part.size() > NAME_MAX) throw FileError(path, "has a longer name than the system takes");
    missing.push_back(part);
  }
  if (missing.empty() && !name.empty()) {
    // A `..` took back the missing names after the output's own.
    destination.standing = std::move(parent);
    destination.standingPath = currentPath.parent_path();
    missing.push_back(name);
  } else {
    destination.standing = std::move(current);
    destination.standingPath = currentPath;
  }
  if (path.empty()) path = ".";
  return destination;
}

// Whether the file beside the marker's place in `directory` is what a run stopped as it wrote the
// marker leaves there: a regular file that holds the start of the marker.
bool IsAMarkerCutShort(int directory, const fs::path& path) {
  const Descriptor file = OpenToRead(directory, kScratch.data());
  struct stat status = {};
  if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  return kMarkerText.starts_with(file.Read(kMarkerText.size() + 1, path / kScratch));
}

// Whether the directory holds anything but the marker cut short beside its place, which a run
// that was stopped may have left as it wrote the marker.
bool HoldsMoreThanAMarkerCutShort(int directory, const fs::path& path) {
  for (const auto& [name, type] : NamesIn(directory, path)) {
    if (name != kScratch || !IsAMarkerCutShort(directory, path)) return true;
  }
  return false;
}

// The directory, locked, and whether it was marked.
struct Claimed {
  Descriptor directory;
  Look look;
  bool wasMarked = false;
};

void Say(const std::string& text) { std::fprintf(stderr, "%s\n", QEL_BASE::Escape(text).c_str()); }

// Makes the directory `output` where it is missing, once all that can refuse has been checked:
// the directory in which it is made may not be the schema's, and must let it be made.
void MakeMissing(Destination& destination, const SchemaPlaces& schema) {
  const int standing = destination.standing.Get();
  struct stat status = {};
  if (::fstat(standing, &status) != 0) Fail(destination.standingPath, "cannot be read");
  RefuseAnOverlap(
      schema, IdentityOf(status), Overlap::kHolder, [&] { return destination.directory; }, true);
  if (::faccessat(standing, ".", W_OK | X_OK, 0) != 0) {
    Fail(destination.standingPath.empty() ? "." : destination.standingPath, "cannot be written");
  }
  fs::path path = destination.standingPath;
  for (std::size_t made = 0; made + 1 < destination.names.size(); ++made) {
    const std::string& name = destination.names[made];
    path /= name;
    destination.standing = MakeBeneath(destination.standing.Get(), name.c_str(), path, true);
    destination.standingPath = path;
  }
  destination.names.erase(destination.names.begin(), destination.names.end() - 1);
  if (::mkdirat(destination.standing.Get(), destination.names.back().c_str(), 0777) != 0 &&
      errno != EEXIST) {
    Fail(destination.directory, "cannot be made");
  }
  destination.isMade = true;
}

// How many times a run looks for the output directory, where it is made, removed or replaced
// each time between a look and the lock, before it gives up.
constexpr int kLooks = 5;

// Opens the output directory and locks it, waiting while another run holds it, once it is known to
// be qelgen's: one that it marked, or an empty one, or none, which it makes. Refuses anything else,
// and a directory of the schema, having written nothing.
Claimed Claim(Destination& destination, const SchemaPlaces& schema) {
  const fs::path& directory = destination.directory;
  const fs::path marker = directory / kMarker;
  const auto refuse = [&] {
    throw FileError(marker,
                    "is not the marker that qelgen writes in a directory of its own: move the "
                    "directory away");
  };
  bool told = false;
  for (int looked = 0; looked < kLooks; ++looked) {
    if (destination.names.size() > 1) MakeMissing(destination, schema);
    const bool isNamed = !destination.names.empty();
    const int standing = destination.standing.Get();
    const char* const name = isNamed ? destination.names.back().c_str() : ".";
    Descriptor held = isNamed
                          ? OpenBeneath(standing, name)
                          : Descriptor(::openat(standing, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status = {};
    if (!held.IsOpen()) {
      const int fault = errno;
      if (!isNamed) Fail(directory, "cannot be read");
      if (fault == ENOENT) {
        // None stands there, or another run has made it since it was looked for: make it, where
        // it is still missing, and open it again.
        MakeMissing(destination, schema);
        continue;
      }
      if (::fstatat(standing, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // Removed since it was opened: look again.
        Fail(directory, "cannot be read");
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
        Say(directory.string() +
            ": note: waiting for another run of qelgen, which writes this directory");
      }
      while (::flock(held.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) Fail(directory, "cannot be locked");
      }
    }
    // While this run waited, another may have removed the directory and made it anew.
    struct stat standingThere = {};
    if (::fstat(held.Get(), &status) != 0) Fail(directory, "cannot be read");
    if (isNamed && ::fstatat(standing, name, &standingThere, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      Fail(directory, "cannot be read");
    }
    if (isNamed && IdentityOf(standingThere) != IdentityOf(status)) continue;
    const auto named = [&] { return directory; };
    const Look look = LookAt(held.Get(), "", named);
    // One made where it was missing is on its holder's mount, as nothing was bound there before.
    if (destination.isMade) RefuseAMount(look, LookAt(standing, "", named), named);
    RefuseAnOverlap(schema, look.identity, Overlap::kOutput, named, true);

    const Descriptor file = OpenToRead(held.Get(), kMarker.data());
    if (file.IsOpen()) {
      if (::fstat(file.Get(), &status) != 0) Fail(marker, "cannot be read");
      if (!S_ISREG(status.st_mode) || file.Read(kMarkerText.size() + 1, marker) != kMarkerText) {
        refuse();
      }
      return {std::move(held), look, true};
    }
    if (errno == ELOOP) refuse();
    if (errno != ENOENT) Fail(marker, "cannot be read");
    if (HoldsMoreThanAMarkerCutShort(held.Get(), directory)) {
      if (::fstatat(held.Get(), kOldList.data(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        throw FileError(directory,
                        "was written by an older qelgen, which did not mark it as its own: "
                        "remove it, and qelgen writes it anew");
      }
      throw FileError(directory, "is not qelgen's, as it is not empty and has no marker " +
                                     std::string(kMarker) + ": move it away");
    }
    return {std::move(held), look, false};
  }
  throw FileError(directory, "changed each time qelgen looked at it, " + std::to_string(kLooks) +
                                 " times: run qelgen again once nothing else changes it");
}

// Refuses `path` where the walk found an attribute on it that keeps it, or what it holds, from
// being removed or replaced.
void RefuseWhatAnAttributeKeeps(const Walked& walked, const std::string& path,
                                const fs::path& output) {
  const auto found = walked.attributes.find(path);
  if (found == walked.attributes.end()) return;
  if ((found->second & STATX_ATTR_IMMUTABLE) != 0) {
    throw FileError(Below(output, path),
                    "is marked immutable, which lets nothing change it or what it holds: clear "
                    "the mark with chattr -i");
  }
  throw FileError(Below(output, path),
                  "is marked append-only, which lets nothing remove or replace it or what it "
                  "holds: clear the mark with chattr -a");
}

// Each directory in which something is made, replaced or removed must let it be, and what is
// removed or replaced must bear no mark that keeps it.
void RefuseWhatCannotBeWritten(const Plan& plan, bool marksIt, const Walked& walked,
                               Directories& directories, const fs::path& output) {
  std::set<std::string> touched;
  if (marksIt) touched.insert("");
  for (const auto& stale : plan.stale) touched.insert(ParentOf(stale.first));
  for (const std::string& path : plan.newDirectories) touched.insert(ParentOf(path));
  for (const auto* file : plan.changed) touched.insert(ParentOf(file->first));
  for (const std::string& place : touched) {
    if (plan.newDirectories.contains(place)) continue;
    RefuseWhatAnAttributeKeeps(walked, place, output);
    if (::faccessat(directories.At(place), ".", W_OK | X_OK, 0) != 0) {
      Fail(Below(output, place), "cannot be written");
    }
  }
  for (const auto& stale : plan.stale) RefuseWhatAnAttributeKeeps(walked, stale.first, output);
  for (const auto* file : plan.changed) RefuseWhatAnAttributeKeeps(walked, file->first, output);
}

// Makes each new directory beside its place with all that it holds, and renames it into place.
void MakeNewDirectories(const Plan& plan, const Files& files, Directories& directories,
                        const fs::path& output) {
  for (auto place = plan.newDirectories.begin(); place != plan.newDirectories.end(); ++place) {
    if (plan.newDirectories.contains(ParentOf(*place))) continue;  // Made with the one above it.
    const int parent = directories.At(ParentOf(*place));
    const fs::path beside = Below(output, ParentOf(*place)) / kScratch;
    std::map<std::string, Descriptor> opened;  // Below `place`, by path, with it as "".
    opened.emplace("", MakeBeneath(parent, kScratch.data(), beside));
    const std::string prefix = *place + '/';  // What it holds follows it, in order.
    const auto within = [&](const std::string& path) { return path.substr(prefix.size()); };
    for (auto below = std::next(place);
         below != plan.newDirectories.end() && below->starts_with(prefix); ++below) {
      const std::string path = within(*below);
      opened.emplace(path, MakeBeneath(opened.at(ParentOf(path)).Get(), NameOf(path).c_str(),
                                       output / *below));
    }
    for (auto file = files.lower_bound(prefix);
         file != files.end() && file->first.starts_with(prefix); ++file) {
      const std::string path = within(file->first);
      Write(opened.at(ParentOf(path)).Get(), NameOf(path).c_str(), file->second,
            output / file->first);
    }
    RenameIntoPlace(parent, NameOf(*place).c_str(), output / *place, "cannot be made");
  }
}

// "made 2 generated files that were missing, the first out/a.h", or "..., out/a.h" of one.
std::string Clause(const Changed& changed, const fs::path& output, const std::string& verb,
                   const std::string& what, const std::string& ofOne, const std::string& ofMany) {
  if (changed.count == 0) return "";
  const bool isOne = changed.count == 1;
  return verb + ' ' + std::to_string(changed.count) + ' ' + what + (isOne ? "" : "s") + ' ' +
         (isOne ? ofOne : ofMany) + ", " + (isOne ? "" : "the first ") +
         (output / changed.first).string();
}

// A directory that a link of the schema leads to, read after all that no link leads to.
struct Linked {
  Descriptor directory;  // What the link leads to.
  std::string path;      // Relative to the schema directory, "" for itself.
  fs::path link;
};

// The schema directory, as the system reads its path.
Descriptor OpenSchemaDirectory(const fs::path& directory) {
  Descriptor root(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.IsOpen()) {
    struct stat status = {};
    if (errno == ENOTDIR && ::stat(directory.c_str(), &status) == 0) {
      throw FileError(directory, "is a file, where the schema directory belongs");
    }
    Fail(directory, "cannot be read as the schema directory");
  }
  return root;
}

// Reads the schema's files into `files`, and where they stand into `read`, from one start at a
// time: the schema directory, or what a link of it leads to.
class SchemaReading {
 public:
  SchemaReading(const fs::path& directory, SchemaPlaces& read, Files& files)
      : directory_(directory), read_(read), files_(files) {}

  // Reads all below `start` but what links lead to, which it adds to `linked`.
  void Read(Linked start, std::vector<Linked>& linked) {
    link_ = start.link;
    linked_ = &linked;
    WalkTree(Enter(std::move(start.directory), std::move(start.path)),
             [this](const Level& holder, const std::string& name, unsigned char type,
                    std::string path) { return Visit(holder, name, type, std::move(path)); });
  }

 private:
  // Reads a directory once, to be walked next.
  Level Enter(Descriptor opened, std::string path) {
    const fs::path entry = Below(directory_, path);
    struct stat status = {};
    if (::fstat(opened.Get(), &status) != 0) Fail(entry, "cannot be read");
    const auto [first, isNew] =
        read_.directories.emplace(IdentityOf(status), SchemaPlace{entry, link_});
    if (!isNew) {
      throw FileError(
          entry, "leads to " + first->second.path.string() + ", which qelgen reads already", true);
    }
    read_.read.push_back(entry);
    auto names = NamesIn(opened.Get(), entry);
    std::sort(names.begin(), names.end());
    return {std::move(opened), std::move(path), std::move(names)};
  }

  Level Visit(const Level& holder, const std::string& name, unsigned char type, std::string path) {
    const int at = holder.directory.Get();
    const fs::path entry = directory_ / path;
    struct stat status = {};
    if (type == DT_UNKNOWN) {
      if (::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        Fail(entry, "cannot be read");
      }
      type = TypeOf(status.st_mode);
    }
    const bool isLink = type == DT_LNK;
    if (isLink) type = TypeOf(Followed(at, name, entry).st_mode);
    if (type == DT_DIR) {
      Descriptor opened(::openat(at, name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isLink ? 0 : O_NOFOLLOW)));
      if (!opened.IsOpen()) Fail(entry, "cannot be read");
      if (!isLink) return Enter(std::move(opened), std::move(path));
      linked_->push_back({std::move(opened), std::move(path), entry});
    } else if (type == DT_REG && name.ends_with(".schema")) {
      ReadSchemaFile(at, name, std::move(path), entry, isLink);
    }
    return {};
  }

  // What the link `name` in `at` leads to. One that leads nowhere, or round, is the schema's
  // fault; one that the system may not or cannot follow is a fault of the call.
  static struct stat Followed(int at, const std::string& name, const fs::path& entry) {
    struct stat status = {};
    if (::fstatat(at, name.c_str(), &status, 0) != 0) {
      const bool leadsNowhere =
          errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG;
      throw FileError(
          entry, "is a link that cannot be followed: " + std::generic_category().message(errno),
          leadsNowhere);
    }
    return status;
  }

  void ReadSchemaFile(int at, const std::string& name, std::string path, const fs::path& entry,
                      bool isLink) {
    const Descriptor file = OpenToRead(at, name.c_str(), isLink);
    struct stat status = {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0) Fail(entry, "cannot be read");
    if (!S_ISREG(status.st_mode)) return;
    files_[std::move(path)] = file.ReadAll(entry);
    read_.files.emplace(IdentityOf(status), SchemaPlace{entry, isLink ? entry : link_});
    read_.read.push_back(entry);
  }

  const fs::path& directory_;
  SchemaPlaces& read_;
  Files& files_;
  fs::path link_;  // The last link on the way to where it reads, or none.
  std::vector<Linked>* linked_ = nullptr;
};

}  // namespace

FileError::FileError(const fs::path& path, const std::string& reason, bool isOfTheSchema)
    : std::runtime_error(
          QEL_BASE::Escape(WithoutTrailingSlashes(path).string() + ": error: " + reason)),
      isOfTheSchema_(isOfTheSchema) {}

fs::path WithoutTrailingSlashes(const fs::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string ReadFile(const fs::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) Fail(path, "cannot be read");
  return file.ReadAll(path);
}

// The schema directory is the user's: a link in it is read as what it leads to, but a directory
// only once, so that a link that leads back above itself is refused. What no link leads to is
// read first, then what the links of that lead to, and so on, each in the order of their paths:
// so of two paths to one directory, the one blamed is a link, the later where both are.
Files ReadSchemaFiles(const fs::path& directoryAsNamed, SchemaPlaces* places) {
  const fs::path directory = WithoutTrailingSlashes(directoryAsNamed);
  SchemaPlaces own;
  Files files;
  SchemaReading reading(directory, places == nullptr ? own : *places, files);
  std::vector<Linked> linked;
  linked.push_back({OpenSchemaDirectory(directory), "", {}});
  while (!linked.empty()) {
    std::sort(linked.begin(), linked.end(),
              [](const Linked& a, const Linked& b) { return a.path < b.path; });
    std::vector<Linked> next;
    for (Linked& start : linked) reading.Read(std::move(start), next);
    linked = std::move(next);
  }
  if (files.empty()) throw FileError(directory, "holds no schema files", true);
  return files;
}

void RefuseWhatTheBuildCannotFollow(const fs::path& directoryAsNamed, const SchemaPlaces& places) {
  const fs::path directory = WithoutTrailingSlashes(directoryAsNamed);
  const auto refuse = [](const std::string& name) -> std::string {
    const std::size_t bad = name.find_first_of("\n;[");
    if (bad == std::string::npos && !name.ends_with('\\')) return "";
    const std::string what = bad == std::string::npos ? "ends in '\\'"
                             : name[bad] == '\n'      ? "holds a line break"
                                                      : "holds '" + name.substr(bad, 1) + "'";
    return what + ", which the build cannot take in the name of a file that it follows: rename it";
  };
  if (const std::string why = refuse(directory.native()); !why.empty()) {
    throw FileError(directory, why);
  }
  const std::size_t below = directory.native().size();
  for (const fs::path& path : places.read) {
    if (const std::string why = refuse(path.native().substr(below)); !why.empty()) {
      throw FileError(path, why, true);
    }
  }
}

std::string Said(const Changes& changes, const fs::path& outputAsNamed) {
  const fs::path output = WithoutTrailingSlashes(outputAsNamed);
  std::string said;
  for (const std::string& clause :
       {Clause(changes.made, output, "made", "generated file", "that was missing",
               "that were missing"),
        Clause(changes.writtenAgain, output, "wrote again", "generated file",
               "that differed from what qelgen makes", "that differed from what qelgen makes"),
        Clause(changes.removed, output, "removed", "generated file", "that qelgen makes no longer",
               "that qelgen makes no longer"),
        Clause(changes.strays, output, "removed", "stray file", "that qelgen does not make",
               "that qelgen does not make")}) {
    if (clause.empty()) continue;
    said += said.empty() ? char(clause.front() - 'a' + 'A') + clause.substr(1) : "; " + clause;
  }
  return QEL_BASE::Escape(said);
}

Plan PlanWriting(const std::vector<Entry>& standing, const Files& files) {
  std::map<std::string_view, const Entry*> byPath;
  for (const Entry& entry : standing) byPath.emplace(entry.path, &entry);
  const std::set<std::string> directories = DirectoriesOf(files);
  Plan plan;
  for (const auto& [path, entry] : byPath) {
    const bool isDirectory = entry->kind == Entry::Kind::kDirectory;
    const bool isKept = isDirectory
                            ? directories.contains(entry->path)
                            : entry->kind == Entry::Kind::kFile && files.contains(entry->path);
    if (isKept) continue;
    plan.stale.emplace_back(entry->path, isDirectory);
    if (isDirectory || IsScratch(entry->path)) continue;
    Count(entry->kind == Entry::Kind::kFile && entry->beginsAsGenerated ? plan.changes.removed
                                                                        : plan.changes.strays,
          entry->path);
  }
  for (const std::string& place : directories) {
    const auto found = byPath.find(place);
    if (found == byPath.end() || found->second->kind != Entry::Kind::kDirectory) {
      plan.newDirectories.insert(place);
    }
  }
  for (const auto& file : files) {
    const auto found = byPath.find(file.first);
    const bool isFile = found != byPath.end() && found->second->kind == Entry::Kind::kFile;
    if (isFile && found->second->isCurrent) continue;
    plan.changed.push_back(&file);
    Count(isFile ? plan.changes.writtenAgain : plan.changes.made, file.first);
  }
  // Deepest first, so that a directory is empty when it is removed: what a directory holds is
  // named after it.
  std::reverse(plan.stale.begin(), plan.stale.end());
  return plan;
}

Changes WriteGeneratedFiles(const fs::path& output, const Files& files,
                            const SchemaPlaces& schema) {
  Destination destination = Resolve(WithoutTrailingSlashes(output));
  const fs::path& directory = destination.directory;
  const Claimed claimed = Claim(destination, schema);
  const int root = claimed.directory.Get();
  const Walked walked = Walk(root, claimed.look, directory, files, schema);
  const Plan plan = PlanWriting(walked.entries, files);
  Directories directories(root, directory, walked.directories);
  RefuseWhatCannotBeWritten(plan, !claimed.wasMarked, walked, directories, directory);

  // All that can refuse has been checked: from here on, the run writes.
  if (!claimed.wasMarked) {
    const fs::path beside = directory / kScratch;
    if (::unlinkat(root, kScratch.data(), 0) != 0 && errno != ENOENT) {
      Fail(beside, "cannot be removed");
    }
    WriteBeside(root, kMarker.data(), kMarkerText, directory / kMarker, "cannot be made");
  }
  for (const auto& [path, isDirectory] : plan.stale) {
    if (::unlinkat(directories.At(ParentOf(path)), NameOf(path).c_str(),
                   isDirectory ? AT_REMOVEDIR : 0) != 0 &&
        errno != ENOENT) {
      Fail(directory / path, "cannot be removed");
    }
    if (isDirectory) directories.Forget(path);
  }
  MakeNewDirectories(plan, files, directories, directory);
  for (const auto* file : plan.changed) {
    const std::string parent = ParentOf(file->first);
    if (plan.newDirectories.contains(parent)) continue;
    WriteBeside(directories.At(parent), NameOf(file->first).c_str(), file->second,
                directory / file->first, "cannot be replaced");
  }
  // What a run changes in a directory that it marked is all that it writes, and nothing to say.
  return claimed.wasMarked ? plan.changes : Changes{};
}

}  // namespace qelgen
