// Tests of what standard error shows: the stop diagnostic with its caret, the echo of awkward lines, the summary.
#include <gtest/gtest.h>

#include <string>

#include "cli/diagnostics.h"

namespace brindle::cli {
namespace {

// Compares the exact text meant for standard error, byte for byte, without writing to the stream.
// A line scanned by a LineScanner gives the stop that AppendStopDiagnostic words, while
// AppendCaretLines is also called directly with a chosen column. Both append to a string the
// caller owns, so each case starts with an empty one. The columns printed for the user count from
// 1, but those passed to AppendCaretLines count from 0.
TEST(Diagnostics, ShowsFileLineColumnTheStopTheLineAndACaretUnderTheColumn) {
  const CommandPattern plan("%d %d", Engine::Scanf);
  LineScanner scanner(plan, '.', ',');
  struct Case {
    std::string line;
    std::string shown;
  };
  const Case cases[] = {
      {"12 x", "log.txt:7:4: stopped at directive 2 \"%d\"\n12 x\n   ^\n"},
      {"12", "log.txt:7:3: stopped at directive 2 \"%d\"\n12\n  ^\n"},
      {"x", "log.txt:7:1: stopped at directive 1 \"%d\"\nx\n^\n"},
      // A tab stays a tab in both lines, so the caret lines up on a terminal.
      {"12\tx", "log.txt:7:4: stopped at directive 2 \"%d\"\n12\tx\n  \t^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out;
    AppendStopDiagnostic(out, "log.txt", 7, c.line, scanner.Scan(c.line), plan);
    EXPECT_EQ(out, c.shown);
  }
}

TEST(Diagnostics, EchoesControlBytesAndInvalidUtf8AsEscapesWithTheCaretStillUnderTheColumn) {
  struct Case {
    std::string text;
    std::size_t column;
    std::string shown;
  };
  // The caret is placed by what is shown, not by bytes. The zero byte prints as the four
  // characters \x00, so column 2 of that line needs 1 + 4 = 5 blanks; its length is given because
  // the literal would otherwise end at the zero. The "\xFF" literal is split because a following a
  // would be read as another hex digit.
  const Case cases[] = {
      {"ab", 1, "ab\n ^\n"},
      {"ab", 2, "ab\n  ^\n"},
      {std::string("a\0b", 3), 2, "a\\x00b\n     ^\n"},
      {"\x1b[31mred", 5, "\\x1b[31mred\n        ^\n"},
      {"caf\xC3\xA9 x", 6, "caf\xC3\xA9 x\n     ^\n"},  // the two bytes of é take one screen column
      {"\xFF"
       "a",
       1, "\\xffa\n    ^\n"},
      {"a\rb", 2, "a\\x0db\n     ^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendCaretLines(out, c.text, c.column);
    EXPECT_EQ(out, c.shown);
  }
}

TEST(Diagnostics, ShowsAWindowAroundTheColumnOfALongLine) {
  const std::string line = std::string(1000, 'a') + "X" + std::string(1000, 'b');
  std::string out;
  AppendCaretLines(out, line, 1000);
  const std::size_t newline = out.find('\n');
  const std::string echo = out.substr(0, newline), caret = out.substr(newline + 1);
  // The window is 512 bytes, 256 before the column and 256 from it on, with dots for each cut end;
  // the caret moves right by the three leading dots.
  EXPECT_EQ(echo, "..." + std::string(256, 'a') + "X" + std::string(255, 'b') + "...");
  EXPECT_EQ(caret, std::string(3 + 256, ' ') + "^\n");
}

TEST(Diagnostics, SummarisesTheLinesReadMatchedAndNotMatched) {
  EXPECT_EQ(SummaryLine(12, 10), "brindle-scan: 12 lines read, 10 matched, 2 not matched\n");
  EXPECT_EQ(SummaryLine(1, 1), "brindle-scan: 1 line read, 1 matched, 0 not matched\n");
  EXPECT_EQ(SummaryLine(0, 0), "brindle-scan: 0 lines read, 0 matched, 0 not matched\n");
}

TEST(Diagnostics, ReportsARefusedPatternWithACaretUnderTheFault) {
  try {
    CommandPattern plan("%d %q", Engine::Scanf);
    FAIL() << "accepted";
  } catch (const PatternError& e) {
    // The q is at offset 4 and the echo is indented by two, so six blanks precede the caret.
    EXPECT_EQ(PatternErrorReport(e, "%d %q"),
              "brindle-scan: pattern: directive 2 \"%q\": 'q' is not a type letter\n  %d %q\n      ^\n");
  }
}

}  // namespace
}  // namespace brindle::cli
