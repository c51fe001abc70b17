// What a run changes, planned from what its walk met, and said; no file system is touched here.
#include <QelBase/internal/Escape.h>

#include <algorithm>
#include <map>
#include <set>

#include "Output.h"

namespace qelgen {
namespace {

// The directories that `files` need below the output directory, each after those above it.
std::set<std::string> DirectoriesOf(const Files& files) {
  std::set<std::string> directories;
  // For `a/b/c.h` this inserts `a`, then `a/b`. The file's own name has no slash after it and is
  // left out, so a file at the top adds nothing.
  for (const auto& file : files) {
    for (std::size_t slash = file.first.find('/'); slash != std::string::npos;
         slash = file.first.find('/', slash + 1)) {
      directories.insert(file.first.substr(0, slash));
    }
  }
  return directories;
}

void Count(Changed& changed, const std::string& path) {
  // The count is tested first, as an empty `first` would sort before every path and never be
  // replaced. The least path in byte order is kept, whatever order the calls come in.
  if (changed.count++ == 0 || path < changed.first) changed.first = path;
}

// "made 2 generated files that were missing, the first out/a.h", or "..., out/a.h" of one.
std::string Clause(const Changed& changed, const fs::path& output, const std::string& verb,
                   const std::string& what, const std::string& ofOne, const std::string& ofMany) {
  if (changed.count == 0) return "";
  const bool isOne = changed.count == 1;
  return verb + ' ' + std::to_string(changed.count) + ' ' + what + (isOne ? "" : "s") + ' ' +
         (isOne ? ofOne : ofMany) + ", " + (isOne ? "" : "the first ") +
         (output / changed.first).string();
}

}  // namespace

bool IsScratch(const std::string& path) {
  for (std::size_t at = 0;;) {
    const std::size_t slash = path.find('/', at);
    // Whole names are compared, so a longer name that merely contains kScratch does not match. For
    // the last name `slash` is npos, and substr cuts the huge length down to what is left.
    if (std::string_view(path).substr(at, slash - at) == kScratch) return true;
    if (slash == std::string::npos) return false;
    at = slash + 1;
  }
}

std::string Said(const Changes& changes, const fs::path& outputAsNamed) {
  const fs::path output = WithoutTrailingSlashes(outputAsNamed);
  std::string said;
  for (const std::string& clause :
       {Clause(changes.made, output, "made", "generated file", "that was missing",
               "that were missing"),
        Clause(changes.writtenAgain, output, "wrote again", "generated file",
               "that differed from what qelgen makes", "that differed from what qelgen makes"),
        Clause(changes.removed, output, "removed", "generated file", "that qelgen makes no longer",
               "that qelgen makes no longer"),
        Clause(changes.strays, output, "removed", "stray file", "that qelgen does not make",
               "that qelgen does not make")}) {
    if (clause.empty()) continue;
    // Raises the first letter by its distance from 'a', so each verb given to Clause must begin
    // with a lower-case ASCII letter: "made" becomes "Made".
    said += said.empty() ? char(clause.front() - 'a' + 'A') + clause.substr(1) : "; " + clause;
  }
  return QEL_BASE::Escape(said);
}

Plan PlanWriting(const std::vector<Entry>& standing, const Files& files) {
  std::map<std::string_view, const Entry*> byPath;
  // The keys are views into the paths of `standing`. Their byte order puts a directory before what
  // it holds, which the reversal at the end relies on.
  for (const Entry& entry : standing) byPath.emplace(entry.path, &entry);
  const std::set<std::string> directories = DirectoriesOf(files);
  Plan plan;
  for (const auto& [path, entry] : byPath) {
    const bool isDirectory = entry->kind == Entry::Kind::kDirectory;
    // The kind must match as well as the path: a directory standing where a file belongs is stale,
    // and the file is then planned as missing.
    const bool isKept = isDirectory
                            ? directories.contains(entry->path)
                            : entry->kind == Entry::Kind::kFile && files.contains(entry->path);
    if (isKept) continue;
    plan.stale.emplace_back(entry->path, isDirectory);
    // Directories and scratch files are removed too, but not counted, so Said does not mention
    // them.
    if (isDirectory || IsScratch(entry->path)) continue;
    Count(entry->kind == Entry::Kind::kFile && entry->beginsAsGenerated ? plan.changes.removed
                                                                        : plan.changes.strays,
          entry->path);
  }
  for (const std::string& place : directories) {
    const auto found = byPath.find(place);
    // A file or link in a directory's place is already stale above, and the directory is planned
    // as new besides.
    if (found == byPath.end() || found->second->kind != Entry::Kind::kDirectory) {
      plan.newDirectories.insert(place);
    }
  }
  for (const auto& file : files) {
    const auto found = byPath.find(file.first);
    const bool isFile = found != byPath.end() && found->second->kind == Entry::Kind::kFile;
    if (isFile && found->second->isCurrent) continue;
    // Points into `files`, which must therefore outlive the plan.
    plan.changed.push_back(&file);
    // A link standing at `a.h` counts twice: as a stray above, and here as a generated file made.
    Count(isFile ? plan.changes.writtenAgain : plan.changes.made, file.first);
  }
  // Deepest first, so that a directory is empty when it is removed: what a directory holds is
  // named after it.
  std::reverse(plan.stale.begin(), plan.stale.end());
  return plan;
}

}  // namespace qelgen
