/*
 * Works on files and directories relative to an open directory descriptor, and reports most
 * failures by Fail, which turns errno into a FileError. Write makes a scratch file,
 * RenameIntoPlace moves it to its name, and WriteBeside does both in that order. LooksAt collects
 * an entry's identity, mode and mount, with MountOf as its second source for the mount number;
 * MountFault then compares two such looks, and MakeBeneath relies on it before it hands out a
 * directory. The state they share is errno, so nothing may change it between a failed call and
 * Fail.
 */
#include "Descriptors.h"

#include <dirent.h>
#include <sys/sysmacros.h>

#include <array>
#include <memory>
#include <new>
#include <system_error>

namespace qelgen {
namespace {

// What qelgen says where the system cannot tell whether an entry begins a mount.
constexpr std::string_view kMountUntold =
    "cannot be told from a mount point, as the system does not say where mounts begin: qelgen "
    "enters none";

constexpr std::string_view kMounted =
    "is where another filesystem is mounted, which qelgen leaves alone: unmount it or move it away";

// The number of the mount that holds `name` in `directory`, as a kernel says it whose `statx` does
// not, through the handle of the file, which needs no table of mounts. False where the filesystem
// makes no handles.
bool MountOf(int directory, const char* name, int flags, std::uint64_t& mount) {
  alignas(file_handle) std::array<unsigned char, sizeof(file_handle) + MAX_HANDLE_SZ> room = {};
  // The struct ends in an array without a size of its own, so it is made at the front of a buffer
  // that has room for the longest handle behind it.
  auto* const handle = new (room.data()) file_handle{};
  handle->handle_bytes = MAX_HANDLE_SZ;
  int number = 0;
  if (::name_to_handle_at(directory, name, handle, &number, flags) != 0) return false;
  mount = static_cast<std::uint64_t>(number);
  return true;
}

}  // namespace

[[noreturn]] void Fail(const fs::path& path, const std::string& what) {
  throw FileError(path, what + ": " + std::generic_category().message(errno));
}

Identity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "a/b/c" gives "a/b", and "c" gives the empty path, which stands for the top directory.
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

fs::path Below(const fs::path& directory, const std::string& path) {
  // Joining an empty path would add a slash at the end.
  return path.empty() ? directory : directory / path;
}

std::string Descriptor::ReadAll(const fs::path& path) const {
  struct stat status = {};
  if (::fstat(descriptor_, &status) != 0) Fail(path, "cannot be read");
  // The size is only a first guess: a negative one would become huge in the cast, and a file that
  // shrank gives a shorter text.
  std::string text = Read(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), path);
  std::array<char, 4096> more;
  // If 10000 bytes were reported and 15000 are there, this adds 4096, then 904, then meets the end
  // with 0.
  for (std::size_t count = 0; (count = ReadInto(more.data(), more.size(), path)) != 0;) {
    text.append(more.data(), count);
  }
  return text;
}

Descriptor OpenBeneath(int directory, const char* name, int flags) {
  return Descriptor(::openat(directory, name, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Descriptor OpenToRead(int directory, const char* name, bool followsALink) {
  return Descriptor(
      ::openat(directory, name,
               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followsALink ? 0 : O_NOFOLLOW)));
}

void Write(int directory, const char* name, std::string_view text, const fs::path& path) {
  // O_EXCL fails where anything has the name already, even a dangling link. The umask narrows
  // 0666.
  Descriptor file(
      ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.IsOpen()) Fail(path, "cannot be written");
  while (!text.empty()) {
    const ssize_t count = ::write(file.Get(), text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) Fail(path, "cannot be written");
    // A write may take less than it was given: of 10000 bytes with 4096 taken, 5904 go round
    // again.
    text.remove_prefix(static_cast<std::size_t>(count));
  }
  // The destructor would close the file too, but drop the result.
  if (!file.Close()) Fail(path, "cannot be written");
}

void RenameIntoPlace(int directory, const char* name, const fs::path& path, const char* what) {
  // Both names are in one directory, so the rename replaces an older file in one step, and no
  // half-written text appears under the name.
  if (::renameat(directory, kScratch.data(), directory, name) != 0) Fail(path, what);
}

void WriteBeside(int directory, const char* name, std::string_view text, const fs::path& path,
                 const char* failure) {
  Write(directory, kScratch.data(), text, path);
  RenameIntoPlace(directory, name, path, failure);
}

unsigned char TypeOf(mode_t mode) {
  // Pipes, sockets and devices become DT_UNKNOWN, which is also what a directory gives where it
  // tells no type.
  return S_ISDIR(mode) ? DT_DIR : S_ISLNK(mode) ? DT_LNK : S_ISREG(mode) ? DT_REG : DT_UNKNOWN;
}

Names NamesIn(int directory, const fs::path& path) {
  // Opening "." anew gives a reading position of its own, and works where the given descriptor was
  // opened with O_PATH and cannot be read.
  const int descriptor = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* const opened = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
  if (opened == nullptr) {
    // close may change errno, which Fail still needs.
    const int fault = errno;
    if (descriptor >= 0) ::close(descriptor);
    errno = fault;
    Fail(path, "cannot be read");
  }
  // closedir also closes the descriptor, which fdopendir took over.
  const std::unique_ptr<DIR, int (*)(DIR*)> closing(opened, ::closedir);
  Names names;
  for (;;) {
    // readdir gives null both at the end and on a fault; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(opened);
    if (entry == nullptr && errno != 0) Fail(path, "cannot be read");
    if (entry == nullptr) return names;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name, entry->d_type);
  }
}

bool LooksAt(int directory, const char* name, Look& look) {
  const bool isItself = *name == '\0';
  const int flags = isItself ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
  struct statx status = {};
  if (::statx(directory, name, flags,
              STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MNT_ID, &status) == 0) {
    // makedev packs the two numbers into the form of st_dev, so this identity compares equal to
    // one from IdentityOf.
    look.identity = {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino};
    look.mode = status.stx_mode;
    look.size = status.stx_size;
    look.knowsMount = (status.stx_mask & STATX_MNT_ID) != 0;
    look.mount = status.stx_mnt_id;
    // A clear attribute bit means "no mount root" only where the mask says that the bit is
    // supported.
    look.knowsMountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    look.isMountRoot = (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    look.attributes = status.stx_attributes & status.stx_attributes_mask &
                      (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
  } else {
    // A kernel older than `statx`.
    struct stat old = {};
    // Only a missing statx leads to fstatat; after another failure errno is still that of statx.
    if (errno != ENOSYS || ::fstatat(directory, name, &old, flags) != 0) return false;
    look.identity = IdentityOf(old);
    look.mode = old.st_mode;
    look.size = static_cast<std::uint64_t>(old.st_size);
  }
  if (!look.knowsMount) {
    // This call follows no link unless asked to, and rejects the flags that statx takes for a
    // name.
    look.knowsMount = MountOf(directory, name, isItself ? AT_EMPTY_PATH : 0, look.mount);
  }
  return true;
}

std::string_view MountFault(const Look& look, const Look& parent) {
  if (!look.knowsMount && !look.knowsMountRoot) return kMountUntold;
  // A directory bound from the same filesystem has an equal device, but mount 41 differs from its
  // parent's 30. Numbers are compared only where both are known, as an unknown one stays 0.
  if (look.identity.first != parent.identity.first || look.isMountRoot ||
      (look.knowsMount && parent.knowsMount && look.mount != parent.mount)) {
    return kMounted;
  }
  return {};
}

Descriptor MakeBeneath(int directory, const char* name, const fs::path& path, bool mayStand) {
  if (::mkdirat(directory, name, 0777) != 0 && !(mayStand && errno == EEXIST)) {
    Fail(path, "cannot be made");
  }
  // Where mayStand let an existing name pass, this still refuses a link or a plain file.
  Descriptor made = OpenBeneath(directory, name, O_PATH);
  if (!made.IsOpen()) Fail(path, "cannot be read");
  const auto named = [&] { return path; };
  // The look goes through the descriptor that is returned, not the name, so it judges the very
  // directory that the caller will use.
  RefuseAMount(LookAt(made.Get(), "", named),
               LookAt(directory, "", [&] { return path.parent_path(); }), named);
  return made;
}

}  // namespace qelgen
