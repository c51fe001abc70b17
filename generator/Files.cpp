// The output directory is qelgen's: it makes it, or takes an empty one, and marks it with a file at
// its root before anything else; then all in it is qelgen's to replace or remove. Nothing outside
// it is written or removed, no link in it is followed, and no filesystem mounted or bound in it is
// entered. It may neither hold nor lie in a directory of the schema, whose links are read as what
// they lead to. A run makes the output and the directories missing above it once the directory
// that they go in is known to be neither the schema's nor one that it may not write; it locks the
// output, and checks all that can fail there before it writes anything in it. It writes each file,
// new directory and the marker beside its place and renames it into place, so a stopped run
// leaves only whole files.
//
// Exit statuses: 0 done; 1 the schema refused, a link of it that leads into the output among it;
// 2 called wrongly (the arguments, a schema directory or file or a listing that cannot be found or
// read, a listed macro that meets the code's own words, an output that overlaps the schema), or the
// output or the list of files not written; 3 qelgen failed itself. It reads the listings, then the
// schema, then writes the output, and the first fault ends the run.
// docs/architecture.md says all this at length.
//
// Each directory is acted on through a descriptor of it, opened beneath its parent's without
// following a link, and each file by its name in the directory that holds it: so what a walk has
// checked is what a run writes or removes, however a name changes meanwhile, and no path is too
// long.
#include "Files.h"

#include <QelBase/internal/Escape.h>

#include "Descriptors.h"
#include "Output.h"

namespace qelgen {

FileError::FileError(const fs::path& path, const std::string& reason, bool isOfTheSchema)
    : std::runtime_error(
          QEL_BASE::Escape(WithoutTrailingSlashes(path).string() + ": error: " + reason)),
      isOfTheSchema_(isOfTheSchema) {}

fs::path WithoutTrailingSlashes(const fs::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string ReadFile(const fs::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) Fail(path, "cannot be read");
  return file.ReadAll(path);
}

Changes WriteGeneratedFiles(const fs::path& output, const Files& files,
                            const SchemaPlaces& schema) {
  Destination destination = Resolve(WithoutTrailingSlashes(output));
  const fs::path& directory = destination.directory;
  const Claimed claimed = Claim(destination, schema);
  const int root = claimed.directory.Get();
  const Walked walked = Walk(root, claimed.look, directory, files, schema);
  if (!claimed.wasMarked) RefuseWhatCameAfterTheClaim(walked, directory);
  const Plan plan = PlanWriting(walked.entries, files);
  Directories directories(root, directory, walked.directories);
  RefuseWhatCannotBeWritten(plan, !claimed.wasMarked, walked, directories, directory);

  // All that can refuse has been checked: from here on, the run writes.
  Act(plan, !claimed.wasMarked, files, directories, directory);
  // What a run changes in a directory that it marked is all that it writes, and nothing to say.
  return claimed.wasMarked ? plan.changes : Changes{};
}

}  // namespace qelgen
