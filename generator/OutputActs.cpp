// What a run does in the output, once it has checked that it can: the marker, the removals, the
// new directories and the changed files.
#include <set>

#include "Output.h"

namespace qelgen {
namespace {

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

// Marks the output directory as qelgen's, once a marker cut short that a stopped run left is gone.
void Mark(int root, const fs::path& output) {
  if (::unlinkat(root, kScratch.data(), 0) != 0 && errno != ENOENT) {
    Fail(output / kScratch, "cannot be removed");
  }
  WriteBeside(root, kMarker.data(), kMarkerText, output / kMarker, "cannot be made");
}

// Removes what the plan writes no longer, each directory once it is empty.
void RemoveStale(const Plan& plan, Directories& directories, const fs::path& output) {
  for (const auto& [path, isDirectory] : plan.stale) {
    if (::unlinkat(directories.At(ParentOf(path)), NameOf(path).c_str(),
                   isDirectory ? AT_REMOVEDIR : 0) != 0 &&
        errno != ENOENT) {
      Fail(output / path, "cannot be removed");
    }
    if (isDirectory) directories.Forget(path);
  }
}

// Writes each changed file that no new directory holds beside its place, and renames it there.
void WriteChanged(const Plan& plan, Directories& directories, const fs::path& output) {
  for (const auto* file : plan.changed) {
    const std::string parent = ParentOf(file->first);
    if (plan.newDirectories.contains(parent)) continue;
    WriteBeside(directories.At(parent), NameOf(file->first).c_str(), file->second,
                output / file->first, "cannot be replaced");
  }
}

}  // namespace

int Directories::At(const std::string& path) {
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

void Act(const Plan& plan, bool marksIt, const Files& files, Directories& directories,
         const fs::path& output) {
  if (marksIt) Mark(directories.At(""), output);
  RemoveStale(plan, directories, output);
  MakeNewDirectories(plan, files, directories, output);
  WriteChanged(plan, directories, output);
}

}  // namespace qelgen
