#pragma once

#include <string>
#include <string_view>

namespace QEL_BASE {

/// `text` whole and on one line, for a message that names what a caller gave: NUL, every other
/// control character and DEL as `\X\hh`, in upper-case hexadecimal, and a backslash as two, so
/// that two texts never give one message; every other byte, UTF-8 among them, as it is.
std::string Escape(std::string_view text);

/// `text` in apostrophes, as `QelString::ToString` writes it: escaped as by `Escape`, with each
/// apostrophe doubled as well.
std::string Quote(std::string_view text);

}  // namespace QEL_BASE
