#include <QelBase/internal/Escape.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

namespace fs = std::filesystem;

// As a compiler would list them: the names of the schema below that meet macros.
constexpr std::string_view kMacroListing =
    "#define EOF (-1)\n#define EINVAL 22\n#define NULL __null\n#define errno (*__errno_location "
    "())\n"
    "#define linux 1\n#define assert(expr) (static_cast <bool> (expr) ? void (0) : abort())\n"
    "#define VisitPLAIN\n";

Files FilesOf(const std::string& schema) {
  return Generate(ReadDeclarations({{"entities/area/a.schema", schema}}), ReadMacros(kMacroListing))
      .files;
}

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
      "", {{"enumeration E\n  X Y\n  X", 3, "X stands twice; first at entities/area/a.schema:2"},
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
            "VisitPLAIN is a macro of the compiler or the standard headers"}});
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
      // A link that leads to itself cannot be read, not even by root.
      {"schema", "entities/area/t.schema", "entity A 11", "entities/loop",
       "cannot be read: Too many levels of symbolic links"}};
  if (geteuid() != 0) {
    faults.push_back({"schema", "entities/area/t.schema", "entity A 11", "entities/area",
                      "cannot be read: Permission denied"});
  }
  const fs::path macros = root / "macros.txt";
  for (const FaultInFiles& fault : faults) {
    const fs::path schema = root / fault.directory;
    fs::create_directories((schema / fault.file).parent_path());
    std::ofstream(schema / fault.file) << fault.schema;
    std::ofstream(macros) << kMacroListing;
    if (fault.where == "entities/loop") fs::create_symlink("loop", schema / fault.where);
    if (fault.reason.ends_with("Permission denied")) {
      fs::permissions(schema / fault.where, fs::perms::none);
    }
    EXPECT_THAT(
        GenerateSources(schema, out, {macros}).report,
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

std::vector<std::string> TreeOf(const fs::path& directory) {
  std::vector<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    tree.push_back(entry.path().lexically_relative(directory).string());
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

// What is in the way of the output is found before anything is written: something of the user's
// where qelgen would write, the output directory itself among them, and what cannot be read.
TEST(Generator, ReportsAFaultOfTheOutputBeforeWriting) {
  const fs::path root = fs::path(testing::TempDir()) / ("qelgen-output" + std::to_string(getpid()));
  const fs::path schema = root / "schema";
  fs::create_directories(schema / "types");
  std::ofstream(schema / "types/t.schema") << "enumeration E\n  X";
  struct Obstacle {
    std::string path;  // Below the output directory, where the test puts a file or a link.
    std::string reason;
  };
  for (const Obstacle& item : std::vector<Obstacle>{
           {"", "is a file, where the directory of generated files belongs"},
           {"frame", "is a file, where a directory of generated files belongs"},
           {"types/E.h",
            "stands where a generated file belongs, and qelgen did not write it: "
            "move it away"},
           {".qelgen-staging",
            "stands where qelgen writes its files first, and qelgen did not make it: move it away"},
           {".qelgen-files", "is not the list of its files that qelgen keeps here: move it away"},
           // A link to itself, which cannot be read, not even by root.
           {"types/E.cpp", "cannot be read: Too many levels of symbolic links"}}) {
    const std::string& path = item.path;
    const fs::path out = root / "out";
    const fs::path obstacle = path.empty() ? out : out / path;
    fs::create_directories(obstacle.parent_path());
    if (path.ends_with(".cpp")) {
      fs::create_symlink(obstacle.filename(), obstacle);
    } else {
      std::ofstream(obstacle) << "in the way";
    }
    const auto tree = [&] { return path.empty() ? std::vector<std::string>{} : TreeOf(out); };
    const std::vector<std::string> before = tree();
    EXPECT_EQ(GenerateSources(schema, out, {}).report,
              QEL_BASE::Escape(obstacle.string() + ": error: " + item.reason));
    EXPECT_EQ(tree(), before) << path;
    fs::remove_all(out);
  }
  fs::remove_all(root);
}

// What qelgen did not write stands as it is, however it is named and whatever it holds, and is
// never read: here a file that begins as a generated one, a link that cannot be followed and a
// sparse file of a terabyte. A run that was stopped is mended by the next.
TEST(Generator, RemovesOnlyWhatItWroteAndNeverReadsTheRest) {
  const fs::path out = fs::path(testing::TempDir()) / ("qelgen-strays" + std::to_string(getpid()));
  WriteGeneratedFiles(out, FilesOf("entity A 11\nentity B 12"));
  const std::vector<std::string> written = TreeOf(out);
  std::ofstream(out / "entities/area/Z.h") << kGeneratedMark << "mine";
  fs::create_symlink("loop", out / "entities/area/loop");
  fs::create_directory(out / "entities/mine");
  std::ofstream(out / "entities/mine/huge.h").close();
  fs::resize_file(out / "entities/mine/huge.h", std::uintmax_t{1} << 40);

  // As a run leaves it that is stopped while it writes: its entries are in the list, the last cut
  // short, and its staging directory holds part of what it wrote.
  std::ofstream(out / ".qelgen-files", std::ios::app) << ".qelgen-staging/\nentities/are";
  fs::create_directories(out / ".qelgen-staging/entities/area");
  std::ofstream(out / ".qelgen-staging/entities/area/B.h") << "half";

  WriteGeneratedFiles(out, FilesOf("entity A 11"));
  EXPECT_FALSE(fs::exists(out / "entities/area/B.h"));
  EXPECT_FALSE(fs::exists(out / ".qelgen-staging"));
  for (const char* stray : {"entities/area/Z.h", "entities/area/loop", "entities/mine/huge.h"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(out / stray))) << stray;
  }
  fs::remove(out / "entities/area/Z.h");
  fs::remove(out / "entities/area/loop");
  fs::remove_all(out / "entities/mine");
  WriteGeneratedFiles(out, FilesOf("entity A 11\nentity B 12"));
  EXPECT_EQ(TreeOf(out), written);
  fs::remove_all(out);
}

TEST(Names, RenamesKeywordsAndMacrosAndNothingElse) {
  const Macros macros = ReadMacros(kMacroListing);
  EXPECT_THAT(macros, testing::Contains("assert"));
  const std::vector<std::pair<std::string, std::string>> names = {
      {"class", "class_"},   {"errno", "errno_"},   {"linux", "linux_"},
      {"assert", "assert_"}, {"EOF", "EOF_"},       {"ERROR", "ERROR_"},
      {"other", "other"},    {"index", "index"},    {"final", "final"},
      {"errno_", "errno_"},  {"typeof", "typeof_"}, {"QEL_EXPORT", "QEL_EXPORT_"}};
  for (const auto& [name, identifier] : names) EXPECT_EQ(Identifier(name, macros), identifier);
}

TEST(Generator, LoadsEnumerationsInDeclarationOrderAndTheFactoryLast) {
  EXPECT_THAT(
      FilesOf("enumeration Z\n  X\nenumeration A\n  X").at("frame/LoadOrder.cpp"),
      testing::ContainsRegex("Z::z_map;.*Z::initresult.*A::a_map;.*A::initresult.*::instance"));
}

// A select lists the enumerations that a walk in depth first reaches, each once: S is taken again
// where its cycle comes back to it, and T, outside the cycle, takes S at first.
TEST(Generator, ListsTheEnumerationsOfNestedSelectsInTheOrderOfAWalk) {
  const Files files = FilesOf(
      "select S\n  A E1 B\nselect A\n  B E2\nselect B\n  S E3 E2\nselect T\n  E4 S E1\n"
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
}

TEST(Generator, TouchesOnlyWhatChangedAndRemovesOnlyItsOwn) {
  const fs::path out = fs::path(testing::TempDir()) / ("qelgen" + std::to_string(getpid()));
  WriteGeneratedFiles(out, FilesOf("entity A 11\nentity B 12\nentity C 13"));
  std::ofstream(out / "notes.txt") << "mine";
  const auto past = fs::last_write_time(out) - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(out)) fs::last_write_time(entry, past);

  WriteGeneratedFiles(out, FilesOf("# Moves every line.\nentity A 11\nentity B 12\n  x real"));
  EXPECT_EQ(fs::last_write_time(out / "entities/area/A.h"), past);
  EXPECT_NE(fs::last_write_time(out / "entities/area/B.h"), past);
  EXPECT_FALSE(fs::exists(out / "entities/area/C.h"));
  EXPECT_TRUE(fs::exists(out / "notes.txt"));
  fs::remove_all(out);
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
