#include <QelBase/internal/Escape.h>

#include <algorithm>

namespace QEL_BASE {
namespace {

bool IsControl(char character) {
  const auto code = static_cast<unsigned char>(character);
  return code < 0x20 || code == 0x7F;
}

void AppendEscaped(std::string& out, std::string_view text, bool quoting) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  for (const char character : text) {
    const auto code = static_cast<unsigned char>(character);
    if (IsControl(character)) {
      out += {'\\', 'X', '\\', kHexDigits[code / 16], kHexDigits[code % 16]};
    } else {
      // A backslash begins an escape, so one of the text's own is doubled.
      const bool isDoubled = character == '\\' || (quoting && character == '\'');
      out.append(isDoubled ? 2 : 1, character);
    }
  }
}

}  // namespace

std::string Escape(std::string_view text) {
  std::string escaped;
  AppendEscaped(escaped, text, false);
  return escaped;
}

std::string Quote(std::string_view text) {
  std::string quoted = "'";
  AppendEscaped(quoted, text, true);
  return quoted + '\'';
}

std::string QuoteType(std::string_view className, std::string_view schemaName) {
  return Quote(className) + " of schema " + Quote(schemaName);
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControl);
}

}  // namespace QEL_BASE
