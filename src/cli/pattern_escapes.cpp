// brindle-scan - a pattern argument as people write it: C's escapes read as a C string literal reads them
#include "cli/pattern_escapes.h"

namespace brindle::cli {

namespace {

// Converts a pattern between its typed form, with escapes, and the bytes it stands for. Reading
// rejects unknown escapes, values past 255 and zero bytes, and each error carries the position of
// the backslash that began the escape. A pattern without zero bytes that is written and then read
// again comes back unchanged.
int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Zero can mean "not a simple escape" because none of these escapes yields a zero byte.
char Simple(char c) noexcept {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case '\\':
    case '\'':
    case '"':
    case '?': return c;
    default: return 0;
  }
}

}  // namespace

std::string ReadPatternEscapes(std::string_view written) {
  std::string pattern;
  pattern.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') {
      pattern += written[i];
      continue;
    }
    const std::size_t at = i;
    if (++i == written.size()) throw EscapeError("a backslash at the end; write \\\\ for a backslash", at);
    const char c = written[i];
    unsigned value = 0;
    if (const char simple = Simple(c); simple != 0) {
      value = static_cast<unsigned char>(simple);
    } else if (c >= '0' && c <= '7') {
      // Up to three octal digits, as C reads them.
      std::size_t digits = 0;
      while (digits < 3 && i < written.size() && written[i] >= '0' && written[i] <= '7') {
        value = value * 8 + static_cast<unsigned>(written[i] - '0');
        ++i;
        ++digits;
      }
      // The digit loop leaves i just past the last digit; stepping back lets the outer loop's
      // increment land on the next character. With \101 the value is 65, an A.
      --i;
    } else if (c == 'x') {
      // Every hexadecimal digit that follows, as C reads them.
      std::size_t digits = 0;
      while (i + 1 < written.size() && HexValue(written[i + 1]) >= 0) {
        value = value * 16 + static_cast<unsigned>(HexValue(written[++i]));
        // Tested at every digit, so a long run of digits throws before value can overflow: \x100
        // goes 1, 16, 256 and stops there.
        if (value > 255)
          throw EscapeError("\\x" + std::string(written.substr(at + 2, i - at - 1)) + " is past 255", at);
        ++digits;
      }
      if (digits == 0) throw EscapeError("\\x without a hexadecimal digit", at);
    } else {
      throw EscapeError(std::string("\\") + c + " is not an escape; write \\\\ for a backslash", at);
    }
    // Only octal gets here with too large a value, as three digits reach 511 (\777); \377 is the
    // largest accepted.
    if (value > 255) throw EscapeError(std::string(written.substr(at, i + 1 - at)) + " is past 255", at);
    // Catches \0 and \x00 alike, whatever the number of digits.
    if (value == 0)
      throw EscapeError(std::string(written.substr(at, i + 1 - at)) + " gives a zero byte, which ends a pattern", at);
    pattern += static_cast<char>(value);
  }
  return pattern;
}

std::string WritePatternEscapes(std::string_view pattern) {
  std::string written;
  written.reserve(pattern.size());
  for (const char c : pattern) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': written += "\\\\"; break;
      case '\n': written += "\\n"; break;
      case '\t': written += "\\t"; break;
      case '\r': written += "\\r"; break;
      default:
        // The test uses the unsigned value: where char is signed, bytes from 128 up would be
        // negative and count as control characters. They are copied as they stand.
        if (u < 32 || u == 127) {
          // Three octal digits: a digit after them cannot join the escape.
          written += '\\';
          // The byte is split into 2, 3 and 3 bits: 27 gives 0, 3, 3 and is written \033.
          written += static_cast<char>('0' + (u >> 6));
          written += static_cast<char>('0' + ((u >> 3) & 7));
          written += static_cast<char>('0' + (u & 7));
        } else {
          written += c;
        }
    }
  }
  return written;
}

}  // namespace brindle::cli
