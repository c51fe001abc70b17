// How the emitters make text: templates with named holes, and a last pass that lays a file out.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace qelgen {

using Holes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

/// Replaces each `${name}` in `pattern`. A hole that stands alone on its line takes any number of
/// lines, indented like the hole; if it takes none, its line goes.
std::string Fill(std::string_view pattern, Holes holes);

/// The texts that `render` makes of `items`, with `separator` between them.
template <class Range, class Render>
std::string Join(const Range& items, std::string_view separator, Render render) {
  std::string text;
  std::string_view before;
  for (const auto& item : items) {
    text.append(before).append(render(item));
    before = separator;
  }
  return text;
}

template <class Range>
std::string Join(const Range& texts, std::string_view separator) {
  return Join(texts, separator, [](const std::string& text) { return text; });
}

template <class Range, class Render>
std::string Lines(const Range& items, Render render) {
  return Join(items, "\n", render);
}

/// A finished file: a line on where in schema/ it comes from, and then `text`, in which runs of
/// blank lines become one, and a backtick marks where a line breaks if it is too long.
std::string Finish(std::string_view origin, std::string_view text);

}  // namespace qelgen
