// brindle-scan - a pattern argument as people write it: C's escapes read as a C string literal reads them
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::cli {

// An escape that C would not read, or that gives a zero byte (which would
// end the pattern for the engines); Offset is where its backslash stands.
class EscapeError : public std::runtime_error {
 public:
  EscapeError(const std::string& message, std::size_t offset) : std::runtime_error(message), offset_(offset) {}
  std::size_t Offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

// The pattern the engines read from the text typed as PATTERN: \n \t \r \a
// \b \f \v \\ \' \" \? as in C, \ooo (one to three octal digits) and \xhh
// (hexadecimal digits, one byte) for any other byte. Every other character
// stands for itself. Throws EscapeError for another letter after a
// backslash, a backslash at the end, \x without a digit, a value past 255,
// and a zero byte.
std::string ReadPatternEscapes(std::string_view written);

// The text that ReadPatternEscapes reads back as pattern: a backslash as
// \\, the control characters as \n \t \r or \ooo, everything else as it is.
std::string WritePatternEscapes(std::string_view pattern);

}  // namespace brindle::cli
