#include "Files.h"

#include <QelBase/internal/Escape.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace qelgen {
namespace {

namespace fs = std::filesystem;

// Where changed files are written before they are moved into place. No generated path begins with
// a point.
constexpr std::string_view kStaging = ".qelgen-staging";

void Write(const fs::path& path, const std::string& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) throw FileError(path.parent_path(), "cannot be made: " + error.message());
  std::ofstream stream(path, std::ios::binary);
  stream << text;
  stream.close();
  if (!stream) throw FileError(path, "cannot be written");
}

// The regular files below `directory`, by their paths relative to it, as its walk without links to
// directories finds them. What cannot be read is reported at its own path; a link to nothing is
// passed over.
std::vector<std::string> ListFiles(const fs::path& directory) {
  std::vector<std::string> paths;
  std::vector<fs::path> unread = {directory};
  while (!unread.empty()) {
    const fs::path current = unread.back();
    unread.pop_back();
    std::error_code error;
    // An iterator that fails becomes the end, with `error` set; one that succeeds clears it.
    for (fs::directory_iterator entry(current, error), end; entry != end; entry.increment(error)) {
      const bool isLink = entry->is_symlink(error);
      const fs::file_status status = error ? fs::file_status() : entry->status(error);
      if (error && status.type() != fs::file_type::not_found) {
        throw FileError(entry->path(), "cannot be read: " + error.message());
      }
      if (fs::is_directory(status) && !isLink) {
        unread.push_back(entry->path());
      } else if (fs::is_regular_file(status)) {
        paths.push_back(entry->path().lexically_relative(directory).generic_string());
      }
    }
    if (error) throw FileError(current, "cannot be read: " + error.message());
  }
  return paths;
}

// Refuses a path below `directory` where a file would have to be a directory, or the reverse.
void CheckPlace(const fs::path& directory, const std::string& path) {
  fs::path place = directory;
  for (const fs::path& part : fs::path(path).parent_path()) {
    place /= part;
    if (fs::exists(place) && !fs::is_directory(place)) {
      throw FileError(place, "is a file, where a directory of generated files belongs");
    }
  }
  const fs::path target = directory / path;
  if (fs::exists(target) && !fs::is_regular_file(target)) {
    throw FileError(target, "is not a regular file, where a generated file belongs");
  }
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
  for (const std::string& path : ListFiles(directory)) {
    if (path.ends_with(".schema")) files[path] = ReadFile(directory / path);
  }
  if (files.empty()) throw FileError(directory, "holds no schema files");
  return files;
}

void WriteGeneratedFiles(const fs::path& directory, const Files& files) {
  if (fs::exists(directory) && !fs::is_directory(directory)) {
    throw FileError(directory, "is a file, where the directory of generated files belongs");
  }
  const fs::path staging = directory / kStaging;
  fs::remove_all(staging);  // What a run that was stopped left behind.

  std::vector<Files::const_pointer> changed;
  for (const auto& file : files) {
    CheckPlace(directory, file.first);
    const fs::path target = directory / file.first;
    if (!fs::exists(target) || ReadFile(target) != file.second) changed.push_back(&file);
  }
  try {
    for (const auto* file : changed) Write(staging / file->first, file->second);
  } catch (...) {
    fs::remove_all(staging);
    throw;
  }
  // Nothing but a fault of the system can fail from here on.
  for (const auto* file : changed) {
    const fs::path target = directory / file->first;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (!error) fs::rename(staging / file->first, target, error);
    if (error) throw FileError(target, "cannot be replaced: " + error.message());
  }
  fs::remove_all(staging);

  for (const std::string& path : ListFiles(directory)) {
    if (!files.contains(path) && ReadFile(directory / path).starts_with(kGeneratedMark)) {
      fs::remove(directory / path);
    }
  }
}

}  // namespace qelgen
