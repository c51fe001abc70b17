#include "Files.h"

#include <QelBase/internal/Escape.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <system_error>
#include <vector>

namespace qelgen {
namespace {

namespace fs = std::filesystem;

// Where changed files are written before they are moved into place. No generated path begins with
// a point.
constexpr std::string_view kStaging = ".qelgen-staging";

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
std::set<fs::path> DirectoriesOf(const Files& files) {
  std::set<fs::path> directories = {""};
  for (const auto& file : files) {
    fs::path place;
    for (const fs::path& part : fs::path(file.first).parent_path()) {
      directories.insert(place /= part);
    }
  }
  return directories;
}

// The files that differ from what `directory` holds. Refuses a place where a file stands for a
// directory, or the reverse.
std::vector<Files::const_pointer> Changes(const fs::path& directory,
                                          const std::set<fs::path>& directories,
                                          const Files& files) {
  for (const fs::path& place : directories) {
    const fs::file_type type = TypeAt(directory / place);
    if (type != fs::file_type::not_found && type != fs::file_type::directory) {
      throw FileError(directory / place, "is a file, where a directory of generated files belongs");
    }
  }
  std::vector<Files::const_pointer> changed;
  for (const auto& file : files) {
    const fs::path target = directory / file.first;
    const fs::file_type type = TypeAt(target);
    if (type != fs::file_type::not_found && type != fs::file_type::regular) {
      throw FileError(target, "is not a regular file, where a generated file belongs");
    }
    if (type == fs::file_type::not_found || ReadFile(target) != file.second) {
      changed.push_back(&file);
    }
  }
  return changed;
}

// Writes `changed` below `staging`, or nothing at all.
void Stage(const fs::path& staging, const std::set<fs::path>& directories,
           const std::vector<Files::const_pointer>& changed) {
  try {
    for (const fs::path& place : directories) MakeDirectory(staging / place);
    for (const auto* file : changed) Write(staging / file->first, file->second);
  } catch (...) {
    fs::remove_all(staging);
    throw;
  }
}

// Moves what `Stage` wrote into `directory`. Only a fault of the system can make it fail. A
// directory that is new is moved whole, with all that it holds.
void MoveIntoPlace(const fs::path& staging, const fs::path& directory,
                   const std::set<fs::path>& directories,
                   const std::vector<Files::const_pointer>& changed) {
  std::set<fs::path> moved;
  const auto isMoved = [&](const fs::path& path) {
    for (fs::path above = path; !above.empty(); above = above.parent_path()) {
      if (moved.contains(above)) return true;
    }
    return false;
  };
  const auto move = [&](const fs::path& path) {
    std::error_code error;
    fs::rename(staging / path, directory / path, error);
    if (error) throw FileError(directory / path, "cannot be replaced: " + error.message());
  };
  for (const fs::path& place : directories) {
    if (place.empty() || isMoved(place) || fs::exists(directory / place)) continue;
    move(place);
    moved.insert(place);
  }
  for (const auto* file : changed) {
    if (!isMoved(fs::path(file->first).parent_path())) move(file->first);
  }
  fs::remove_all(staging);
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

Files ReadSchemaFiles(const fs::path& directory) {
  Files files;
  for (const std::string& path : List(directory).files) {
    if (path.ends_with(".schema")) files[path] = ReadFile(directory / path);
  }
  if (files.empty()) throw FileError(directory, "holds no schema files");
  return files;
}

void WriteGeneratedFiles(const fs::path& directory, const Files& files) {
  const std::set<fs::path> directories = DirectoriesOf(files);
  const std::vector<Files::const_pointer> changed = Changes(directory, directories, files);
  const fs::path staging = directory / kStaging;
  fs::remove_all(staging);  // What a run that was stopped may have left behind.
  if (!changed.empty()) {
    Stage(staging, directories, changed);
    MoveIntoPlace(staging, directory, directories, changed);
  }
  Listing listing = List(directory);
  for (const std::string& path : listing.files) {
    if (!files.contains(path) && ReadFile(directory / path).starts_with(kGeneratedMark)) {
      fs::remove(directory / path);
    }
  }
  // Deepest first, so that one left empty by those below it goes too: a removed area's.
  std::sort(listing.directories.begin(), listing.directories.end(), std::greater<>());
  for (const std::string& path : listing.directories) {
    if (!directories.contains(path) && fs::is_empty(directory / path)) fs::remove(directory / path);
  }
}

}  // namespace qelgen
