// The output directory found on its path, made where it is missing, locked and claimed as
// qelgen's, or refused.
#include <QelBase/internal/Escape.h>

#include <sys/file.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Output.h"

namespace qelgen {
namespace {

// What a directory at `place` in the output is, which the schema was read from at `inSchema`:
// named as the schema names it, where that is another name.
std::string AsOfTheSchema(const fs::path& place, const fs::path& inSchema) {
  return (inSchema == place ? std::string("is a directory") : "is " + inSchema.string()) +
         " of the schema";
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
  return std::ranges::any_of(NamesIn(directory, path), [&](const auto& entry) {
    return entry.first != kScratch || !IsAMarkerCutShort(directory, path);
  });
}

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

// The output directory opened, or none where it is to be looked for again: where none stood, it
// is made first. Refuses a link or a file that stands there.
Descriptor OpenTheOutput(Destination& destination, const SchemaPlaces& schema) {
  const fs::path& directory = destination.directory;
  const int standing = destination.standing.Get();
  if (destination.names.empty()) {
    Descriptor held(::openat(standing, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held.IsOpen()) Fail(directory, "cannot be read");
    return held;
  }
  const char* const name = destination.names.back().c_str();
  Descriptor held = OpenBeneath(standing, name);
  if (held.IsOpen()) return held;
  const int fault = errno;
  if (fault == ENOENT) {
    // None stands there, or another run has made it since it was looked for: make it, where it
    // is still missing, and open it again.
    MakeMissing(destination, schema);
    return {};
  }
  struct stat status = {};
  if (::fstatat(standing, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};  // Removed since it was opened: look again.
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

// Locks the output directory, waiting while another run holds it, which a run says once.
void Lock(int held, const fs::path& directory, bool& told) {
  if (::flock(held, LOCK_EX | LOCK_NB) == 0) return;
  if (errno != EWOULDBLOCK && errno != EINTR) Fail(directory, "cannot be locked");
  if (!std::exchange(told, true)) {
    Say(directory.string() +
        ": note: waiting for another run of qelgen, which writes this directory");
  }
  while (::flock(held, LOCK_EX) != 0) {
    if (errno != EINTR) Fail(directory, "cannot be locked");
  }
}

// Whether the output directory, locked, is still the one that its name leads to: while this run
// waited, another may have removed it and made it anew.
bool IsStillThere(const Destination& destination, int held) {
  struct stat status = {};
  if (::fstat(held, &status) != 0) Fail(destination.directory, "cannot be read");
  if (destination.names.empty()) return true;
  struct stat there = {};
  if (::fstatat(destination.standing.Get(), destination.names.back().c_str(), &there,
                AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    Fail(destination.directory, "cannot be read");
  }
  return IdentityOf(there) == IdentityOf(status);
}

// The output directory, locked, where it is qelgen's: marked, or empty but for a marker cut short.
// Refuses anything else.
Claimed Owned(Descriptor held, const Look& look, const fs::path& directory) {
  const fs::path marker = directory / kMarker;
  const auto refuse = [&] {
    throw FileError(marker,
                    "is not the marker that qelgen writes in a directory of its own: move the "
                    "directory away");
  };
  struct stat status = {};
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
                      "was written by an older qelgen, which did not mark it as its own: remove "
                      "it, and qelgen writes it anew");
    }
    throw FileError(directory, "is not qelgen's, as it is not empty and has no marker " +
                                   std::string(kMarker) + ": move it away");
  }
  return {std::move(held), look, false};
}

// The names on the path of the output below its root, but `.`.
std::vector<fs::path> PartsOf(const fs::path& output) {
  std::vector<fs::path> parts;
  for (const fs::path& part : output.relative_path()) {
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

// The directory `part` in `current`, followed as the system follows a path, or none where it is
// missing. A link that leads nowhere is a fault of the path; anything else that stands there since
// it was looked for is another run's, made as this one would make it.
Descriptor OpenOnThePath(int current, const std::string& part, const fs::path& path) {
  Descriptor next(::openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (next.IsOpen()) return next;
  struct stat status = {};
  if (errno != ENOENT || (::fstatat(current, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(status.st_mode))) {
    Fail(path, "cannot be read");
  }
  return {};
}

// Where the path ended, in `current`, reached from `parent` by `name`: the directory beneath which
// the output is made or opened.
void StandAtTheEnd(Destination& destination, Descriptor current, const fs::path& currentPath,
                   Descriptor parent, const std::string& name) {
  if (destination.names.empty() && !name.empty()) {
    // A `..` took back the missing names after the output's own.
    destination.standing = std::move(parent);
    destination.standingPath = currentPath.parent_path();
    destination.names.push_back(name);
  } else {
    destination.standing = std::move(current);
    destination.standingPath = currentPath;
  }
}

}  // namespace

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

Destination Resolve(const fs::path& output) {
  Destination destination;
  fs::path& path = destination.directory;
  std::vector<std::string>& missing = destination.names;
  path = output.root_path();
  const std::vector<fs::path> parts = PartsOf(output);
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
    if (Descriptor next;
        missing.empty() && (next = OpenOnThePath(current.Get(), part, path)).IsOpen()) {
      parent = std::exchange(current, std::move(next));
      name = part;
      currentPath = path;
      continue;
    }
    if (part.size() > NAME_MAX) throw FileError(path, "has a longer name than the system takes");
    missing.push_back(part);
  }
  StandAtTheEnd(destination, std::move(current), currentPath, std::move(parent), name);
  if (path.empty()) path = ".";
  return destination;
}

void RefuseWhatCameAfterTheClaim(const Walked& walked, const fs::path& output) {
  for (const Entry& entry : walked.entries) {
    if (entry.path == kScratch && entry.kind == Entry::Kind::kFile) continue;
    throw FileError(
        output / entry.path,
        "came into the directory after qelgen found it empty, so the directory is "
        "left as it stands: move the directory away, or write the generated files elsewhere");
  }
}

Claimed Claim(Destination& destination, const SchemaPlaces& schema) {
  const fs::path& directory = destination.directory;
  bool told = false;
  for (int looked = 0; looked < kLooks; ++looked) {
    if (destination.names.size() > 1) MakeMissing(destination, schema);
    Descriptor held = OpenTheOutput(destination, schema);
    if (!held.IsOpen()) continue;
    Lock(held.Get(), directory, told);
    if (!IsStillThere(destination, held.Get())) continue;
    const auto named = [&] { return directory; };
    const Look look = LookAt(held.Get(), "", named);
    // One made where it was missing is on its holder's mount, as nothing was bound there before.
    if (destination.isMade) {
      RefuseAMount(look, LookAt(destination.standing.Get(), "", named), named);
    }
    RefuseAnOverlap(schema, look.identity, Overlap::kOutput, named, true);
    return Owned(std::move(held), look, directory);
  }
  throw FileError(directory, "changed each time qelgen looked at it, " + std::to_string(kLooks) +
                                 " times: run qelgen again once nothing else changes it");
}

}  // namespace qelgen
