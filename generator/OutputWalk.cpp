// The walk of the output directory, which checks each entry as it meets it.
#include <dirent.h>

#include "Output.h"

namespace qelgen {
namespace {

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

}  // namespace

Walked Walk(int root, const Look& rootLook, const fs::path& output, const Files& files,
            const SchemaPlaces& schema) {
  return OutputWalk(output, files, schema).Run(root, rootLook);
}

}  // namespace qelgen
