#include "Files.h"

#include <QelBase/internal/Escape.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace qelgen {
namespace {

namespace fs = std::filesystem;

// Where changed files are written before they are moved into place, and the list of what qelgen
// wrote, which it keeps beside them. No generated path begins with a point.
constexpr std::string_view kStaging = ".qelgen-staging";
constexpr std::string_view kStagingEntry = ".qelgen-staging/\n";  // As the list names it.
constexpr std::string_view kList = ".qelgen-files";
constexpr std::string_view kListHeader =
    "# What qelgen wrote here. It removes each when it writes it no longer; directories end in "
    "/.\n";

void Write(const fs::path& path, const std::string& text) {
  std::ofstream stream(path, std::ios::binary);
  stream << text;
  stream.close();
  if (!stream) throw FileError(path, "cannot be written");
}

void MakeDirectory(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw FileError(path, "cannot be made: " + error.message());
}

void RemoveAll(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) throw FileError(path, "cannot be removed: " + error.message());
}

// What stands at `path`: not_found where nothing does, or where a link leads to nothing.
fs::file_type TypeAt(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error && status.type() != fs::file_type::not_found) {
    throw FileError(path, "cannot be read: " + error.message());
  }
  return status.type();
}

struct Listing {
  std::vector<std::string> files;        // Regular files, and links to them.
  std::vector<std::string> directories;  // Not links to them, which are not followed.
};

// What stands below `directory`, by paths relative to it, as its walk without links to
// directories finds it. What cannot be read is reported at its own path; a link to nothing is
// passed over.
Listing List(const fs::path& directory) {
  Listing listing;
  std::vector<fs::path> unread = {directory};
  while (!unread.empty()) {
    const fs::path current = unread.back();
    unread.pop_back();
    std::error_code error;
    // An iterator that fails becomes the end, with `error` set; one that succeeds clears it.
    for (fs::directory_iterator entry(current, error), end; entry != end; entry.increment(error)) {
      const std::string path = entry->path().lexically_relative(directory).generic_string();
      // The entry knows its own type from the directory; only a link needs a look at its target.
      if (entry->is_symlink()) {
        if (TypeAt(entry->path()) == fs::file_type::regular) listing.files.push_back(path);
      } else if (entry->is_directory()) {
        unread.push_back(entry->path());
        listing.directories.push_back(path);
      } else if (entry->is_regular_file()) {
        listing.files.push_back(path);
      }
    }
    if (error) throw FileError(current, "cannot be read: " + error.message());
  }
  return listing;
}

// The directories that `files` need below the output directory, the output directory itself ("")
// among them, each after those above it.
std::set<std::string> DirectoriesOf(const Files& files) {
  std::set<std::string> directories = {""};
  for (const auto& file : files) {
    fs::path place;
    for (const fs::path& part : fs::path(file.first).parent_path()) {
      directories.insert((place /= part).generic_string());
    }
  }
  return directories;
}

// What qelgen wrote in an output directory, as the list that it keeps there says.
struct Owned {
  std::set<std::string> files;
  std::set<std::string> directories;
  bool staging = false;  // The staging directory is qelgen's, where it stands.
  bool isListed = false;
  bool isCutShort = false;  // The list's last line has no end, as a stopped run may leave it.
};

// Whether `path` begins with the line of a generated file, read no further.
bool IsMarked(const fs::path& path) {
  std::string start(kGeneratedMark.size(), '\0');
  std::ifstream stream(path, std::ios::binary);
  return stream.read(start.data(), static_cast<std::streamsize>(start.size())) &&
         start == kGeneratedMark;
}

// A directory that qelgen wrote before it kept a list: its files are those that begin as generated
// files do, and its directories those that hold them.
Owned Adopt(const fs::path& directory) {
  Owned owned;
  if (TypeAt(directory) == fs::file_type::not_found) return owned;
  for (const std::string& file : List(directory).files) {
    if (file.starts_with(kStaging) || !IsMarked(directory / file)) continue;
    owned.files.insert(file);
    for (fs::path above = fs::path(file).parent_path(); !above.empty();
         above = above.parent_path()) {
      owned.directories.insert(above.generic_string());
    }
  }
  return owned;
}

Owned ReadOwned(const fs::path& directory) {
  const fs::path path = directory / kList;
  const fs::file_type type = TypeAt(path);
  if (type == fs::file_type::not_found) return Adopt(directory);
  const std::string text = type == fs::file_type::regular ? ReadFile(path) : "";
  if (!text.starts_with(kListHeader)) {
    throw FileError(path, "is not the list of its files that qelgen keeps here: move it away");
  }
  Owned owned;
  owned.isListed = true;
  owned.isCutShort = !text.ends_with('\n');
  // A last line without its end was cut short while it was added, before what it names was made.
  for (std::size_t begin = kListHeader.size(), end = 0;
       (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    const std::string entry = text.substr(begin, end - begin);
    if (entry + '\n' == kStagingEntry) {
      owned.staging = true;
    } else if (entry.ends_with('/')) {
      owned.directories.insert(entry.substr(0, entry.size() - 1));
    } else {
      owned.files.insert(entry);
    }
  }
  return owned;
}

std::string Entries(const std::set<std::string>& directories, const std::set<std::string>& files) {
  std::string text;
  for (const std::string& directory : directories) text.append(directory) += "/\n";
  for (const std::string& file : files) text.append(file) += '\n';
  return text;
}

// Adds to the list what is about to be made, and the staging directory, before any of it is made,
// so that a run that is stopped leaves nothing that the next one does not know as qelgen's.
void Claim(const fs::path& directory, const Owned& owned, const std::set<std::string>& directories,
           const std::set<std::string>& files) {
  const fs::path path = directory / kList;
  std::string text;
  if (!owned.isListed) {
    text.append(kListHeader).append(Entries(owned.directories, owned.files));
  } else if (owned.isCutShort) {
    text = "\n";  // Ends the part of a line that a stopped run added.
  }
  text.append(Entries(directories, files)).append(kStagingEntry);
  std::ofstream stream(path, owned.isListed ? std::ios::binary | std::ios::app : std::ios::binary);
  stream << text;
  stream.close();
  if (!stream) throw FileError(path, "cannot be written");
}

struct Plan {
  std::vector<Files::const_pointer> changed;  // Files that differ from what stands there.
  std::set<std::string> newFiles;             // Among those, the ones that qelgen makes anew,
  std::set<std::string> newDirectories;       // and the directories.
  std::set<std::string> staleFiles;           // Written by qelgen, and now wanted no longer.
  std::set<std::string> staleDirectories;
  bool hasStaging = false;  // qelgen's, left by a run that was stopped.
};

// What writing `files` into `directory` changes. Refuses, before anything is written, a place
// where a file stands for a directory or the reverse, and anything of the user's that qelgen
// would have to replace.
Plan PlanWriting(const fs::path& directory, const Owned& owned,
                 const std::set<std::string>& directories, const Files& files) {
  Plan plan;
  const fs::path staging = directory / kStaging;
  plan.hasStaging = TypeAt(staging) != fs::file_type::not_found;
  if (plan.hasStaging && !owned.staging) {
    throw FileError(staging,
                    "stands where qelgen writes its files first, and qelgen did not make "
                    "it: move it away");
  }
  for (const std::string& place : directories) {
    const fs::file_type type = TypeAt(directory / place);
    if (type == fs::file_type::not_found && !place.empty()) plan.newDirectories.insert(place);
    if (type != fs::file_type::not_found && type != fs::file_type::directory) {
      throw FileError(directory / place, "is a file, where a directory of generated files belongs");
    }
  }
  for (const auto& file : files) {
    const fs::path target = directory / file.first;
    const fs::file_type type = TypeAt(target);
    if (type != fs::file_type::not_found && type != fs::file_type::regular) {
      throw FileError(target, "is not a regular file, where a generated file belongs");
    }
    if (type == fs::file_type::regular && !owned.files.contains(file.first)) {
      throw FileError(target,
                      "stands where a generated file belongs, and qelgen did not write it: "
                      "move it away");
    }
    if (type == fs::file_type::not_found) {
      plan.changed.push_back(&file);
      plan.newFiles.insert(file.first);
      continue;
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(target, error);
    if (error) throw FileError(target, "cannot be read: " + error.message());
    // Only a file of the same size is read, to be compared.
    if (size != file.second.size() || ReadFileOfSize(target, size) != file.second) {
      plan.changed.push_back(&file);
    }
  }
  for (const std::string& file : owned.files) {
    if (!files.contains(file)) plan.staleFiles.insert(file);
  }
  for (const std::string& place : owned.directories) {
    if (!directories.contains(place)) plan.staleDirectories.insert(place);
  }
  return plan;
}

// Writes `changed` below `staging`, or nothing at all.
void Stage(const fs::path& staging, const std::set<std::string>& directories,
           const std::vector<Files::const_pointer>& changed) {
  try {
    for (const std::string& place : directories) MakeDirectory(staging / place);
    for (const auto* file : changed) Write(staging / file->first, file->second);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    throw;
  }
}

// Moves what `Stage` wrote into `directory`. Only a fault of the system can make it fail. A
// directory that is new is moved whole, with all that it holds.
void MoveIntoPlace(const fs::path& staging, const fs::path& directory, const Plan& plan) {
  const auto isMoved = [&](const fs::path& path) {
    for (fs::path above = path; !above.empty(); above = above.parent_path()) {
      if (plan.newDirectories.contains(above.generic_string())) return true;
    }
    return false;
  };
  const auto move = [&](const fs::path& path) {
    std::error_code error;
    fs::rename(staging / path, directory / path, error);
    if (error) throw FileError(directory / path, "cannot be replaced: " + error.message());
  };
  for (const std::string& place : plan.newDirectories) {
    if (!isMoved(fs::path(place).parent_path())) move(place);
  }
  for (const auto* file : plan.changed) {
    if (!isMoved(fs::path(file->first).parent_path())) move(file->first);
  }
}

// Removes what qelgen wrote and writes no longer: its files, and its directories that nothing
// holds then. Answers the directories that it leaves, as they hold something of the user's.
std::set<std::string> RemoveStale(const fs::path& directory, const Plan& plan) {
  const auto remove = [&](const std::string& path) {
    std::error_code error;
    fs::remove(directory / path, error);
    if (error) throw FileError(directory / path, "cannot be removed: " + error.message());
  };
  for (const std::string& file : plan.staleFiles) {
    if (TypeAt(directory / file) == fs::file_type::regular) remove(file);
  }
  std::set<std::string> left;
  // Deepest first, so that one left empty by those below it goes too: a removed area's.
  const std::vector<std::string> deepestFirst(plan.staleDirectories.rbegin(),
                                              plan.staleDirectories.rend());
  for (const std::string& place : deepestFirst) {
    if (TypeAt(directory / place) != fs::file_type::directory) continue;
    std::error_code error;
    if (fs::is_empty(directory / place, error)) {
      remove(place);
    } else {
      left.insert(place);
    }
  }
  return left;
}

// Replaces the list with one of what stands now, then drops the staging directory, and with it its
// entry, which stands last.
void Settle(const fs::path& directory, const Owned& owned, const std::set<std::string>& directories,
            const Files& files, const Plan& plan, const std::set<std::string>& left) {
  std::set<std::string> made = plan.newDirectories;
  made.erase("");
  for (const std::string& place : owned.directories) {
    if (directories.contains(place) || left.contains(place)) made.insert(place);
  }
  std::set<std::string> written;
  for (const auto& file : files) written.insert(file.first);
  std::string text(kListHeader);
  text.append(Entries(made, written)).append(kStagingEntry);

  const fs::path staging = directory / kStaging;
  const fs::path list = directory / kList;
  MakeDirectory(staging);
  Write(staging / kList, text);
  std::error_code error;
  fs::rename(staging / kList, list, error);
  if (error) throw FileError(list, "cannot be replaced: " + error.message());
  RemoveAll(staging);
  fs::resize_file(list, text.size() - kStagingEntry.size(), error);
  if (error) throw FileError(list, "cannot be written: " + error.message());
}

}  // namespace

FileError::FileError(const fs::path& path, const std::string& reason)
    : std::runtime_error(QEL_BASE::Escape(path.string() + ": error: " + reason)) {}

std::string ReadFile(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) throw FileError(path, "cannot be read: " + error.message());
  return ReadFileOfSize(path, size);
}

std::string ReadFileOfSize(const fs::path& path, std::uintmax_t size) {
  std::string text(size, '\0');
  std::ifstream stream(path, std::ios::binary);
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    throw FileError(path, "cannot be read");
  }
  return text;
}

Files ReadSchemaFiles(const fs::path& directory) {
  Files files;
  for (const std::string& path : List(directory).files) {
    if (path.ends_with(".schema")) files[path] = ReadFile(directory / path);
  }
  if (files.empty()) throw FileError(directory, "holds no schema files");
  return files;
}

void WriteGeneratedFiles(const fs::path& directory, const Files& files) {
  const fs::file_type type = TypeAt(directory);
  if (type != fs::file_type::not_found && type != fs::file_type::directory) {
    throw FileError(directory, "is a file, where the directory of generated files belongs");
  }
  const Owned owned = ReadOwned(directory);
  const std::set<std::string> directories = DirectoriesOf(files);
  const Plan plan = PlanWriting(directory, owned, directories, files);
  if (owned.isListed && !plan.hasStaging && plan.changed.empty() && plan.staleFiles.empty() &&
      plan.staleDirectories.empty()) {
    return;
  }

  MakeDirectory(directory);
  Claim(directory, owned, plan.newDirectories, plan.newFiles);
  const fs::path staging = directory / kStaging;
  RemoveAll(staging);  // What a run that was stopped left behind.
  Stage(staging, directories, plan.changed);
  MoveIntoPlace(staging, directory, plan);
  RemoveAll(staging);
  const std::set<std::string> left = RemoveStale(directory, plan);
  Settle(directory, owned, directories, files, plan, left);
}

}  // namespace qelgen
