// Tests of reading PATTERN with C's escapes, and of writing a pattern back in that form.
#include <gtest/gtest.h>

#include <string>

#include "cli/pattern_escapes.h"

namespace brindle::cli {
namespace {

TEST(PatternEscapes, ReadsEachEscapeAsACStringLiteralDoes) {
  struct Case {
    const char* written;
    std::string pattern;
  };
  // Each backslash is doubled for the C++ compiler, so "\\x41" hands the reader the four
  // characters \x41. In "\\101\\1012" both escapes take three octal digits, 101 being 65 or 'A',
  // and the last 2 stays an ordinary character.
  const Case cases[] = {
      {"%[^\\n]", "%[^\n]"},
      {"a\\tb", "a\tb"},
      {"C:\\\\Windows", "C:\\Windows"},
      {"\\\"\\'\\?", "\"'?"},
      {"\\a\\b\\f\\v\\r", "\a\b\f\v\r"},
      {"\\101\\1012", "AA2"},  // at most three octal digits
      {"\\x41\\x7e", "A~"},
      {"\\x0041", "A"},  // every hexadecimal digit, leading zeros too
      {"\\377", "\xff"},
      {"100%% done", "100%% done"},  // nothing but a backslash is special
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPatternEscapes(c.written), c.pattern) << c.written;
}

TEST(PatternEscapes, RefusesWhatCWouldNotReadOrAZeroByteWithWhereAndWhy) {
  struct Case {
    const char* written;
    const char* message;
    std::size_t offset;
  };
  // The offset is that of the backslash that starts the bad escape, not of the character that
  // spoils it: in "x\\x100" it is 1.
  const Case cases[] = {
      {"%d\\d", "\\d is not an escape; write \\\\ for a backslash", 2},
      {"ab\\", "a backslash at the end; write \\\\ for a backslash", 2},
      {"\\xg", "\\x without a hexadecimal digit", 0},
      {"x\\x100", "\\x100 is past 255", 1},
      {"\\400", "\\400 is past 255", 0},
      {"a\\0b", "\\0 gives a zero byte, which ends a pattern", 1},
      {"\\x00", "\\x00 gives a zero byte, which ends a pattern", 0},
  };
  for (const Case& c : cases) {
    try {
      ReadPatternEscapes(c.written);
      // Reached only when nothing was thrown; without it a pattern wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << c.written;
    } catch (const EscapeError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.Offset(), c.offset) << c.written;
    }
  }
}

TEST(PatternEscapes, WritesAPatternSoThatReadingItGivesItBack) {
  // The third pattern is byte 1 followed by the digit 7. Its literal is split in two because
  // "\x017" would be read as one hexadecimal escape.
  const std::string patterns[] = {"%[^\n]", "a\tb\\c",
                                  std::string("\x01"
                                              "7\x7f",
                                              3),
                                  "\"%s\" %d", "plain"};
  // Control bytes are written with three octal digits, so that a digit after them stays apart:
  // \0017 reads as byte 1 and then '7', where \17 would read as byte 15. Quotes are left as they
  // are, though the reader takes them escaped too.
  const std::string written[] = {"%[^\\n]", "a\\tb\\\\c", "\\0017\\177", "\"%s\" %d", "plain"};
  for (std::size_t k = 0; k < std::size(patterns); ++k) {
    EXPECT_EQ(WritePatternEscapes(patterns[k]), written[k]);
    EXPECT_EQ(ReadPatternEscapes(WritePatternEscapes(patterns[k])), patterns[k]);
  }
}

}  // namespace
}  // namespace brindle::cli
