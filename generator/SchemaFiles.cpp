// The schema's reading: every *.schema file below its directory, its links read as what they lead
// to, and the names of what it read checked for the build.
#include <dirent.h>

#include <algorithm>
#include <system_error>

#include "Descriptors.h"

namespace qelgen {
namespace {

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

}  // namespace qelgen
