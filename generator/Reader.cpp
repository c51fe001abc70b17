/*
 * Turns the text of the schema files into Declarations, checking form but looking up no name. Each
 * file's path is checked first, then its text is cut into blocks, each a head line with the
 * indented lines below it, and the head's first word picks the reader that appends to one list of
 * the shared Declarations. Words carry their location from the split onwards, so a later check can
 * name the line at fault. The first fault throws SchemaError, and nothing read so far is returned.
 */
#include "Reader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <sstream>
#include <string_view>
#include <utility>

#include "Text.h"

namespace qelgen {
namespace {

using Line = std::vector<Word>;  // Never empty.

// A line that starts in the first column, and the indented lines below it.
struct Block {
  Line head;
  std::vector<Line> body;
};

std::vector<Block> SplitIntoBlocks(const std::string& path, const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream lines(text);
  Location where{path, 1};
  // The line number advances in the loop's own step, so that blank and comment lines, which
  // `continue` skips, are counted too.
  for (std::string source; std::getline(lines, source); ++where.line) {
    Line line;
    // A `#` starts a comment even inside a word: `wall#old` is read as `wall`.
    std::istringstream words(source.substr(0, source.find('#')));
    for (std::string word; words >> word;) line.push_back({word, where});
    if (line.empty()) continue;

    // The first word holds no white space, so the source line can start with it only where nothing
    // indents it.
    if (source.starts_with(line[0].text)) {
      blocks.push_back({std::move(line), {}});
    } else if (!blocks.empty()) {
      // Blank and comment lines do not end a block, so an indented line after them still belongs
      // to the last head. Blocks are gathered per file, so none continues into the next one.
      blocks.back().body.push_back(std::move(line));
    } else {
      throw SchemaError(where, "this line is indented, but belongs to no declaration");
    }
  }
  return blocks;
}

// The caller works out `matches` before the call, so a condition that reads a word by its index
// must test the line's size first.
void RequireForm(const Line& line, bool matches, const std::string& form) {
  if (!matches) throw SchemaError(line[0].where, "expected '" + form + "'");
}

// `first` and `last` bound the letters allowed. Digits and underscores may follow the first
// letter: with 'A' and 'Z', `A1_B` is a name, while `1A`, `Ab` and an empty text are not.
bool IsName(std::string_view text, char first, char last) {
  const auto isLetter = [&](char c) { return c >= first && c <= last; };
  const auto isAllowed = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; };
  return !text.empty() && isLetter(text[0]) && std::all_of(text.begin(), text.end(), isAllowed);
}

// Every name stands in a string literal of the generated code.
const Word& ShortEnough(const Word& word) {
  if (word.text.size() <= kLongestLiteral) return word;
  throw SchemaError(word.where, Fill("a name of ${length} characters is longer than a string "
                                     "literal that every compiler takes, ${most}",
                                     {{"length", std::to_string(word.text.size())},
                                      {"most", std::to_string(kLongestLiteral)}}));
}

Word UpperName(const Word& word) {
  if (IsName(word.text, 'A', 'Z')) return ShortEnough(word);
  throw SchemaError(word.where, "'" + word.text + "' is not a name in upper case");
}

Word LowerName(const Word& word) {
  if (IsName(word.text, 'a', 'z')) return ShortEnough(word);
  throw SchemaError(word.where, "'" + word.text + "' is not a name in lower case");
}

// A class's name is also that of its files, NAME.h and NAME.cpp. Each must fit in a file name.
constexpr std::size_t kLongestClassName = NAME_MAX - std::string_view(".cpp").size();

Word ClassName(const Word& word) {
  // UpperName runs first, so a malformed name is reported as such before its length counts. Where
  // NAME_MAX is 255, a name of 251 characters passes and one of 252 is refused.
  const std::size_t length = UpperName(word).text.size();
  if (length <= kLongestClassName) return word;
  throw SchemaError(word.where, Fill("a name of ${length} characters is too long for a file name: "
                                     "a class's name has at most ${most}, so that NAME.cpp fits in "
                                     "${limit} bytes",
                                     {{"length", std::to_string(length)},
                                      {"most", std::to_string(kLongestClassName)},
                                      {"limit", std::to_string(NAME_MAX)}}));
}

int Number(const Word& word) {
  int number = 0;
  const char* end = word.text.data() + word.text.size();
  const auto [stop, error] = std::from_chars(word.text.data(), end, number);
  // Both tests are needed: `12x` parses as 12 without an error but stops before the end, while a
  // number too large for an int is consumed whole and sets the error.
  if (error == std::errc() && stop == end) return number;
  throw SchemaError(word.where, "'" + word.text + "' is not a type number");
}

// The parts before and after `separator`. Without one, the first part is empty.
std::pair<Word, Word> Split(const Word& word, std::string_view separator) {
  // Cuts at the first separator only: `A.b.c` gives `A` and `b.c`, which a later name check
  // refuses for its dot. Both parts keep the location of the whole word.
  const std::size_t at = word.text.find(separator);
  if (at == std::string::npos) return {{"", word.where}, word};
  return {{word.text.substr(0, at), word.where},
          {word.text.substr(at + separator.size()), word.where}};
}

void AppendNames(const Block& block, std::vector<Word>& names) {
  if (block.body.empty()) throw SchemaError(block.head[0].where, "this list is empty");
  for (const Line& line : block.body) {
    // How names are spread over lines carries no meaning, and their order is kept. A repeated name
    // is not refused here.
    for (const Word& word : line) names.push_back(UpperName(word));
  }
}

void ReadPlainList(const Block& block, std::vector<Word>& names) {
  RequireForm(block.head, block.head.size() == 1, block.head[0].text);
  // Appends to what earlier blocks gave, so a plain list may be spread over several blocks and
  // files.
  AppendNames(block, names);
}

ListDeclaration ReadNamedList(const Block& block) {
  RequireForm(block.head, block.head.size() == 2, block.head[0].text + " NAME");
  ListDeclaration list{ClassName(block.head[1]), {}};
  AppendNames(block, list.items);
  return list;
}

AttributeDeclaration ReadAttribute(const Line& line) {
  if (line[0].text == "inverse") {
    // Split before the form is checked, which is sound as a Line has at least one word. `inverse
    // parts of ITEM.whole` gives `ITEM` and `whole`; without a dot `source` is empty, and the
    // check below refuses the line.
    const auto [source, forward] = Split(line.back(), ".");
    RequireForm(line, line.size() == 4 && line[2].text == "of" && !source.text.empty(),
                "inverse name of ENTITY.attribute");
    return {Role::Inverse, LowerName(line[1]), UpperName(source), LowerName(forward)};
  }
  if (line[0].text == "redeclare") {
    RequireForm(line, line.size() == 3, "redeclare name type");
    // The type is kept as written, with no check of its form here.
    return {Role::Redeclared, LowerName(line[1]), line[2], {}};
  }
  RequireForm(line, line.size() == 2, "name type");
  return {Role::New, LowerName(line[0]), line[1], {}};
}

// The area names a directory of the generated sources; `CheckPath` has made sure that it is a name.
std::string AreaOf(const Location& where) {
  const std::filesystem::path directory = std::filesystem::path(where.file).parent_path();
  // The match is exact, so an entity stands just one directory below `entities`:
  // `entities/walls/a.txt` has the area `walls`, while `entities/a.txt` and
  // `entities/walls/old/a.txt` are refused.
  if (directory.parent_path() != "entities") {
    throw SchemaError(where, "an entity belongs in entities/<area>/");
  }
  return directory.filename().string();
}

// A file's path stands in the generated sources, as an area's directory and in comments, so each
// directory and the file's stem is a name in lower case. The path has no line of its own.
void CheckPath(const std::string& file) {
  const std::filesystem::path path(file);
  // The stem drops just the last extension, so `entities/walls/a.b.txt` is refused for the dot in
  // `a.b`.
  for (const std::filesystem::path& part : path.parent_path() / path.stem()) {
    if (!IsName(part.string(), 'a', 'z')) {
      throw SchemaError({file}, "'" + part.string() + "' in the path is not a name in lower case");
    }
  }
}

EntityDeclaration ReadEntity(const Block& block) {
  const Line& head = block.head;
  // A `<` needs at least one supertype after it: four words, the last of them `<`, are refused.
  // Supertypes thus start at index 4.
  RequireForm(head, head.size() == 3 || (head.size() > 4 && head[3].text == "<"),
              "entity NAME number [< SUPERTYPE...]");
  // Braces evaluate their parts from left to right, so a fault in the name is reported before one
  // in the area or the number.
  EntityDeclaration entity{ClassName(head[1]), AreaOf(head[0].where), Number(head[2]), {}, {}};
  for (std::size_t i = 4; i < head.size(); ++i) entity.supertypes.push_back(UpperName(head[i]));
  for (const Line& line : block.body) entity.attributes.push_back(ReadAttribute(line));
  return entity;
}

SubtypeList ReadSubtypes(const Block& block) {
  RequireForm(block.head, block.head.size() == 2, "subtypes ENTITY");
  SubtypeList list{UpperName(block.head[1]), {}};
  for (const Line& line : block.body) {
    // `again` counts only as the second of two words. `OTHER::WALL again` gives the schema
    // `OTHER`, the name `WALL` and true; any other second word is refused.
    const bool again = line.size() == 2 && line[1].text == "again";
    RequireForm(line, line.size() == 1 || again, "[SCHEMA::]ENTITY [again]");
    const auto [schema, name] = Split(line[0], "::");
    list.entries.push_back({schema.text, UpperName(name), again});
  }
  return list;
}

void ReadBlock(const Block& block, Declarations& into) {
  const Word& keyword = block.head[0];
  if (keyword.text == "enumeration") {
    into.enumerations.push_back(ReadNamedList(block));
  } else if (keyword.text == "select") {
    into.selects.push_back(ReadNamedList(block));
  } else if (keyword.text == "defined") {
    ReadPlainList(block, into.definedTypes);
  } else if (keyword.text == "entity") {
    into.entities.push_back(ReadEntity(block));
  } else if (keyword.text == "foreign") {
    ReadPlainList(block, into.foreignSchemas);
  } else if (keyword.text == "subtypes") {
    into.subtypeLists.push_back(ReadSubtypes(block));
  } else if (keyword.text == "steps") {
    ReadPlainList(block, into.steps);
  } else {
    throw SchemaError(keyword.where, "'" + keyword.text + "' begins no declaration");
  }
}

}  // namespace

Declarations ReadDeclarations(const Files& files) {
  Declarations declarations;
  for (const auto& [path, text] : files) {
    // Must come before the blocks are read, as AreaOf takes a directory's name from the path
    // without checking it again.
    CheckPath(path);
    for (const Block& block : SplitIntoBlocks(path, text)) ReadBlock(block, declarations);
  }
  return declarations;
}

}  // namespace qelgen
