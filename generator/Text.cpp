#include "Text.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Files.h"

namespace qelgen {
namespace {

constexpr std::size_t kColumnLimit = 100;
constexpr std::size_t kContinuationIndent = 4;

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find(separator, begin), text.size());
    parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

std::size_t IndentOf(std::string_view line) {
  return std::min(line.find_first_not_of(' '), line.size());
}

std::string_view ValueOf(std::string_view name, Holes holes) {
  for (const auto& [hole, value] : holes) {
    if (hole == name) return value;
  }
  throw std::logic_error("nothing fills the hole " + std::string(name));
}

void FillLine(std::string_view line, Holes holes, std::string& out) {
  const std::size_t indent = IndentOf(line);
  const bool isLoneHole =
      line.substr(indent).starts_with("${") && line.find('}') == line.size() - 1;
  if (isLoneHole) {
    const std::string_view value =
        ValueOf(line.substr(indent + 2, line.size() - indent - 3), holes);
    if (value.empty()) return;
    for (const std::string_view part : Split(value, '\n')) {
      out.append(part.empty() ? 0 : indent, ' ').append(part) += '\n';
    }
    return;
  }
  for (std::size_t open = line.find("${"); open != std::string_view::npos; open = line.find("${")) {
    const std::size_t close = line.find('}', open);
    out.append(line.substr(0, open))
        .append(ValueOf(line.substr(open + 2, close - open - 2), holes));
    line.remove_prefix(close + 1);
  }
  out.append(line) += '\n';
}

void BreakLine(std::string_view line, std::string& out) {
  std::string current;
  for (const std::string_view piece : Split(line, '`')) {
    if (!current.empty() && current.size() + piece.find_last_not_of(' ') >= kColumnLimit) {
      out.append(current, 0, current.find_last_not_of(' ') + 1) += '\n';
      current.assign(IndentOf(line) + kContinuationIndent, ' ');
    }
    current += piece;
  }
  out.append(current) += '\n';
}

}  // namespace

std::string Fill(std::string_view pattern, Holes holes) {
  std::string out;
  for (const std::string_view line : Split(pattern, '\n')) FillLine(line, holes, out);
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Finish(std::string_view origin, std::string_view text) {
  std::string out(kGeneratedMark);
  out.append(origin).append(". Do not edit.\n");
  bool gapIsDue = false;
  for (const std::string_view line : Split(text.substr(text.starts_with('\n') ? 1 : 0), '\n')) {
    if (!line.empty()) {
      if (gapIsDue) out += '\n';
      BreakLine(line, out);
    }
    gapIsDue = line.empty() && !out.ends_with(":\n");  // None right after "public:".
  }
  return out;
}

}  // namespace qelgen
