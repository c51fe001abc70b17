#include "Files.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace qelgen {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::string text(fs::file_size(path), '\0');
  std::ifstream stream(path, std::ios::binary);
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return text;
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary);
  stream << text;
  stream.close();
  if (!stream) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> ListFiles(const fs::path& directory) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) {
      paths.push_back(entry.path().lexically_relative(directory).generic_string());
    }
  }
  return paths;
}

}  // namespace

Files ReadSchemaFiles(const fs::path& directory) {
  Files files;
  for (const std::string& path : ListFiles(directory)) {
    if (path.ends_with(".schema")) files[path] = Read(directory / path);
  }
  if (files.empty()) throw std::runtime_error("no schema files in " + directory.string());
  return files;
}

void WriteGeneratedFiles(const fs::path& directory, const Files& files) {
  for (const auto& [path, text] : files) {
    const fs::path target = directory / path;
    if (!fs::exists(target) || Read(target) != text) Write(target, text);
  }
  for (const std::string& path : ListFiles(directory)) {
    if (!files.contains(path) && Read(directory / path).starts_with(kGeneratedMark)) {
      fs::remove(directory / path);
    }
  }
}

}  // namespace qelgen
