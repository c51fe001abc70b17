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

/// An entity type as a message names it, `'C' of schema 'S'`, each name as by `Quote`: a name ends
/// at the first apostrophe that is not doubled, so no two pairs of names give one text.
std::string QuoteType(std::string_view className, std::string_view schemaName);

/// Whether `text` holds a character that `Escape` writes as `\X\hh`.
bool HasControlCharacter(std::string_view text);

}  // namespace QEL_BASE
