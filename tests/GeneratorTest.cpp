#include <QelBase/internal/Escape.h>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Emitters.h"
#include "GeneratorFixture.h"
#include "JoinedThread.h"
#include "Names.h"
#include "Selects.h"
#include "Text.h"

namespace qelgen {
namespace {

namespace fs = std::filesystem;

using namespace std::string_view_literals;

struct Fault {
  std::string_view schema;
  int line;
  const char* reason;
};

void ExpectRejected(const std::string& prefix, const std::vector<Fault>& faults) {
  const auto prefixLines = std::count(prefix.begin(), prefix.end(), '\n');
  for (const Fault& fault : faults) {
    const std::string where = "entities/area/a.schema:" + std::to_string(prefixLines + fault.line);
    EXPECT_THAT([&] { FilesOf(prefix + std::string(fault.schema)); },
                testing::ThrowsMessage<SchemaError>(testing::AllOf(
                    testing::StartsWith(where + ": error: "), testing::HasSubstr(fault.reason))))
        << fault.schema;
  }
}

TEST(Generator, RejectsBadSyntax) {
  ExpectRejected("# A comment.\n\n",
                 {{"  name string", 1, "belongs to no declaration"},
                  {"entitty A 11", 1, "'entitty' begins no declaration"},
                  {"entity A", 1, "expected 'entity NAME number"},
                  {"entity A 11 <", 1, "expected 'entity NAME number"},
                  {"entity A 11x", 1, "'11x' is not a type number"},
                  {"entity a 11", 1, "'a' is not a name in upper case"},
                  {"entity A 11\n  Name string", 2, "'Name' is not a name in lower case"},
                  {"entity A 11\n  name", 2, "expected 'name type'"},
                  {"entity A 11\n  inverse users of B", 2, "of ENTITY.attribute"},
                  {"enumeration E", 1, "empty"},
                  {"entity AU\0DIT 11"sv, 1, "'AU\\X\\00DIT' is not a name in upper case"}});
}

TEST(Generator, RejectsBadTypes) {
  ExpectRejected(
      "",
      {{"enumeration E\n  X Y\n  X", 3, "X stands twice; first at entities/area/a.schema:2"},
       {"enumeration E\n  X\nentity E 11", 3, "E stands twice"},
       {"select S\n  LABEL", 2, "unknown type LABEL"},
       {"defined\n  LABEL\nselect S\n  LABEL LABEL", 4, "LABEL stands twice"},
       {"enumeration E\n  NULL\n  NULL_", 3,
        "NULL_ and NULL are both NULL_ in C++; NULL stands at entities/area/a.schema:2"},
       {"enumeration E\n  EINVAL_ EINVAL", 2, "EINVAL and EINVAL_ are both EINVAL_ in C++"},
       {"entity EOF 11", 1,
        "EOF is a macro of the compiler or the standard headers, so no class can take it"},
       {"select EINVAL\n  X\ndefined\n  X", 1, "EINVAL is a macro"},
       {"enumeration QEL_EXPORT\n  X", 1, "QEL_EXPORT is a name of the generated code itself"},
       {"entity STEP_KOVIX 11", 1, "STEP_KOVIX is a name of the generated code itself"},
       {"entity QEL_BASE 11", 1, "QEL_BASE is a name of the generated code itself"},
       {"entity PLAIN 11", 1,
        "the generated visitor/EXPRESS_CLASSES_KOVIX_Visitor.h makes VisitPLAIN of PLAIN, and "
        "VisitPLAIN is a macro of the compiler or the standard headers"},
       {"defined\n  WORDS\nselect S\n  WORDS", 2,
        "the generated types/S.cpp makes IsWORDS of WORDS, and IsWORDS is a macro of the compiler "
        "or the standard headers"},
       {"enumeration KIND\n  X", 1, "makes kind_map of KIND, and kind_map is a macro"}});
}

TEST(Generator, RejectsBadEntities) {
  ExpectRejected(
      "entity A 11\n  x real\n",
      {{"entity B 12 < C\nentity C 13 < B", 1, "B is its own ancestor"},
       {"entity B 12 < Z", 1, "unknown entity Z"},
       {"entity B 12 < A A", 1, "A stands twice"},
       {"entity B 11", 1, "type number 11 is taken by A"},
       {"entity B 13", 1, "expected 12, not 13"},
       {"  y text", 1, "unknown type text"},
       {"  y A", 1, "A has no holder class"},
       {"  x link", 1, "x stands twice"},
       {"  inverse y of A.x\n  z real", 2, "explicit attributes stand before"},
       {"entity B 12 < A\n  x real", 2, "x is inherited"},
       {"  class real\n  class_ real", 2, "class_ and class are both class_ in C++"},
       {"  operator_ real\nentity B 12 < A\n  operator real", 3,
        "operator is operator_ in C++, as the inherited operator_ is"},
       {"  errno real\n  errno_ real", 2, "errno_ and errno are both errno_ in C++"},
       {"entity B 12 < A\n  redeclare y real", 2, "B inherits no explicit attribute y"},
       {"entity B 12\n  x real\nentity C 13 < A B\n  redeclare x real", 4, "more than one"}});

  // A chain below A, with its whole subtype lists, one entity longer than a class may have
  // ancestors: the first past the limit is refused, at its line.
  const auto b = [](std::size_t i) { return Fill("B${i}", {{"i", std::to_string(i)}}); };
  std::string chain;
  std::string lists = "subtypes A\n";
  for (std::size_t i = 0; i <= kMostAncestors; ++i) {
    chain +=
        Fill("entity ${name} ${number} < ${supertype}\n", {{"name", b(i)},
                                                           {"number", std::to_string(12 + i)},
                                                           {"supertype", i == 0 ? "A" : b(i - 1)}});
    for (std::size_t j = kMostAncestors + 1; j-- > i;)
      lists += Fill("  ${name}\n", {{"name", b(j)}});
    if (i < kMostAncestors) lists += Fill("subtypes ${name}\n", {{"name", b(i)}});
  }
  const std::string reason = Fill("${name} has ${count} ancestors, more than ${most}, the most",
                                  {{"name", b(kMostAncestors)},
                                   {"count", std::to_string(kMostAncestors + 1)},
                                   {"most", std::to_string(kMostAncestors)}});
  ExpectRejected("entity A 11\n  x real\n",
                 {{chain + lists, static_cast<int>(kMostAncestors) + 1, reason.c_str()}});
}

TEST(Generator, RejectsBadSubtypeLists) {
  ExpectRejected(
      "",
      {{"entity A 11\nentity B 12 < A", 2,
        "B is missing from the subtype list of A, which names every descendant; A has none yet"},
       {"entity A 11\nentity B 12 < A\nentity C 13 < B\nentity D 14 < C\nsubtypes A\n  C\n  B\n"
        "subtypes B\n  C",
        4,
        "D is missing from the subtype list of each of A, B and C, which names every "
        "descendant; C has none yet"}});
  ExpectRejected(
      "entity A 11\nentity B 12 < A\nentity C 13 < B\nsubtypes B\n  C\n",
      {{"subtypes A\n  B", -2, "C is missing from the subtype list of A, which"},  // At C.
       {"subtypes A\n  B\n  C", 3,
        "C stands after its ancestor B: in a subtype list an entity stands before its own "
        "ancestors"},
       {"subtypes A\n  C\n  B\n  A", 4, "A is no descendant of A"},
       {"subtypes A\n  C\n  B\n  C", 4, "C stands twice"},
       {"subtypes A\n  C again", 2, "C did not stand before"},
       {"subtypes A\n  AP242::D", 2, "unknown schema AP242"},
       {"foreign\n  AP242 STEP_KOVIX", 2, "STEP_KOVIX is this schema, which is not foreign"},
       {"subtypes B\n  C", 1, "B stands twice"}});
}

TEST(Generator, RejectsBadInversesAndSteps) {
  ExpectRejected(
      "entity A 11\n  to link\n  size real\nsubtypes A\n  B\nentity T 13\n",
      {{"  inverse of_a of A.from\nentity B 12 < A", 1, "A has no explicit attribute from"},
       {"  inverse of_a of A.size\nentity B 12 < A", 1, "neither a link nor"},
       {"  inverse of_a of A.to\nentity B 12 < A\nsteps\n  A", 2,
        "B feeds an inverse attribute, but has no step: add it to the steps at "
        "entities/area/a.schema:10"},
       {"  inverse of_a of A.to\nentity B 12 < A\nsteps\n  A B A", 4, "A stands twice"},
       {"  inverse of_a of A.to\nentity B 12 < A\nsteps\n  A B T", 4, "T feeds no"}});
}

// A schema directory of one file, for a run of qelgen from the schema to the files written.
struct FaultInFiles {
  std::string directory;  // Below the test's own.
  std::string file;
  std::string schema;
  std::string where;  // Below the schema directory.
  std::string reason;
  std::string link = {};  // Below the schema directory, a link to `linkTo`, where it is given.
  std::string linkTo = {};
  Status status = Status::kSchemaRefused;
};

TEST(Generator, ReportsOnOneLineAtTheFileAndWritesNothing) {
  const fs::path root = fs::path(testing::TempDir()) / ("qelgen-faults" + std::to_string(getpid()));
  const fs::path out = root / "out";
  const std::string tooLong(300, 'A');
  std::vector<FaultInFiles> faults = {
      {"schema", "entities/a>b/t.schema", "entity A 11", "entities/a>b/t.schema",
       "'a>b' in the path is not a name in lower case"},
      {"schema", "entities/a\nb/t.schema", "entity A 11", "entities/a\nb/t.schema",
       "is not a name in lower case"},
      {"schema", "entities/area/t\nu.schema", "entity A 11", "entities/area/t\nu.schema",
       "is not a name in lower case"},
      {"schema", "entities/area/t.schema", "entity " + tooLong + " 11", "entities/area/t.schema:1",
       "a name of 300 characters is too long for a file name"},
      {"sch\nema", "entities/area/t.schema", "entity A", "entities/area/t.schema:1",
       "expected 'entity NAME number"},
      {"schema", "entities/area/t.schema", "entity EOF 11", "entities/area/t.schema:1",
       "EOF is a macro of the compiler or the standard headers"},
      // A link that leads to itself cannot be read, not even by root; nor one to nothing. One
      // that leads back to a directory that is read already would be read without end.
      {"schema", "entities/area/t.schema", "entity A 11", "entities/loop",
       "is a link that cannot be followed: Too many levels of symbolic links", "entities/loop",
       "loop"},
      {"schema", "entities/area/t.schema", "entity A 11", "entities/gone",
       "is a link that cannot be followed: No such file or directory", "entities/gone", "none"},
      {"schema", "entities/area/t.schema", "entity A 11", "entities/up",
       "leads to " + (root / "schema").string() + ", which qelgen reads already", "entities/up",
       ".."},
      {"schema", "entities/area/t.schema", "entity A 11", "entities/above/schema",
       "leads to " + (root / "schema").string() + ", which qelgen reads already", "entities/above",
       "../.."},
      // The link is blamed, not the directory, though the directory names it first.
      {"schema", "entities/area/t.schema", "entity A 11", "entities/aaa",
       "leads to " + (root / "schema/entities/area").string() + ", which qelgen reads already",
       "entities/aaa", "area"}};
  if (geteuid() != 0) {
    faults.push_back({"schema", "entities/area/t.schema", "entity A 11", "entities/area",
                      "cannot be read: Permission denied", "", "", Status::kNotWritten});
  }
  const fs::path macros = root / "macros.txt";
  for (const FaultInFiles& fault : faults) {
    const fs::path schema = root / fault.directory;
    fs::create_directories((schema / fault.file).parent_path());
    std::ofstream(schema / fault.file) << fault.schema;
    std::ofstream(macros) << kMacroListing;
    if (!fault.link.empty()) fs::create_symlink(fault.linkTo, schema / fault.link);
    if (fault.reason.ends_with("Permission denied")) {
      fs::permissions(schema / fault.where, fs::perms::none);
    }
    const Outcome outcome = GenerateSources(schema, out, {macros});
    EXPECT_EQ(outcome.status, fault.status) << fault.file;
    EXPECT_THAT(
        outcome.report,
        testing::AllOf(testing::StartsWith(
                           QEL_BASE::Escape(schema.string() + '/' + fault.where + ": error: ")),
                       testing::HasSubstr(fault.reason), testing::Not(testing::HasSubstr("\n"))))
        << fault.file;
    EXPECT_FALSE(fs::exists(out)) << fault.file;
    if (fault.reason.ends_with("Permission denied")) {
      fs::permissions(schema / fault.where, fs::perms::owner_all);
    }
    fs::remove_all(root);
  }

  const fs::path empty = root / "sch\nema";
  fs::create_directories(empty);
  EXPECT_EQ(GenerateSources(empty, out, {}).report,
            QEL_BASE::Escape(empty.string() + ": error: holds no schema files"));
  fs::remove_all(root);
}

// What does not belong to qelgen where its output goes is refused before anything is written,
// and so is its marker where another file or a link stands for it. A run that refuses leaves the
// tree as it was, and all that stands outside it.
TEST(Generator, RefusesWhatIsNotItsOwnBeforeWriting) {
  const std::string marker = FreshTree({}).at(std::string(kMarker));
  struct Obstacle {
    const char* what;
    std::function<void(const Scratch&)> make;
    const char* at;  // Below the output, where the fault is reported.
    std::string reason;
  };
  const std::string notOurs =
      "is not qelgen's, as it is not empty and has no marker .qelgen: move it away";
  const std::string notTheMarker =
      "is not the marker that qelgen writes in a directory of its own: move the directory away";
  const auto make = [](const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  };
  const std::vector<Obstacle> obstacles = {
      {"a file", [&](const Scratch& s) { make(s.out, "mine"); }, "",
       "is a file, where the directory of generated files belongs"},
      {"a link to a directory", [](const Scratch& s) { fs::create_symlink(s.elsewhere, s.out); },
       "", "is a link, where the directory of generated files belongs"},
      {"a link to nothing", [](const Scratch& s) { fs::create_symlink(s.root / "none", s.out); },
       "", "is a link, where the directory of generated files belongs"},
      {"a user's directory", [&](const Scratch& s) { make(s.out / "types/E.h", "mine"); }, "",
       notOurs},
      {"a tree of an older qelgen, whose list names files outside it",
       [&](const Scratch& s) {
         make(s.out / ".qelgen-files", "# What qelgen wrote here.\n../elsewhere/a.txt\n" +
                                           (s.elsewhere / "deep/").string() + "\ntypes/E.h\n");
         make(s.out / "types/E.h", std::string(kGeneratedMark) + "types.schema");
       },
       "",
       "was written by an older qelgen, which did not mark it as its own: remove it, and qelgen "
       "writes it anew"},
      {"a marker that is a link to one outside",
       [&](const Scratch& s) {
         make(s.elsewhere / "marker", marker);
         fs::create_directories(s.out);
         fs::create_symlink(s.elsewhere / "marker", s.out / kMarker);
       },
       ".qelgen", notTheMarker},
      {"a marker cut short that is another name of a file outside",
       [&](const Scratch& s) {
         make(s.elsewhere / "empty", "");
         fs::create_directories(s.out);
         fs::create_hard_link(s.elsewhere / "empty", s.out / kMarker);
       },
       ".qelgen", notTheMarker},
      {"a forged marker",
       [&](const Scratch& s) {
         make(s.out / kMarker, "mine\n");
         make(s.out / "notes.txt", "mine");
       },
       ".qelgen", notTheMarker},
      {"a marker cut short, which qelgen never leaves",
       [&](const Scratch& s) { make(s.out / kMarker, marker.substr(0, 10)); }, ".qelgen",
       notTheMarker},
      {"a marker cut short beside a user's file",
       [&](const Scratch& s) {
         make(s.out / kMarker, marker.substr(0, 10));
         make(s.out / "notes.txt", "mine");
       },
       ".qelgen", notTheMarker},
      {"a directory for a marker",
       [&](const Scratch& s) { make(s.out / kMarker / "notes.txt", "mine"); }, ".qelgen",
       notTheMarker},
      // A file of the name of the one beside the marker's place is qelgen's only where it holds
      // the start of the marker, as a run stopped while writing the marker leaves it.
      {"a user's file of the name of qelgen's scratch",
       [&](const Scratch& s) { make(s.out / ".qelgen-new", "mine"); }, "", notOurs},
      {"the marker with more after it, of the name of qelgen's scratch",
       [&](const Scratch& s) { make(s.out / ".qelgen-new", marker + "mine"); }, "", notOurs},
      {"a pipe for a marker",
       [](const Scratch& s) {
         fs::create_directories(s.out);
         ASSERT_EQ(mkfifo((s.out / kMarker).c_str(), 0644), 0);
       },
       ".qelgen", notTheMarker}};
  for (const Obstacle& obstacle : obstacles) {
    const Scratch scratch("qelgen-refused");
    fs::create_directories(scratch.root / "schema/types");
    std::ofstream(scratch.root / "schema/types/t.schema") << "enumeration E\n  X";
    obstacle.make(scratch);
    const auto before = Snapshot(scratch.root);
    const Outcome outcome = GenerateSources(scratch.root / "schema", scratch.out, {});
    const fs::path at = *obstacle.at == '\0' ? scratch.out : scratch.out / obstacle.at;
    EXPECT_EQ(outcome.report, QEL_BASE::Escape(at.string() + ": error: " + obstacle.reason))
        << obstacle.what;
    EXPECT_EQ(outcome.status, Status::kNotWritten) << obstacle.what;
    EXPECT_EQ(Snapshot(scratch.root), before) << obstacle.what;
  }

  const Scratch scratch("qelgen-no-listing");
  fs::create_directories(scratch.root / "schema/types");
  std::ofstream(scratch.root / "schema/types/t.schema") << "enumeration E\n  X";
  const Outcome outcome =
      GenerateSources(scratch.root / "schema", scratch.out, {scratch.root / "none.txt"});
  EXPECT_EQ(outcome.status, Status::kNotWritten);
  EXPECT_THAT(outcome.report, testing::StartsWith((scratch.root / "none.txt").string()));
}

// The output directory may neither hold nor lie in what qelgen reads as the schema, however the
// two are named, and a path is checked whole before the directories missing from it are made. A
// refusal leaves all as it was.
TEST(Generator, RefusesAnOutputBeforeMakingAnything) {
  struct Output {
    const char* what;
    const char* schema;  // These three below the test's directory.
    std::string output;
    std::string at;
    std::function<void()> make;
    std::string reason;
    Status status = Status::kNotWritten;
  };
  const std::string ofTheSchema =
      " of the schema, which qelgen would remove: write the generated "
      "files elsewhere";
  const std::string inTheSchema =
      ", which qelgen reads as the schema: write the generated files "
      "elsewhere";
  const fs::path root =
      fs::path(testing::TempDir()) / ("qelgen-overlap" + std::to_string(getpid()));
  const auto own = [&] {
    WriteGeneratedFiles(root / "own", {});
    fs::create_directories(root / "own/schema/types");
    std::ofstream(root / "own/schema/types/t.schema") << "enumeration E\n  X";
  };
  const std::vector<Output> outputs = {
      {"a schema in the output", "own/schema", "own", "own/schema", own,
       "is a directory" + ofTheSchema},
      {"a schema in the output, named by a link", "link", "own", "own/schema",
       [&] {
         own();
         fs::create_symlink("own/schema", root / "link");
       },
       "is " + (root / "link").string() + ofTheSchema},
      // A link of the schema that leads into the output is the schema's fault.
      {"a file of the schema in the output, named by a link", "schema", "own",
       "schema/types/u.schema",
       [&] {
         WriteGeneratedFiles(root / "own", {});
         std::ofstream(root / "own/u.schema") << "enumeration F\n  Y";
         fs::create_symlink("../../own/u.schema", root / "schema/types/u.schema");
       },
       "is a link that leads to " + (root / "own/u.schema").string() +
           ", in the directory of generated files, which qelgen would remove: make it lead "
           "elsewhere",
       Status::kSchemaRefused},
      {"the schema as the output",
       "schema",
       "schema",
       "schema",
       {},
       "is a directory of the schema, which qelgen reads: write the generated files elsewhere"},
      {"an output to be made in the schema",
       "schema",
       "schema/new/../gen",
       "schema/gen",
       {},
       "lies in " + (root / "schema").string() + inTheSchema},
      {"an output in the schema, named by a link", "schema", "link/gen", "link/gen",
       [&] { fs::create_symlink("schema/types", root / "link"); },
       "lies in " + (root / "schema/types").string() + inTheSchema},
      {"an output that a link in the schema leads to", "schema", "own", "schema/types/linked",
       [&] {
         fs::create_directories(root / "own");
         fs::create_symlink("../../own", root / "schema/types/linked");
       },
       "is a link that leads to the directory of generated files, " + (root / "own").string() +
           ", which qelgen writes: make it lead elsewhere",
       Status::kSchemaRefused},
      {"an output to be made in a directory that a link in the schema leads to", "schema",
       "own/gen", "schema/types/linked",
       [&] {
         fs::create_directories(root / "own");
         fs::create_symlink("../../own", root / "schema/types/linked");
       },
       "is a link that leads to a directory that would hold the directory of generated files, " +
           (root / "own/gen").string() + ": make it lead elsewhere",
       Status::kSchemaRefused},
      {"a user's directory, named after one to be made", "schema", "mine/new/..", "mine",
       [&] {
         fs::create_directories(root / "mine");
         std::ofstream(root / "mine/notes.txt") << "mine";
       },
       "is not qelgen's, as it is not empty and has no marker .qelgen: move it away"},
      {"a name too long for the system",
       "schema",
       "new/" + std::string(256, 'n') + "/out",
       "new/" + std::string(256, 'n'),
       {},
       "has a longer name than the system takes"}};
  for (const Output& output : outputs) {
    fs::remove_all(root);
    fs::create_directories(root / "schema/types");
    std::ofstream(root / "schema/types/t.schema") << "enumeration E\n  X";
    if (output.make) output.make();
    const auto before = Snapshot(root);
    const Outcome outcome = GenerateSources(root / output.schema, root / output.output, {});
    EXPECT_EQ(outcome.status, output.status) << output.what;
    EXPECT_EQ(outcome.report,
              QEL_BASE::Escape((root / output.at).string() + ": error: " + output.reason))
        << output.what;
    EXPECT_EQ(Snapshot(root), before) << output.what;
  }
  fs::remove_all(root);
}

// A link in the schema is read as what it leads to, under its own name: a directory as an area.
TEST(Generator, ReadsALinkInTheSchemaAsWhatItLeadsTo) {
  const Scratch scratch("qelgen-linked-schema");
  const fs::path schema = scratch.root / "schema";
  const Files files = {{"entities/area/a.schema", "entity A 11\nsubtypes A\n  B\n"},
                       {"entities/prod/p.schema", "entity B 12 < A"},
                       {"types/t.schema", "enumeration E\n  X"}};
  fs::create_directories(schema / "entities/area");
  fs::create_directories(schema / "types");
  fs::create_directories(scratch.elsewhere / "prod");
  std::ofstream(schema / "entities/area/a.schema") << files.at("entities/area/a.schema");
  std::ofstream(scratch.elsewhere / "prod/p.schema") << files.at("entities/prod/p.schema");
  std::ofstream(scratch.elsewhere / "t.txt") << files.at("types/t.schema");
  fs::create_symlink(scratch.elsewhere / "prod", schema / "entities/prod");
  fs::create_symlink("../../elsewhere/t.txt", schema / "types/t.schema");

  const Outcome outcome = GenerateSources(schema, scratch.out, {});
  EXPECT_EQ(outcome.status, Status::kDone) << outcome.report;
  EXPECT_EQ(Snapshot(scratch.out), FreshTree(Generate(ReadDeclarations(files), {}).files));
  // Each directory and file that it read, by the path through which it did, which the build
  // follows: what no link leads to first, then what the links lead to.
  std::vector<std::string> read;
  for (const char* path : {"", "/entities", "/entities/area", "/entities/area/a.schema", "/types",
                           "/types/t.schema", "/entities/prod", "/entities/prod/p.schema"}) {
    read.push_back(schema.string() + path);
  }
  EXPECT_EQ(outcome.read, read);
}

// A name among what qelgen read that a list of the build would split, or join with the next, is
// refused, as the build could not follow it: the schema directory's as a fault of the call, any
// below it as the schema's, with nothing written.
TEST(Generator, RefusesANameThatTheBuildCannotFollow) {
  struct Name {
    const char* schema;     // Below the test's directory.
    const char* directory;  // Below the schema, holding no schema file.
    Status status;
    const char* reason;
  };
  const std::vector<Name> names = {
      {"sch;ema", "notes", Status::kNotWritten, "holds ';'"},
      {"schema", "notes[1]", Status::kSchemaRefused, "holds '['"},
      {"schema", "notes\\", Status::kSchemaRefused, "ends in '\\'"},
      {"schema", "no\ntes", Status::kSchemaRefused, "holds a line break"}};
  for (const Name& name : names) {
    const Scratch scratch("qelgen-unfollowed");
    const fs::path schema = scratch.root / name.schema;
    fs::create_directories(schema / "types");
    fs::create_directories(schema / name.directory);
    std::ofstream(schema / "types/t.schema") << "enumeration E\n  X";
    const Outcome outcome = GenerateSources(schema, scratch.out, {});
    const fs::path at = name.status == Status::kNotWritten ? schema : schema / name.directory;
    EXPECT_EQ(outcome.status, name.status) << name.directory;
    EXPECT_EQ(outcome.report, QEL_BASE::Escape(at.string() + ": error: " + name.reason +
                                               ", which the build cannot take in the name of a "
                                               "file that it follows: rename it"))
        << name.directory;
    EXPECT_FALSE(fs::exists(scratch.out)) << name.directory;
  }
}

// Each exit status of qelgen means one kind of fault, as the top of Files.cpp says, whichever
// faults a call meets at once.
TEST(Generator, ExitsWithTheStatusOfItsFault) {
  struct Call {
    const char* arguments;  // In the test's directory, by the shell.
    int status;
    const char* report;  // The start of what it says.
  };
  const std::vector<Call> calls = {
      {"schema out", 0, ""},
      {"schema out >/dev/full", 2,
       "qelgen: error: standard output cannot be written: No space left on device"},
      {"--version >/dev/full", 2, "qelgen: error: standard output cannot be written"},
      {"--version extra", 2, "usage: qelgen"},
      {"schema", 2, "usage: qelgen"},
      {"schema ''", 2, "usage: qelgen"},
      {"'' out", 2, "usage: qelgen"},
      {"none out", 2,
       "none: error: cannot be read as the schema directory: No such file or directory"},
      {"schema/t.schema out", 2,
       "schema/t.schema: error: is a file, where the schema directory belongs"},
      {"refused out none.txt", 2, "none.txt: error: cannot be read"},
      {"refused out", 1, "refused/t.schema:1: error: "},
      {"schema mine", 2, "mine: error: is not qelgen's"}};
  const Scratch scratch("qelgen-statuses");
  for (const char* directory : {"schema", "refused", "mine"}) {
    fs::create_directories(scratch.root / directory);
  }
  std::ofstream(scratch.root / "schema/t.schema") << "enumeration E\n  X";
  std::ofstream(scratch.root / "refused/t.schema") << "enumeration e";
  std::ofstream(scratch.root / "mine/notes.txt") << "mine";
  for (const Call& call : calls) {
    const std::string command = "cd '" + scratch.root.string() +
                                "' && '" QELGEN_PROGRAM "' >/dev/null 2>said.txt " + call.arguments;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == call.status)
        << call.arguments << " exited with " << status;
    EXPECT_THAT(ReadFile(scratch.root / "said.txt"), testing::StartsWith(call.report))
        << call.arguments;
  }
}

// A macro of the build's flags that meets a word of the generated code's own, which no name of the
// schema is to blame for, is refused at the listing that defines it, first of those in which it
// stands, with nothing written: memberTable holds the attribute member and the class T, and its
// T is followed by a letter in lower case, as no identifier made of T is.
TEST(Generator, RefusesAMacroOfTheFlagsThatIsAWordOfItsOwn) {
  struct Case {
    const char* listing;
    const char* macro;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"#define memberTable 1\n", "memberTable", "entities/area/T.cpp"},
      {"#define STEP_KOVIX 1\n", "STEP_KOVIX", "entities/area/T.cpp"},
      {"#define QEL_LISTING_OF_POSIX_HEADERS\n#define otherEntity x\n", "otherEntity",
       "entities/area/T.cpp"}};
  for (const Case& fault : cases) {
    const Scratch scratch("qelgen-own-word");
    fs::create_directories(scratch.root / "schema/entities/area");
    std::ofstream(scratch.root / "schema/entities/area/a.schema") << "entity T 11\n  member real";
    std::ofstream(scratch.root / "plain.txt") << "#define linux 1\n";
    std::ofstream(scratch.root / "flags.txt") << fault.listing;
    std::ofstream(scratch.root / "again.txt") << fault.listing;
    const std::vector<fs::path> listings = {scratch.root / "plain.txt", scratch.root / "flags.txt",
                                            scratch.root / "again.txt"};
    const Outcome outcome = GenerateSources(scratch.root / "schema", scratch.out, listings);
    EXPECT_EQ(outcome.status, Status::kNotWritten) << fault.macro;
    EXPECT_EQ(outcome.report,
              QEL_BASE::Escape((scratch.root / "flags.txt").string()) +
                  ": error: the compiler defines " + fault.macro + ", which the generated " +
                  fault.path +
                  " uses as a word of its own and qelgen cannot rename: this file lists the macros "
                  "that the compiler defines with the build's flags (CMAKE_CXX_FLAGS, and "
                  "CMAKE_CXX_FLAGS_<CONFIG> of the configuration in its name), so one of those "
                  "flags, or a header, defines it; remove it there");
    EXPECT_FALSE(fs::exists(scratch.out)) << fault.macro;
  }
}

// A macro of the build's flags that meets a name of the schema, or one made of it, is said to come
// from the flags, at the first listing made with them that defines it, where a listing made without
// them lacks it; that listing renames nothing itself. Without such a listing, or where it defines
// the macro too, qelgen cannot tell, and names the compiler and the standard headers.
TEST(Generator, SaysThatAMacroThatMeetsANameComesFromTheFlags) {
  struct Case {
    const char* schema;
    bool withoutFlagsGiven;
    std::string reason;
  };
  const std::string fromFlags =
      " is a macro of the build's flags, as ${listing} lists the macros that the compiler defines "
      "with them (CMAKE_CXX_FLAGS, and CMAKE_CXX_FLAGS_<CONFIG> of the configuration in its name) "
      "and not without them";
  const std::vector<Case> cases = {
      {"entity POINT 11", true, "POINT" + fromFlags + ", so no class can take it"},
      {"enumeration KIND\n  X", true,
       "the generated frame/LoadOrder.cpp makes kind_map of KIND, and kind_map" + fromFlags},
      {"entity EOF 11", true,
       "EOF is a macro of the compiler or the standard headers, so no class can take it"},
      {"entity POINT 11", false,
       "POINT is a macro of the compiler or the standard headers, so no class can take it"}};
  for (const Case& fault : cases) {
    const Scratch scratch("qelgen-flags");
    fs::create_directories(scratch.root / "schema/entities/area");
    std::ofstream(scratch.root / "schema/entities/area/a.schema") << fault.schema;
    std::ofstream(scratch.root / "plain.txt") << "#define linux 1\n";
    std::ofstream(scratch.root / "flags.txt")
        << "#define EOF (-1)\n#define POINT 1\n#define kind_map\n";
    std::ofstream(scratch.root / "bare.txt")
        << "#define " << kListingWithoutFlagsMark << "\n#define EOF (-1)\n";
    std::vector<fs::path> listings = {scratch.root / "plain.txt", scratch.root / "flags.txt"};
    if (fault.withoutFlagsGiven) listings.push_back(scratch.root / "bare.txt");
    const Outcome outcome = GenerateSources(scratch.root / "schema", scratch.out, listings);
    EXPECT_EQ(outcome.status, Status::kSchemaRefused) << fault.schema;
    EXPECT_EQ(
        outcome.report,
        QEL_BASE::Escape((scratch.root / "schema/entities/area/a.schema").string() +
                         ":1: error: " + Fill(fault.reason, {{"listing", listings[1].string()}})))
        << fault.schema;
  }
  const std::string bare =
      "#define " + std::string(kListingWithoutFlagsMark) + "\n#define only 1\n";
  const std::array<std::string_view, 2> listings = {"#define POINT 1\n", bare};
  EXPECT_EQ(ReadMacros(listings).ofLibraries, Macros::Names{"POINT"});
}

// In a directory of its own, all that stands is qelgen's to replace or remove, and it follows no
// link: it removes one as a link, wherever it stands, and leaves what it leads to alone. What it
// removes or replaces it never reads: here a sparse file of a terabyte.
TEST(Generator, TakesAllInItsDirectoryAndFollowsNoLink) {
  const Scratch scratch("qelgen-links");
  const Files files = FilesOf(kSchemaAfter);
  const fs::path& out = scratch.out;
  WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
  fs::create_directories(scratch.elsewhere / "entities/area");
  std::ofstream(scratch.elsewhere / "entities/area/A.h") << "outside";
  fs::remove_all(out / "entities");
  fs::create_symlink(scratch.elsewhere / "entities", out / "entities");
  fs::remove(out / "frame/LoadOrder.cpp");
  fs::create_symlink(scratch.elsewhere / "a.txt", out / "frame/LoadOrder.cpp");
  fs::create_symlink(scratch.elsewhere / "deep", out / "types/deep");
  fs::create_symlink("loop", out / "types/loop");
  std::ofstream(out / "notes.txt") << "mine";
  fs::remove(out / "QelKOVIX.h");
  fs::create_directories(out / "QelKOVIX.h/inside");
  std::ofstream(out / "QelKOVIX.h/inside/notes.txt") << "mine";
  fs::remove_all(out / "visitor");
  std::ofstream(out / "visitor") << "mine";
  for (const char* huge : {"frame/huge.h", "frame/SchemaCheck.h"}) {
    std::ofstream(out / huge).close();
    fs::resize_file(out / huge, std::uintmax_t{1} << 40);
  }
  const auto outside = Snapshot(scratch.elsewhere);

  WriteGeneratedFiles(out, files);
  EXPECT_EQ(Snapshot(out), FreshTree(files));
  EXPECT_EQ(Snapshot(scratch.elsewhere), outside);
}

// A run that is stopped leaves only whole files, whatever step it stops at, and the next run mends
// the rest. Each step here stops a run that writes the schema after into the tree before, or into
// an empty directory.
TEST(Generator, MendsARunThatWasStoppedAtAnyStep) {
  const Files before = FilesOf(kSchemaBefore);
  const Files after = FilesOf(kSchemaAfter);
  const auto fresh = FreshTree(after);
  const std::string marker = fresh.at(std::string(kMarker));
  struct Step {
    const char* what;
    std::function<void(const fs::path&)> stop;
  };
  const auto write = [](const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  };
  const std::vector<Step> steps = {
      {"made the directory", [](const fs::path& out) { fs::create_directories(out); }},
      {"made the marker beside its place",
       [&](const fs::path& out) {
         fs::create_directories(out);
         write(out / ".qelgen-new", "");
       }},
      {"wrote part of the marker beside its place",
       [&](const fs::path& out) {
         fs::create_directories(out);
         write(out / ".qelgen-new", marker.substr(0, 10));
       }},
      {"made a directory",
       [&](const fs::path& out) {
         fs::create_directories(out / "entities/area");
         write(out / kMarker, marker);
       }},
      {"filled part of a new directory beside its place",
       [&](const fs::path& out) {
         WriteGeneratedFiles(out, before);
         fs::remove_all(out / "types");
         fs::create_directories(out / ".qelgen-new");
         write(out / ".qelgen-new/S.h", "// Generated");
       }},
      {"wrote part of a file beside its place",
       [&](const fs::path& out) {
         WriteGeneratedFiles(out, before);
         write(out / "entities/area/.qelgen-new", "// Generated");
       }},
      {"removed some files that it writes no longer, and replaced some", [&](const fs::path& out) {
         WriteGeneratedFiles(out, before);
         fs::remove(out / "entities/area/B.h");
         fs::remove(out / "types/E.h");
         write(out / "entities/area/A.h", after.at("entities/area/A.h"));
         fs::create_directories(out / "types");
         write(out / "types/S.h", after.at("types/S.h"));
       }}};
  for (const Step& step : steps) {
    const Scratch scratch("qelgen-stopped");
    step.stop(scratch.out);
    WriteGeneratedFiles(scratch.out, after);
    EXPECT_EQ(Snapshot(scratch.out), fresh) << step.what;
  }
}

// The path of the file whose descriptor is the first argument of a held call.
std::string DescribedBy(const seccomp_notif& call) {
  std::array<char, PATH_MAX> target = {};
  const std::string descriptor = "/proc/" + std::to_string(call.pid) + "/fd/" +
                                 std::to_string(static_cast<int>(call.data.args[0]));
  const ssize_t length = readlink(descriptor.c_str(), target.data(), target.size() - 1);
  return {target.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0))};
}

// The name that the second argument of a held call points to, read in the memory of its process.
std::string NamedBy(const seccomp_notif& call) {
  std::array<char, NAME_MAX + 1> name = {};
  const std::string memory = "/proc/" + std::to_string(call.pid) + "/mem";
  const int descriptor = open(memory.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t length =
      pread(descriptor, name.data(), name.size() - 1, static_cast<off_t>(call.data.args[1]));
  close(descriptor);
  return {name.data(),
          strnlen(name.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0)))};
}

// A directory of the output swapped for a link while a run works, held at its first removal or
// rename, leads nothing of the run to where the link leads: it acts on the directories that its
// walk checked, through their descriptors, or stops. A run after it mends the output.
TEST(Generator, ActsOnlyOnWhatItsWalkChecked) {
  struct Swap {
    const char* at;
    std::vector<long> calls;
  };
  const std::vector<Swap> swaps = {{"its first removal", {SYS_unlinkat}},
                                   {"its first rename",
                                    {
#ifdef SYS_renameat
                                        SYS_renameat,
#endif
                                        SYS_renameat2}}};
  const Files before = FilesOf(kSchemaBefore);
  const Files after = FilesOf(kSchemaAfter);
  for (const Swap& swap : swaps) {
    const Scratch scratch("qelgen-swapped");
    const fs::path& out = scratch.out;
    WriteGeneratedFiles(out, before);
    for (const char* name : {"A.h", "B.h", "A.cpp", ".qelgen-new"}) {
      std::ofstream(scratch.elsewhere / name) << "outside";
    }
    const auto outside = Snapshot(scratch.elsewhere);
    bool swapped = false;
    std::string said;
    const bool held = HoldingCalls(
        swap.calls, [&] { said = Written(out, after); },
        [&](const seccomp_notif&) {
          if (!std::exchange(swapped, true)) {
            fs::rename(out / "entities/area", scratch.root / "moved");
            fs::create_symlink(scratch.elsewhere, out / "entities/area");
          }
          return 0;
        });
    if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
    EXPECT_TRUE(swapped) << swap.at;
    EXPECT_EQ(Snapshot(scratch.elsewhere), outside) << swap.at << ", which said " << said;
    EXPECT_EQ(Written(out, after), "written") << swap.at;
    EXPECT_EQ(Snapshot(out), FreshTree(after)) << swap.at;
  }
}

// A file whose close fails, as a filesystem over a network says of a write that it lost, is not
// renamed into place, and the run fails with its path.
TEST(Generator, RenamesNoFileIntoPlaceWhoseCloseFailed) {
  const Scratch scratch("qelgen-close");
  const fs::path& out = scratch.out;
  const Files before = FilesOf(kSchemaBefore);
  WriteGeneratedFiles(out, before);
  std::string said;
  const bool held = HoldingCalls(
      {SYS_close}, [&] { said = Written(out, FilesOf(kSchemaAfter)); },
      [](const seccomp_notif& call) {
        return DescribedBy(call).find("/.qelgen-new") != std::string::npos ? EIO : 0;
      });
  if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
  // Named by its own place, not by the scratch beside it.
  constexpr std::string_view kFault = ": error: cannot be written: Input/output error";
  ASSERT_THAT(said, testing::EndsWith(kFault));
  const fs::path named = said.substr(0, said.size() - kFault.size());
  EXPECT_TRUE(FilesOf(kSchemaAfter).contains(named.lexically_relative(out).string())) << said;
  EXPECT_EQ(ReadFile(out / "entities/area/A.h"), before.at("entities/area/A.h"));
}

// Each call that a run makes on the file system, failed in turn, either lets the run go on or
// ends it with that call's own reason: never with another's, such as "Success" where a later call
// cleared the reason. Into an output that stands, and into one missing with its parents.
TEST(Generator, EndsWithTheReasonOfTheCallThatFailed) {
  const std::vector<long> calls = {SYS_openat,    SYS_statx,      SYS_newfstatat,
                                   SYS_fstat,     SYS_flock,      SYS_getdents64,
                                   SYS_mkdirat,   SYS_read,       SYS_write,
                                   SYS_close,     SYS_unlinkat,   SYS_renameat2,
#ifdef SYS_renameat
                                   SYS_renameat,
#endif
                                   SYS_faccessat, SYS_faccessat2, SYS_name_to_handle_at};
  const Files before = FilesOf(kSchemaBefore);
  const Files after = FilesOf(kSchemaAfter);
  for (const bool stands : {true, false}) {
    for (const long failed : calls) {
      // The errno that the call fails with: one that no run meets of itself.
      const int fault = failed == SYS_openat ? EMFILE : EIO;
      for (int time = 1;; ++time) {
        const Scratch scratch("qelgen-failed-call");
        const fs::path out = stands ? scratch.out : scratch.root / "made/deeper/out";
        if (stands) WriteGeneratedFiles(out, before);
        int seen = 0;
        std::string said;
        const bool held = HoldingCalls(
            calls, [&] { said = Written(out, after); },
            [&](const seccomp_notif& call) {
              return static_cast<long>(call.data.nr) == failed && ++seen == time ? fault : 0;
            });
        if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
        if (seen < time) break;
        if (said != "written") {
          EXPECT_THAT(said, testing::EndsWith(std::string(": ") + std::strerror(fault)))
              << "call " << failed << ", time " << time
              << (stands ? "" : ", into a missing output");
        }
      }
    }
  }
}

// A generated file that cannot be read is a fault, said with the system's reason before anything
// changes, never a file that differed; a file that qelgen does not make and cannot read is a
// stray as any other, and removed.
TEST(Generator, SaysAGeneratedFileThatCannotBeRead) {
  struct Unreadable {
    const char* path;  // Below the output, whose reads fail.
    const char* said;  // After the output's path, or "written".
  };
  const std::vector<Unreadable> cases = {
      {"entities/area/A.h", "/entities/area/A.h: error: cannot be read: Input/output error"},
      {"types/old.h", "written"}};
  const Files files = FilesOf(kSchemaBefore);
  for (const Unreadable& unreadable : cases) {
    const Scratch scratch("qelgen-unreadable-file");
    const fs::path& out = scratch.out;
    WriteGeneratedFiles(out, files);
    std::ofstream(out / "types/old.h") << kGeneratedMark << "types.schema";
    const auto tree = Snapshot(out);
    const std::string failing = (out / unreadable.path).string();
    std::string said;
    const bool held = HoldingCalls(
        {SYS_read}, [&] { said = Written(out, files); },
        [&](const seccomp_notif& call) { return DescribedBy(call) == failing ? EIO : 0; });
    if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
    if (std::string_view(unreadable.said) == "written") {
      EXPECT_EQ(said, "written") << unreadable.path;
      EXPECT_FALSE(fs::exists(out / unreadable.path)) << unreadable.path;
    } else {
      EXPECT_EQ(said, out.string() + unreadable.said) << unreadable.path;
      EXPECT_EQ(Snapshot(out), tree) << unreadable.path;
    }
  }
}

// What `Written` says on a kernel older than `statx`, which fails it with ENOSYS.
std::string WrittenWithoutStatx(const fs::path& out, const Files& files) {
  std::string said = "skip: the system cannot hold a call here";
  HoldingCalls(
      {SYS_statx}, [&] { said = Written(out, files); },
      [](const seccomp_notif&) { return ENOSYS; });
  return said;
}

// Where the table of mounts cannot be read, a directory bound in the output, of the filesystem
// that holds it, is refused all the same, as the entry itself says it begins a mount; also on a
// kernel older than `statx`, which rewrites an output where nothing is bound. Only root, in a
// namespace of mounts of its own, can bind one and hide the table.
TEST(Generator, RefusesABindMountWithoutTheTableOfMounts) {
  struct Kernel {
    const char* name;
    std::string (*write)(const fs::path&, const Files&);
  };
  for (const Kernel& kernel :
       {Kernel{"this kernel", Written}, Kernel{"a kernel older than statx", WrittenWithoutStatx}}) {
    const auto write = kernel.write;
    const Scratch scratch("qelgen-no-proc");
    const fs::path& out = scratch.out;
    WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
    const std::string rewritten = write(out, FilesOf(kSchemaAfter));
    if (rewritten.starts_with("skip: ")) GTEST_SKIP() << rewritten.substr(6);
    EXPECT_EQ(rewritten, "written") << kernel.name;
    const fs::path point = out / "stale/bound";
    fs::create_directories(point);
    const auto tree = Snapshot(scratch.root);
    const std::string said = InAChild([&]() -> std::string {
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(scratch.elsewhere.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return std::string("skip: a directory cannot be bound here: ") + std::strerror(errno);
      }
      if (umount2("/proc", MNT_DETACH) != 0 && errno != EINVAL) {
        return std::string("skip: /proc cannot be hidden here: ") + std::strerror(errno);
      }
      if (std::ifstream("/proc/self/mountinfo")) return "skip: the table of mounts stays readable";
      return write(out, FilesOf(kSchemaBefore));
    });
    if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
    EXPECT_EQ(said, point.string() +
                        ": error: is where another filesystem is mounted, which qelgen leaves "
                        "alone: unmount it or move it away")
        << kernel.name;
    EXPECT_EQ(Snapshot(scratch.root), tree) << kernel.name;
  }
}

// A directory bound over one that the run has just made, before the run opens it, is refused
// before anything is written into it, wherever the run makes one: the output's missing parents,
// the output itself, a new directory beside its place and one within that. Only root, in a
// namespace of mounts of its own, can bind one.
TEST(Generator, RefusesADirectoryBoundOverOneThatItMade) {
  const Files files = FilesOf(kSchemaAfter);
  for (int time = 1;; ++time) {
    const Scratch scratch("qelgen-bound-made");
    const fs::path out = scratch.root / "made/deeper/out";
    const auto outside = Snapshot(scratch.elsewhere);
    const std::string said = InAChild([&]() -> std::string {
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("skip: a directory cannot be bound here: ") + std::strerror(errno);
      }
      int made = 0;
      std::string bound;  // The directory that the run made last, till a directory is bound there.
      std::string written;
      const bool held = HoldingCalls(
          {SYS_mkdirat, SYS_openat}, [&] { written = Written(out, files); },
          [&](const seccomp_notif& call) {
            if (call.data.nr == SYS_mkdirat && ++made == time) {
              bound = DescribedBy(call) + '/' + NamedBy(call);
            } else if (call.data.nr == SYS_openat && !bound.empty()) {
              if (mount(scratch.elsewhere.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                written = "not bound";
              }
              bound.clear();
            }
            return 0;
          });
      if (!held) return {"skip: the system cannot hold a call here"};
      return made < time ? "done" : written;
    });
    if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
    if (said == "done") break;
    EXPECT_THAT(said, testing::AllOf(testing::StartsWith(scratch.root.string()),
                                     testing::EndsWith(": error: is where another filesystem is "
                                                       "mounted, which qelgen leaves alone: "
                                                       "unmount it or move it away")))
        << "bound over what its mkdirat number " << time << " made";
    EXPECT_EQ(Snapshot(scratch.elsewhere), outside)
        << "bound over what its mkdirat number " << time << " made";
  }
}

// From a working directory deeper than the longest path that the system takes, qelgen reads and
// writes as from any other, and refuses a link of the schema that leads into its output.
TEST(Generator, WorksFromAWorkingDirectoryDeeperThanTheLongestPath) {
  const Scratch scratch("qelgen-deep");
  const std::string said = InAChild([&]() -> std::string {
    const std::string level(200, 'd');
    std::size_t depth = scratch.root.native().size();
    if (chdir(scratch.root.c_str()) != 0) return {"cannot enter"};
    for (; depth <= PATH_MAX; depth += level.size() + 1) {
      if (mkdir(level.c_str(), 0777) != 0 || chdir(level.c_str()) != 0) return {"deep"};
    }
    fs::create_directories("schema/types");
    std::ofstream("schema/types/t.schema") << "enumeration E\n  X";
    std::string found = GenerateSources("schema", "out", {}).report + '|';
    found += ReadFile("out/types/E.h").substr(0, kGeneratedMark.size()) + '|';
    std::ofstream("out/u.schema") << "enumeration F\n  Y";
    fs::create_symlink("../../out/u.schema", "schema/types/u.schema");
    const Outcome outcome = GenerateSources("schema", "out", {});
    found += std::to_string(static_cast<int>(outcome.status)) + ' ' + outcome.report + '|';
    found += fs::exists("out/u.schema") ? "kept" : "removed";
    // Removed here, where the paths are short.
    fs::remove_all("schema");
    fs::remove_all("out");
    while (depth > scratch.root.native().size()) {
      depth -= level.size() + 1;
      if (chdir("..") != 0 || rmdir(level.c_str()) != 0) return found + " and left deep";
    }
    return found;
  });
  EXPECT_EQ(said, "|" + std::string(kGeneratedMark) +
                      "|1 schema/types/u.schema: error: is a link that leads to out/u.schema, in "
                      "the directory of generated files, which qelgen would remove: make it lead "
                      "elsewhere|kept");
}

// A directory that cannot be read is found before anything is written, as every fault that can be.
// Root reads any directory, so the run drops to another user where the test runs as root.
TEST(Generator, FindsAnUnreadableDirectoryBeforeWriting) {
  const Scratch scratch("qelgen-unreadable");
  const fs::path& out = scratch.out;
  WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
  fs::create_directories(out / "stale/inside");
  const Files after = FilesOf(kSchemaAfter);
  if (geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(lchown(out.c_str(), kNobody, kNobody), 0);
  }
  fs::permissions(out / "stale", fs::perms::none);
  const auto tree = Snapshot(out);

  const std::string report = InAChild([&]() -> std::string {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return "no other user";
    return Written(out, after);
  });
  EXPECT_EQ(report, (out / "stale").string() + ": error: cannot be read: Permission denied");
  fs::permissions(out / "stale", fs::perms::owner_all);
  EXPECT_EQ(Snapshot(out), tree);
}

// A link of the schema that the system may not follow, as the user may not enter where it leads,
// is a fault of the call, as an unreadable directory is; not the schema's, as a link that leads
// nowhere is. Root enters any directory, so the run drops to another user where the test runs as
// root.
TEST(Generator, SaysALinkOfTheSchemaThatMayNotBeFollowedAsAFaultOfTheCall) {
  const Scratch scratch("qelgen-locked-link");
  const fs::path schema = scratch.root / "schema";
  fs::create_directories(schema / "types");
  std::ofstream(schema / "types/t.schema") << "enumeration E\n  X";
  const fs::path locked = scratch.root / "locked";
  fs::create_directories(locked / "inside");
  fs::permissions(locked, fs::perms::owner_all);
  fs::create_symlink(locked / "inside", schema / "locked");
  const std::string said = InAChild([&]() -> std::string {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return "no other user";
    const Outcome outcome = GenerateSources(schema, scratch.root / "out", {});
    return std::to_string(static_cast<int>(outcome.status)) + ' ' + outcome.report;
  });
  EXPECT_EQ(said, "2 " + (schema / "locked").string() +
                      ": error: is a link that cannot be followed: Permission denied");
}

// What a run would remove or replace, and each directory that it acts in, is checked for a mark
// that keeps it, append-only or immutable, before anything changes: where a directory's mark kept
// only what it holds, the run removed strays in other directories before it failed there.
TEST(Generator, RefusesWhatAMarkKeepsBeforeChangingAnything) {
  struct Marked {
    const char* what;
    const char* path;  // Below the output.
    int mark;
    const char* reason;
  };
  constexpr const char* kAppendOnly =
      "is marked append-only, which lets nothing remove or replace it or what it holds: clear the "
      "mark with chattr -a";
  constexpr const char* kImmutable =
      "is marked immutable, which lets nothing change it or what it holds: clear the mark with "
      "chattr -i";
  const std::vector<Marked> cases = {
      {"a directory that holds a file that it writes no longer", "entities/area", FS_APPEND_FL,
       kAppendOnly},
      {"a file that it writes no longer", "types/E.h", FS_IMMUTABLE_FL, kImmutable},
      {"a file that it replaces", "entities/area/A.h", FS_APPEND_FL, kAppendOnly},
      {"the output itself", "", FS_IMMUTABLE_FL, kImmutable}};
  const Files before = FilesOf(kSchemaBefore);
  const Files after = FilesOf(kSchemaAfter);
  for (const Marked& marked : cases) {
    const Scratch scratch("qelgen-marked");
    const fs::path& out = scratch.out;
    WriteGeneratedFiles(out, before);
    std::ofstream(out / "stray.txt") << "stray";
    const fs::path path = *marked.path == '\0' ? out : out / marked.path;
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(descriptor, 0) << marked.what;
    int flags = 0;
    const auto mark = [&](int with) {
      flags = with;
      return ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    };
    int held = 0;
    if (ioctl(descriptor, FS_IOC_GETFLAGS, &held) != 0 || mark(held | marked.mark) != 0) {
      const std::string reason = std::strerror(errno);
      close(descriptor);
      GTEST_SKIP() << "The filesystem takes no such mark here: " << reason;
    }
    const auto tree = Snapshot(scratch.root);
    const std::string said = Written(out, after);
    EXPECT_EQ(Snapshot(scratch.root), tree) << marked.what;
    EXPECT_EQ(mark(held), 0) << marked.what;
    close(descriptor);
    EXPECT_EQ(said, path.string() + ": error: " + marked.reason) << marked.what;
  }
}

// What a run that waits for another says, after the directory.
constexpr const char* kWaiting =
    ": note: waiting for another run of qelgen, which writes this directory";

// Where this process writes its standard error while it is held: a file.
class StandardErrorTo {
 public:
  explicit StandardErrorTo(const fs::path& file) : saved_(dup(STDERR_FILENO)) {
    const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(descriptor, STDERR_FILENO);
    close(descriptor);
  }
  StandardErrorTo(const StandardErrorTo&) = delete;
  StandardErrorTo& operator=(const StandardErrorTo&) = delete;
  ~StandardErrorTo() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// A descriptor of `directory`, locked as a run of qelgen locks it, and unlocked when it is closed.
int Lock(const fs::path& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(flock(descriptor, LOCK_EX), 0);
  return descriptor;
}

// Runs into one directory at once take turns: each waits for the one before to end, and says so.
// Every other round starts them together where neither the output nor its parent stands yet, so
// that they make both at once.
TEST(Generator, TakesTurnsWithRunsAtOnce) {
  const Scratch scratch("qelgen-at-once");
  const fs::path made = scratch.root / "made";
  const fs::path out = made / "out";
  const std::vector<Files> schemas = {FilesOf(kSchemaBefore), FilesOf(kSchemaAfter)};
  std::vector<std::string> faults;
  std::mutex faultsLock;
  const fs::path said = scratch.root / "said.txt";
  constexpr int kRuns = 4;
  int round = 0;
  std::barrier start(kRuns, [&]() noexcept {
    std::error_code ignored;
    if (round++ % 2 == 0) fs::remove_all(made, ignored);
  });
  {
    const StandardErrorTo standardError(said);
    std::vector<JoinedThread> runs;
    runs.reserve(kRuns);
    for (int run = 0; run < kRuns; ++run) {
      runs.emplace_back([&, run] {
        for (int time = 0; time < 20; ++time) {
          start.arrive_and_wait();
          try {
            WriteGeneratedFiles(out, schemas[(run + time) % 2]);
          } catch (const FileError& error) {
            const std::lock_guard lock(faultsLock);
            faults.emplace_back(error.what());
          }
        }
      });
    }
  }
  EXPECT_THAT(faults, testing::IsEmpty());
  std::istringstream lines(ReadFile(said));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line, out.string() + kWaiting);
  }
  WriteGeneratedFiles(out, schemas[1]);
  EXPECT_EQ(Snapshot(out), FreshTree(schemas[1]));
}

// A run whose output is replaced each time it takes the lock, as by another that removes it and
// makes it anew without end, gives up after a few looks, and says so.
TEST(Generator, GivesUpAnOutputThatChangesEachTimeItLooks) {
  const Scratch scratch("qelgen-changing");
  const fs::path& out = scratch.out;
  const Files files = FilesOf(kSchemaBefore);
  WriteGeneratedFiles(out, files);
  int swaps = 0;
  std::string said;
  const bool held = HoldingCalls(
      {SYS_flock}, [&] { said = Written(out, files); },
      [&](const seccomp_notif&) {
        // Enough that a run which looked without end would find it at last, and be done.
        if (swaps < 20) {
          fs::rename(out, scratch.root / ("moved" + std::to_string(swaps++)));
          fs::create_directory(out);
        }
        return 0;
      });
  if (!held) GTEST_SKIP() << "The system cannot hold a call here: " << std::strerror(errno);
  EXPECT_EQ(said, out.string() +
                      ": error: changed each time qelgen looked at it, 5 times: run qelgen again "
                      "once nothing else changes it");
  EXPECT_EQ(swaps, 5);
}

// The output holds no other filesystem for qelgen to empty: a directory where one is mounted, or
// where a directory outside is bound, is refused before anything is written. Only root can mount.
TEST(Generator, RefusesAnotherFilesystemInItsDirectory) {
  const Scratch scratch("qelgen-mounted");
  const fs::path& out = scratch.out;
  const std::vector<std::pair<const char*, unsigned long>> mounts = {{"tmpfs", 0},
                                                                     {nullptr, MS_BIND}};
  for (const auto& [type, flags] : mounts) {
    fs::remove_all(out);
    WriteGeneratedFiles(out, FilesOf(kSchemaBefore));
    const fs::path point = out / "stale/mounted";
    fs::create_directories(point);
    const std::string source = type != nullptr ? "qelgen-test" : scratch.elsewhere.string();
    if (mount(source.c_str(), point.c_str(), type, flags, "size=64k") != 0) {
      GTEST_SKIP() << "A filesystem cannot be mounted here: " << std::strerror(errno);
    }
    if (type != nullptr) std::ofstream(point / "a.txt") << "another filesystem's";
    const auto tree = Snapshot(out);
    EXPECT_THAT([&] { WriteGeneratedFiles(out, FilesOf(kSchemaAfter)); },
                testing::ThrowsMessage<FileError>(testing::StrEq(
                    point.string() +
                    ": error: is where another filesystem is mounted, which qelgen leaves alone: "
                    "unmount it or move it away")))
        << source;
    EXPECT_EQ(Snapshot(out), tree) << source;
    EXPECT_EQ(umount(point.c_str()), 0) << source;
  }
  EXPECT_EQ(ReadFile(scratch.elsewhere / "a.txt"), "outside");
}

// A run that waits for the lock says so once, on one line that names the directory. Where another
// run removes the directory and makes it anew meanwhile, it takes the lock of the new one, and so
// waits for whoever holds that.
TEST(Generator, TakesTheLockAgainOfADirectoryMadeAnew) {
  const Scratch scratch("qelgen-lock-again");
  const fs::path& out = scratch.out;
  const Files before = FilesOf(kSchemaBefore);
  const Files after = FilesOf(kSchemaAfter);
  WriteGeneratedFiles(out, before);
  const fs::path said = scratch.root / "said.txt";
  std::atomic<bool> done = false;
  std::string fault;
  {
    const StandardErrorTo standardError(said);
    const int held = Lock(out);
    const JoinedThread run([&] {
      try {
        WriteGeneratedFiles(out, after);
      } catch (const FileError& error) {
        fault = error.what();
      }
      done = true;
    });
    while (ReadFile(said).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fs::rename(out, scratch.root / "removed");
    WriteGeneratedFiles(out, before);
    const int again = Lock(out);
    close(held);
    // Until the run waits for the new directory's lock, as the kernel lists the locks, or ends.
    struct stat status = {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    const std::string waiting = ":" + std::to_string(status.st_ino) + " ";
    const auto waits = [&] {
      std::ifstream locks("/proc/locks");
      for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(waiting) != std::string::npos) {
          return true;
        }
      }
      return false;
    };
    while (!done && !waits()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done) << "The run wrote beside the holder of the new directory's lock";
    close(again);
  }
  EXPECT_EQ(fault, "");
  EXPECT_EQ(Snapshot(out), FreshTree(after));
  EXPECT_EQ(ReadFile(said), out.string() + kWaiting + '\n');
}

// A listing of the POSIX headers, as the compiler writes one of cmake/PosixHeaders.h: its macros
// that the others lack are of POSIX alone, which attributes and literals keep clear of and classes
// need not.
constexpr std::string_view kPosixListing =
    "#define QEL_LISTING_OF_POSIX_HEADERS\n#define st_mtime st_mtim.tv_sec\n#define S_IFDIR "
    "0040000\n"
    "#define EOF (-1)\n";

TEST(Names, RenamesKeywordsAndMacrosAndNothingElse) {
  const std::array listings = {kMacroListing, kPosixListing};
  const Macros macros = ReadMacros(listings);
  EXPECT_THAT(macros.ofLibraries, testing::Contains("assert"));
  const std::vector<std::pair<std::string, std::string>> names = {
      {"class", "class_"},       {"errno", "errno_"},     {"linux", "linux_"},
      {"assert", "assert_"},     {"EOF", "EOF_"},         {"ERROR", "ERROR_"},
      {"other", "other"},        {"index", "index"},      {"final", "final"},
      {"errno_", "errno_"},      {"typeof", "typeof_"},   {"QEL_EXPORT", "QEL_EXPORT_"},
      {"st_mtime", "st_mtime_"}, {"S_IFDIR", "S_IFDIR_"}, {"st_mtim", "st_mtim"}};
  for (const auto& [name, identifier] : names) EXPECT_EQ(Identifier(name, macros), identifier);
  EXPECT_EQ(WhyNoClassName("S_IFDIR", macros), "");
  EXPECT_EQ(WhyNoClassName("EOF", macros),
            "EOF is a macro of the compiler or the standard headers");
}

// The macros that the build lists with this build's compiler, as qelgen meets them there.
Macros MacrosOfTheBuild() {
  std::vector<fs::path> listings;
  std::istringstream all(ReadFile(MACRO_LISTINGS));
  for (std::string listing; std::getline(all, listing);) listings.emplace_back(listing);
  return ReadMacroListings(listings);
}

Files GenerateWith(const Macros& macros, const std::string& schema) {
  return Generate(ReadDeclarations({{"entities/area/a.schema", schema}}), macros).files;
}

// The C library's headers of C11 and C17, which a host may include, define macros of names that the
// C++ headers do not: the build lists them as well, in each mode, so qelgen refuses a class that
// would be named so. Clang's <stdnoreturn.h> defines noreturn, where GCC's leaves it to C.
TEST(Generator, RefusesTheMacrosOfTheCLibrary) {
  const Macros macros = MacrosOfTheBuild();
  const auto generate = [&](const std::string& schema) { return GenerateWith(macros, schema); };
  for (const std::string name : {"TSS_DTOR_ITERATIONS", "ONCE_FLAG_INIT"}) {
    EXPECT_THAT([&] { generate("entity " + name + " 11"); },
                testing::ThrowsMessage<SchemaError>(testing::HasSubstr(
                    name + " is a macro of the compiler or the standard headers")));
  }
#ifdef __clang__
  EXPECT_THAT(generate("entity A 11\n  noreturn real").at("entities/area/A.h"),
              testing::HasSubstr("QEL_BASE::QelReal noreturn_;"));
#endif
}

// The POSIX headers, which the build lists apart, define macros of names in lower case that the
// standard headers do not, and of many in upper case: attributes and literals get an underscore
// after them, but a class may be named so.
TEST(Generator, KeepsAttributesAndLiteralsClearOfThePosixMacros) {
  const Macros macros = MacrosOfTheBuild();
  const Files files =
      GenerateWith(macros,
                   "entity O_RDONLY 11\n  st_mtime real\n  h_errno real\n  s6_addr real\n"
                   "  d_fileno real\n  kind S_IFDIR\n  value AF_INET\nenumeration S_IFDIR\n"
                   "  AF_INET X\nselect AF_INET\n  O_RDONLY S_IFDIR");
  EXPECT_THAT(files.at("entities/area/O_RDONLY.h"),
              testing::AllOf(testing::HasSubstr("class QEL_EXPORT O_RDONLY "),
                             testing::HasSubstr("QelReal st_mtime_;"),
                             testing::HasSubstr("QelReal h_errno_;"),
                             testing::HasSubstr("QelReal s6_addr_;"),
                             testing::HasSubstr("QelReal d_fileno_;")));
  EXPECT_THAT(files.at("types/S_IFDIR.h"), testing::HasSubstr("AF_INET_ = 0"));
  EXPECT_THAT(files.at("types/AF_INET.h"), testing::HasSubstr("class QEL_EXPORT AF_INET "));
}

TEST(Generator, LoadsEnumerationsInDeclarationOrderAndTheFactoryLast) {
  EXPECT_THAT(
      FilesOf("enumeration Z\n  X\nenumeration A\n  X").at("frame/LoadOrder.cpp"),
      testing::ContainsRegex("Z::z_map;.*Z::initresult.*A::a_map;.*A::initresult.*::instance"));
}

// A select lists the enumerations that a walk in depth first reaches, each once: S is taken again
// where its cycle comes back to it, and T, outside the cycle, takes S at first. C1 holds nothing
// but the next select of its cycle, and lists what a walk from that one does, C1 taken again. R1
// and R2 reach a select F outside their cycle, each before or after the other, and Q1 and Q2 reach
// only what F does. G1, G2 and G3 make a ring, whose first types lead round it.
TEST(Generator, ListsTheEnumerationsOfNestedSelectsInTheOrderOfAWalk) {
  const Files files = FilesOf(
      "select S\n  A E1 B\nselect A\n  B E2\nselect B\n  S E3 E2\nselect T\n  E4 S E1\n"
      "select C1\n  C2\nselect C2\n  E1 C3 E2\nselect C3\n  C1 E3\nselect U\n  C1\n"
      "select R1\n  E4 R2\nselect R2\n  F R1\nselect F\n  E1\nselect Q1\n  Q2 F\n"
      "select Q2\n  Q1\nselect G1\n  G2 G3 E2\nselect G2\n  G3 G1\nselect G3\n  G1 G2 E3\n"
      "enumeration E1\n  X\nenumeration E2\n  X\nenumeration E3\n  X\nenumeration E4\n  X");
  const auto rows = [](const std::string& text) {
    std::string names;
    for (std::size_t at = text.find("{\"E"); at != std::string::npos;
         at = text.find("{\"E", at + 1)) {
      names += text.substr(at + 2, 2);
    }
    return names;
  };
  EXPECT_EQ(rows(files.at("types/S.cpp")), "E1E3E2");
  EXPECT_EQ(rows(files.at("types/A.cpp")), "E2E1E3");
  EXPECT_EQ(rows(files.at("types/T.cpp")), "E4E3E2E1");
  EXPECT_EQ(rows(files.at("types/C1.cpp")), "E1E3E2");
  EXPECT_EQ(rows(files.at("types/C2.cpp")), "E1E2E3");
  EXPECT_EQ(rows(files.at("types/C3.cpp")), "E1E3E2");
  EXPECT_EQ(rows(files.at("types/U.cpp")), "E1E3E2");
  EXPECT_EQ(rows(files.at("types/R1.cpp")), "E4E1");
  EXPECT_EQ(rows(files.at("types/R2.cpp")), "E1E4");
  EXPECT_EQ(rows(files.at("types/Q1.cpp")), "E1");
  EXPECT_EQ(rows(files.at("types/Q2.cpp")), "E1");
  EXPECT_EQ(rows(files.at("types/G1.cpp")), "E2E3");
  EXPECT_EQ(rows(files.at("types/G2.cpp")), "E2E3");
  EXPECT_EQ(rows(files.at("types/G3.cpp")), "E3E2");
}

// What a select lists by definition: the enumerations that a walk in depth first from its member
// types, in their order, meets first, taking each type once and the select itself not at first.
std::vector<std::string> WalkFrom(const std::map<std::string, std::vector<std::string>>& selects,
                                  const std::set<std::string, std::less<>>& enumerations,
                                  const std::string& select) {
  std::vector<std::string> reached;
  std::set<std::string> taken;
  const std::function<void(const std::string&)> enter = [&](const std::string& of) {
    for (const std::string& type : selects.at(of)) {
      if (!taken.insert(type).second) continue;
      if (enumerations.contains(type)) {
        reached.push_back(type);
      } else if (selects.contains(type)) {
        enter(type);
      }
    }
  };
  enter(select);
  return reached;
}

// Selects S0, S1, ... in pieces, each a chain, a cycle, a ring, two cycles joined at one select, a
// chain into a cycle, edges at random or none: the shapes that the search treats apart, and others.
// Besides the next selects of its piece, in their order or not, a select holds enumerations, an
// entity P, selects of the pieces before and, now and then, any select. The declarations come in an
// order of their own. The generator's raw numbers alone make the graph, so that it is the same with
// every standard library.
struct SelectGraph {
  std::vector<ListDeclaration> selects;
  std::set<std::string, std::less<>> enumerations;
};

SelectGraph RandomSelects(std::mt19937& random) {
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  const auto chance = [&](std::size_t percent) { return pick(100) < percent; };
  SelectGraph graph;
  const std::size_t enumerationCount = 1 + pick(5);
  for (std::size_t i = 0; i < enumerationCount; ++i) {
    graph.enumerations.insert(std::string("E").append(std::to_string(i)));
  }
  const std::size_t enumerationPercent = std::array<std::size_t, 4>{5, 20, 50, 90}[pick(4)];
  const std::size_t anyPercent = std::array<std::size_t, 3>{0, 5, 20}[pick(3)];
  const bool isInOrder = chance(50);
  std::vector<std::vector<std::size_t>> next;  // Of each select, within its piece.
  std::vector<std::size_t> pieceBegins;        // Of each select: the first of its piece.
  for (std::size_t pieces = 1 + pick(4); pieces-- > 0;) {
    const std::size_t first = next.size();
    const std::size_t length = 1 + pick(8);
    next.resize(first + length);
    pieceBegins.resize(first + length, first);
    const auto at = [&](std::size_t i) { return first + i % length; };
    const std::size_t half = 1 + pick(length);  // Where a second cycle or the cycle begins.
    switch (pick(7)) {
      case 0:  // A chain.
        for (std::size_t i = 0; i + 1 < length; ++i) next[at(i)] = {at(i + 1)};
        break;
      case 1:  // A cycle.
        for (std::size_t i = 0; i < length; ++i) next[at(i)] = {at(i + 1)};
        break;
      case 2:  // A ring.
        for (std::size_t i = 0; i < length; ++i) next[at(i)] = {at(i + 1), at(i + length - 1)};
        break;
      case 3:  // Two cycles joined at the first select.
        for (std::size_t i = 0; i < length; ++i) next[at(i)] = {i + 1 == half ? first : at(i + 1)};
        if (half < length) next[first].push_back(at(half));
        break;
      case 4:  // A chain into a cycle.
        for (std::size_t i = 0; i < length; ++i) {
          next[at(i)] = {i + 1 == length ? at(half - 1) : at(i + 1)};
        }
        break;
      case 5:  // Edges at random.
        for (std::size_t i = 0; i < length; ++i) {
          for (std::size_t edges = pick(3); edges-- > 0;) next[at(i)].push_back(at(pick(length)));
        }
        break;
      default:  // Selects that hold no select of their piece.
        break;
    }
  }
  const std::size_t count = next.size();
  const auto name = [](std::size_t select) {
    return std::string("S").append(std::to_string(select));
  };
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[pick(i)]);
  for (const std::size_t select : order) {
    std::vector<std::string> types;
    const auto add = [&](const std::string& type, std::size_t from) {
      if (std::find(types.begin(), types.end(), type) != types.end()) return;
      types.insert(
          types.begin() + static_cast<std::ptrdiff_t>(from + pick(types.size() - from + 1)), type);
    };
    for (const std::size_t to : next[select]) add(name(to), isInOrder ? types.size() : 0);
    for (std::size_t extra = pick(4); extra-- > 0;) {
      if (chance(enumerationPercent)) {
        add(std::string("E").append(std::to_string(pick(enumerationCount))), 0);
      } else if (chance(anyPercent)) {
        add(name(pick(count)), 0);
      } else if (pieceBegins[select] > 0 && chance(50)) {
        add(name(pick(pieceBegins[select])), 0);
      } else {
        add("P", 0);
      }
    }
    ListDeclaration& declaration = graph.selects.emplace_back();
    declaration.name.text = name(select);
    for (std::string& type : types) declaration.items.push_back({std::move(type), {}});
  }
  return graph;
}

// Each shape that the search treats apart has its own ways to go wrong, which a few hand-made
// selects miss: a few thousand graphs at random, each select answered as the plain walk answers.
TEST(Generator, ListsTheEnumerationsOfRandomSelectsAsAPlainWalkDoes) {
  std::mt19937 random(1);
  for (int graphs = 0; graphs < 4000; ++graphs) {
    const SelectGraph graph = RandomSelects(random);
    std::map<std::string, std::vector<std::string>> selects;
    std::string schema;
    for (const ListDeclaration& select : graph.selects) {
      std::vector<std::string>& types = selects[select.name.text];
      schema.append("select ").append(select.name.text).append("\n ");
      for (const Word& type : select.items) {
        types.push_back(type.text);
        schema.append(" ").append(type.text);
      }
      schema.append("\n");
    }
    const std::vector<std::vector<std::string>> answers =
        EnumerationsOfSelects(graph.selects, graph.enumerations);
    ASSERT_EQ(answers.size(), graph.selects.size()) << schema;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const std::string& select = graph.selects[i].name.text;
      ASSERT_EQ(answers[i], WalkFrom(selects, graph.enumerations, select))
          << "The enumerations of " << select << ", in graph " << graphs << ":\n"
          << schema;
    }
  }
}

// The plan is a function of what the walk met and of the files to write, touching no file system:
// what is no longer written goes, deepest first, and a link or another file where a directory
// belongs among it; a directory is made where none stands; a file is written where it is missing
// or differs. A scratch file that a stopped run left goes without a word.
TEST(Generator, PlansFromWhatTheWalkMetAlone) {
  using Kind = Entry::Kind;
  const std::vector<Entry> standing = {{"a", Kind::kDirectory},
                                       {"a/x.h", Kind::kFile, true},
                                       {"a/old.h", Kind::kFile, false, true},
                                       {"a/notes.txt", Kind::kFile},
                                       {"a/.qelgen-new", Kind::kFile},
                                       {"gone", Kind::kDirectory},
                                       {"gone/y.h", Kind::kFile, false, true},
                                       {"b", Kind::kOther},
                                       {"c.h", Kind::kFile}};
  const Files files = {{"a/x.h", "x"}, {"b/z.h", "z"}, {"c.h", "c"}, {"d/e/f.h", "f"}};
  const Plan plan = PlanWriting(standing, files);
  EXPECT_THAT(plan.stale,
              testing::ElementsAre(std::pair<std::string, bool>{"gone/y.h", false},
                                   std::pair<std::string, bool>{"gone", true},
                                   std::pair<std::string, bool>{"b", false},
                                   std::pair<std::string, bool>{"a/old.h", false},
                                   std::pair<std::string, bool>{"a/notes.txt", false},
                                   std::pair<std::string, bool>{"a/.qelgen-new", false}));
  EXPECT_THAT(plan.newDirectories, testing::ElementsAre("b", "d", "d/e"));
  std::vector<std::string> changed;
  for (const auto* file : plan.changed) changed.push_back(file->first);
  EXPECT_THAT(changed, testing::ElementsAre("b/z.h", "c.h", "d/e/f.h"));
  const auto counted = [](const Changed& kind) {
    return std::to_string(kind.count) + ' ' + kind.first;
  };
  EXPECT_EQ(counted(plan.changes.made), "2 b/z.h");
  EXPECT_EQ(counted(plan.changes.writtenAgain), "1 c.h");
  EXPECT_EQ(counted(plan.changes.removed), "2 a/old.h");
  EXPECT_EQ(counted(plan.changes.strays), "2 a/notes.txt");
}

TEST(Generator, TouchesOnlyWhatChanged) {
  const Scratch scratch("qelgen-changed");
  const fs::path& out = scratch.out;
  WriteGeneratedFiles(out, FilesOf("entity A 11\nentity B 12\nentity C 13"));
  const auto past = fs::last_write_time(out) - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(out)) fs::last_write_time(entry, past);

  WriteGeneratedFiles(out, FilesOf("# Moves every line.\nentity A 11\nentity B 12\n  x real"));
  EXPECT_EQ(fs::last_write_time(out / "entities/area/A.h"), past);
  EXPECT_NE(fs::last_write_time(out / "entities/area/B.h"), past);
  EXPECT_FALSE(fs::exists(out / "entities/area/C.h"));
}

// Done, qelgen says what it did with the generated files that it changed, and which is the first
// of each: those that it made where they were missing, wrote again as they differed from what it
// makes, or removed as it makes them no longer; and what else it removed, as strays. Nothing where
// it made the directory, and never what a stopped run of its own left beside its place.
TEST(Generator, SaysWhatItDidWithTheFilesThatItChanged) {
  const Scratch scratch("qelgen-rewritten");
  const fs::path schema = scratch.root / "schema";
  fs::create_directories(schema / "entities/area");
  std::ofstream(schema / "entities/area/a.schema") << "entity A 11\nentity B 12";
  const fs::path& out = scratch.out;
  EXPECT_EQ(GenerateSources(schema, out, {}).report, "");
  std::ofstream(out / "entities/area/OLD.h") << kGeneratedMark << "entities/area/a.schema.";
  std::ofstream(out / "entities/area/B.h", std::ios::app) << "// An edit.";
  fs::remove(out / "entities/area/A.h");
  fs::remove_all(out / "visitor");
  std::ofstream(out / "entities/area/A.txt") << "stray";
  fs::create_symlink("A.txt", out / "entities/area/A.link");
  // As a run stopped while it wrote a new directory and a file.
  fs::create_directories(out / ".qelgen-new/area");
  std::ofstream(out / ".qelgen-new/area/A.h") << kGeneratedMark;
  std::ofstream(out / "entities/area/.qelgen-new") << kGeneratedMark;
  const Outcome outcome = GenerateSources(schema, out, {});
  EXPECT_EQ(outcome.status, Status::kDone);
  const auto at = [&](const char* path) { return (out / path).string(); };
  EXPECT_EQ(outcome.report,
            "Made 3 generated files that were missing, the first " + at("entities/area/A.h") +
                "; wrote again 1 generated file that differed from what qelgen makes, " +
                at("entities/area/B.h") +
                "; removed 1 generated file that qelgen makes no longer, " +
                at("entities/area/OLD.h") +
                "; removed 2 stray files that qelgen does not make, the first " +
                at("entities/area/A.link"));
  std::ofstream(out / "entities/area/B.h", std::ios::app) << "// An edit.";
  EXPECT_EQ(GenerateSources(schema, out, {}).report,
            "Wrote again 1 generated file that differed from what qelgen makes, " +
                at("entities/area/B.h"));
  EXPECT_EQ(GenerateSources(schema, out, {}).report, "");
}

TEST(Generator, WritesTheLongestNamesThatItTakes) {
  const auto longest = [](char letter) { return std::string(251, letter); };
  const std::string schema = "entity " + longest('A') + " 11\nenumeration " + longest('E') +
                             "\n  X\nselect " + longest('S') + "\n  " + longest('A');
  const fs::path out = fs::path(testing::TempDir()) / ("qelgen-long" + std::to_string(getpid()));
  EXPECT_NO_THROW(WriteGeneratedFiles(out, FilesOf(schema)));
  EXPECT_THROW(FilesOf("entity " + longest('A') + "A 11"), SchemaError);
  fs::remove_all(out);
}

// The length of the longest string literal in generated code, after concatenation: texts in double
// quotes with only spaces and line breaks between them make one.
std::size_t LongestLiteral(std::string_view code) {
  std::size_t longest = 0;
  std::size_t length = 0;
  for (std::size_t at = 0; at < code.size(); ++at) {
    if (code[at] == '"') {
      const std::size_t end = code.find('"', at + 1);
      length += end - at - 1;
      longest = std::max(longest, length);
      at = end;
    } else if (code[at] != ' ' && code[at] != '\n') {
      length = 0;
    }
  }
  return longest;
}

// A name may be as long as a string literal, and a list of names longer: it is split.
TEST(Generator, WritesNoStringLiteralLongerThanCompilersTake) {
  const std::string name(kLongestLiteral, 'b');
  std::string schema = "entity A 11\n  " + name + " real\nforeign\n  AP242\nsubtypes A\n";
  for (int number = 0; number < 4000; ++number) {
    schema += "  AP242::SUBTYPE_" + std::to_string(number) + '\n';
  }
  // 300 types of 254 characters: a select's list of them, as its refusals give it, would be longer.
  // So would a list of one type of 65,530 characters and one more.
  std::string types;
  for (int number = 1000; number < 1300; ++number) {
    types += "  " + std::string(250, 'D') + std::to_string(number) + '\n';
  }
  const std::string longType(65530, 'L');
  schema += "defined\n" + types + "  " + longType + "\n  M\nselect S\n" + types + "select T\n  " +
            longType + "\n  M\n";
  const Files files = FilesOf(schema);
  for (const auto& [path, text] : files) {
    if (path.ends_with(".cpp") || path.ends_with(".h")) {
      EXPECT_LE(LongestLiteral(text), kLongestLiteral) << path;
    }
  }
  EXPECT_NE(files.at("registration/Rows0011.cpp").find("kFurtherOf11"), std::string::npos)
      << "The list of subtypes, of 75,000 characters, is not continued";
  // 256 types fit, but not with the count of the rest after them.
  const std::string& select = files.at("types/S.cpp");
  const std::string type = std::string(250, 'D');
  EXPECT_TRUE(select.find(type + "1254, ") != std::string::npos &&
              select.find(type + "1255, ") == std::string::npos &&
              select.find("and 45 more\"}") != std::string::npos)
      << "The select's list of types does not end with the 255 that fit and the count of the rest";
  EXPECT_NE(files.at("types/T.cpp").find("\"2 types whose names are too long to list\"}"),
            std::string::npos);

  const std::string longer(kLongestLiteral + 1, 'b');
  ExpectRejected("", {{"entity A 11\n  " + longer + " real", 2,
                       "a name of 65537 characters is longer than a string literal that every "
                       "compiler takes, 65536"},
                      {"entity A 11\nforeign\n  AP242\nsubtypes A\n  AP242::" +
                           std::string(kLongestLiteral - 6, 'B'),
                       5, "has 65537 characters, more than a string literal"}});
}

TEST(Text, FillsHolesAndLaysOutLines) {
  const std::string wide(96, 'w');
  const std::string text = Fill("{\n  ${lines}\n  ${none}\n\n\n  f(`a, `${wide}, `b);",
                                {{"lines", "x\ny"}, {"none", ""}, {"wide", wide}});
  EXPECT_EQ(Finish("a", text),
            "// Generated from schema/a. Do not edit.\n{\n  x\n  y\n\n  f(a,\n      " + wide +
                ",\n      b);\n");
}

}  // namespace
}  // namespace qelgen
