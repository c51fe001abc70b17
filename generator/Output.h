// The output directory's claim, walk and acts, which WriteGeneratedFiles runs in turn as the top of
// Files.cpp says; the plan between the walk and the acts is Files.h's.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Descriptors.h"
#include "Files.h"

namespace qelgen {

// What the marker holds. A file of its name that holds anything else is not qelgen's.
constexpr std::string_view kMarkerText =
    "qelgen writes this directory, and replaces or removes anything in it.\n";

// The list of what it wrote that qelgen kept in its directories before it marked them.
constexpr std::string_view kOldList = ".qelgen-files";

// Where a directory or a file that the output holds at `path`, or the output itself, or the
// directory in which it would be made, is one that the schema was read from: the fault of the
// schema's link that led there, where one did; else of where qelgen was pointed.
enum class Overlap { kHeld, kOutput, kHolder };

[[noreturn]] void RefuseOverlap(const SchemaPlace& place, Overlap overlap, const fs::path& path,
                                bool isDirectory);

// Refuses `identity`, at `path`, where the schema was read from it.
template <class Path>
void RefuseAnOverlap(const SchemaPlaces& schema, const Identity& identity, Overlap overlap,
                     const Path& path, bool isDirectory) {
  const auto& places = isDirectory ? schema.directories : schema.files;
  if (const auto found = places.find(identity); found != places.end()) {
    RefuseOverlap(found->second, overlap, path(), isDirectory);
  }
}

// Whether `path` is of the files that a stopped run left beside their places.
bool IsScratch(const std::string& path);

// What stands in the output directory, each entry checked as the walk meets it: no other
// filesystem, and nothing that the schema was read from. Opens each directory beneath the one that
// holds it, and reads a file only where it tells what a run does: a generated one of the size that
// qelgen makes, or the start of one that it makes no longer.
struct Walked {
  std::vector<Entry> entries;
  std::map<std::string, Identity> directories;      // By path, the output's own as "".
  std::map<std::string, std::uint64_t> attributes;  // Of a Look, by path, where there are any.
};

// Walks the output directory, locked, which `rootLook` describes.
Walked Walk(int root, const Look& rootLook, const fs::path& output, const Files& files,
            const SchemaPlaces& schema);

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

Destination Resolve(const fs::path& output);

// The directory, locked, and whether it was marked.
struct Claimed {
  Descriptor directory;
  Look look;
  bool wasMarked = false;
};

// Opens the output directory and locks it, waiting while another run holds it, once it is known to
// be qelgen's: one that it marked, or an empty one, or none, which it makes. Refuses anything else,
// and a directory of the schema, having written nothing.
Claimed Claim(Destination& destination, const SchemaPlaces& schema);

// The directories of the output that a run acts in, each opened beneath the one above it when it
// is first needed and known by what the walk found there: one that is another now is not entered.
class Directories {
 public:
  Directories(int root, const fs::path& output, const std::map<std::string, Identity>& walked)
      : root_(root), output_(output), walked_(walked) {}

  // The directory at `path`, opened where it is first needed.
  int At(const std::string& path);

  void Forget(const std::string& path) { open_.erase(path); }

 private:
  int root_;
  const fs::path& output_;
  const std::map<std::string, Identity>& walked_;
  std::map<std::string, Descriptor> open_;
};

// Refuses what the walk met in a directory that the claim found empty, but the marker cut short
// that it found there: anything else came since, and is not qelgen's to remove.
void RefuseWhatCameAfterTheClaim(const Walked& walked, const fs::path& output);

// Each directory in which something is made, replaced or removed must let it be, and what is
// removed or replaced must bear no mark that keeps it.
void RefuseWhatCannotBeWritten(const Plan& plan, bool marksIt, const Walked& walked,
                               Directories& directories, const fs::path& output);

// Acts on the plan, all that can refuse having been checked: marks the directory where `marksIt`,
// removes what is stale, and makes and writes what is new or changed.
void Act(const Plan& plan, bool marksIt, const Files& files, Directories& directories,
         const fs::path& output);

}  // namespace qelgen
