// Tests of the workbench's trial: the report lines for both engines and every type, and the result buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brindle/brindle.h"
#include "brindle/learn.h"
#include "format_settings_scope.h"

namespace brindle::learn {
namespace {

// Every trial reads the locale's separators and currency layout; run each
// test under the library's defaults and give the caller's settings back.
class TrialTest : public ::testing::Test {
 private:
  // GoogleTest builds a new fixture for each test, so the defaults are in force before the body
  // runs, and a test may change FormatSettings without undoing it itself.
  FormatSettingsScope settings_{FormatSettingsScope::FromDefaults};
};

// Runs one trial and turns its report into standard strings, so that a whole report can be
// compared with literals in a single expectation.
std::vector<std::string> Lines(std::int32_t trialNumber, Engine engine, const char* input, const char* pattern,
                               int type) {
  std::vector<std::string> lines;
  for (const AnsiString& line : RunTrial(trialNumber, engine, input, pattern, type)) lines.push_back(line.str());
  return lines;
}

// One trial and the complete report it must give. The trial number is not part of a case: the test
// that walks the table passes 1, which is why each header there reads "Trial #1".
struct ReportCase {
  const char* what;
  Engine engine;
  const char* input;
  const char* pattern;
  // An index into TypeNames, from 0 (ShortInt) to 17 (PChar). It decides how the buffer is read
  // back, not what the engine stores: "300" read by %d and shown as type 1 gives 44, the low byte
  // of 300 (300 - 256).
  int type;
  // Seven lines when a value was stored, five when the run ended with nothing stored, and six when
  // the engine raised or the workbench refused the pattern, the sixth then being the message
  // between asterisks.
  std::vector<std::string> report;
};

// Short names keep a table row readable; the cases that compare ExplainTrial with the report use
// them too.
constexpr Engine D = Engine::DeFormat;
constexpr Engine S = Engine::Scanf;

// The caret lines put the caret in column 22 + n (input) and 23 + n
// (pattern): the routine name, " stopped at", then n + 3 or n + 4 blanks.
// clang-format off
const ReportCase kReports[] = {
    {"ShortInt shows a stored byte 255 as -1", S, "255", "%Hi", 0,
     {"----- Trial #1 ------", "The input string was \"255\"", "sscanf   stopped at      ^ (3 characters scanned)",
      "The format string was \"%Hi\"", "sscanf   stopped at       ^ (3 characters scanned)", "sscanf   returned 1",
      "ShortInt value stored is -1 ($FFFFFFFF)"}},
    {"Byte shows a stored byte 255 as 255", S, "255", "%Hi", 1,
     {"----- Trial #1 ------", "The input string was \"255\"", "sscanf   stopped at      ^ (3 characters scanned)",
      "The format string was \"%Hi\"", "sscanf   stopped at       ^ (3 characters scanned)", "sscanf   returned 1",
      "Byte value stored is 255 ($FF)"}},
    {"Byte shows only the first byte of a stored 300", D, "300", "%d", 1,
     {"----- Trial #1 ------", "The input string was \"300\"", "DeFormat stopped at      ^ (3 characters scanned)",
      "The format string was \"%d\"", "DeFormat stopped at      ^ (2 characters scanned)", "DeFormat returned 1",
      "Byte value stored is 44 ($2C)"}},
    {"SmallInt sign-extends two bytes", D, "-2", "%hd", 2,
     {"----- Trial #1 ------", "The input string was \"-2\"", "DeFormat stopped at     ^ (2 characters scanned)",
      "The format string was \"%hd\"", "DeFormat stopped at       ^ (3 characters scanned)", "DeFormat returned 1",
      "SmallInt value stored is -2 ($FFFFFFFE)"}},
    {"Word reads the same two bytes unsigned", D, "-2", "%hd", 3,
     {"----- Trial #1 ------", "The input string was \"-2\"", "DeFormat stopped at     ^ (2 characters scanned)",
      "The format string was \"%hd\"", "DeFormat stopped at       ^ (3 characters scanned)", "DeFormat returned 1",
      "Word value stored is 65534 ($FFFE)"}},
    {"Integer shows all bits set as -1", S, "-1", "%i", 4,
     {"----- Trial #1 ------", "The input string was \"-1\"", "sscanf   stopped at     ^ (2 characters scanned)",
      "The format string was \"%i\"", "sscanf   stopped at      ^ (2 characters scanned)", "sscanf   returned 1",
      "Integer value stored is -1 ($FFFFFFFF)"}},
    {"Cardinal shows all bits set as -1 too", S, "-1", "%d", 5,
     {"----- Trial #1 ------", "The input string was \"-1\"", "sscanf   stopped at     ^ (2 characters scanned)",
      "The format string was \"%d\"", "sscanf   stopped at      ^ (2 characters scanned)", "sscanf   returned 1",
      "Cardinal value stored is -1 ($FFFFFFFF)"}},
    {"Int64 shows decimal and hexadecimal text", D, "-1", "%Ld", 6,
     {"----- Trial #1 ------", "The input string was \"-1\"", "DeFormat stopped at     ^ (2 characters scanned)",
      "The format string was \"%Ld\"", "DeFormat stopped at       ^ (3 characters scanned)", "DeFormat returned 1",
      "Int64 (Comp) value stored is -1 ($FFFFFFFFFFFFFFFF)"}},
    {"Int64 from scanf", S, "255", "%Li", 6,
     {"----- Trial #1 ------", "The input string was \"255\"", "sscanf   stopped at      ^ (3 characters scanned)",
      "The format string was \"%Li\"", "sscanf   stopped at       ^ (3 characters scanned)", "sscanf   returned 1",
      "Int64 (Comp) value stored is 255 ($FF)"}},
    {"Single from scanf's plain %f", S, "1.5", "%f", 7,
     {"----- Trial #1 ------", "The input string was \"1.5\"", "sscanf   stopped at      ^ (3 characters scanned)",
      "The format string was \"%f\"", "sscanf   stopped at      ^ (2 characters scanned)", "sscanf   returned 1",
      "Single value stored is 1.50"}},
    {"Double", D, "2.25", "%lf", 8,
     {"----- Trial #1 ------", "The input string was \"2.25\"", "DeFormat stopped at       ^ (4 characters scanned)",
      "The format string was \"%lf\"", "DeFormat stopped at       ^ (3 characters scanned)", "DeFormat returned 1",
      "Double value stored is 2.25"}},
    {"Real from the six-byte format", D, "-0.5", "%Hf", 9,
     {"----- Trial #1 ------", "The input string was \"-0.5\"", "DeFormat stopped at       ^ (4 characters scanned)",
      "The format string was \"%Hf\"", "DeFormat stopped at       ^ (3 characters scanned)", "DeFormat returned 1",
      "Real value stored is -0.50"}},
    {"Extended from DeFormat's plain %f", D, "1234.5", "%f", 10,
     {"----- Trial #1 ------", "The input string was \"1234.5\"",
      "DeFormat stopped at         ^ (6 characters scanned)", "The format string was \"%f\"",
      "DeFormat stopped at      ^ (2 characters scanned)", "DeFormat returned 1", "Extended value stored is 1234.50"}},
    {"Currency in the locale's layout", D, "12.5", "%m", 11,
     {"----- Trial #1 ------", "The input string was \"12.5\"", "DeFormat stopped at       ^ (4 characters scanned)",
      "The format string was \"%m\"", "DeFormat stopped at      ^ (2 characters scanned)", "DeFormat returned 1",
      "Currency value stored is $12.50"}},
    {"Pointer as two hexadecimal digits per byte", D, "1F", "%p", 12,
     {"----- Trial #1 ------", "The input string was \"1F\"", "DeFormat stopped at     ^ (2 characters scanned)",
      "The format string was \"%p\"", "DeFormat stopped at      ^ (2 characters scanned)", "DeFormat returned 1",
      "Pointer value stored is 000000000000001F"}},
    {"Char keeps a leading blank", S, " x", "%c", 13,
     {"----- Trial #1 ------", "The input string was \" x\"", "sscanf   stopped at    ^ (1 characters scanned)",
      "The format string was \"%c\"", "sscanf   stopped at      ^ (2 characters scanned)", "sscanf   returned 1",
      "Char value stored is \" \""}},
    {"Array of Char", S, "abcdef", "%3c", 14,
     {"----- Trial #1 ------", "The input string was \"abcdef\"", "sscanf   stopped at      ^ (3 characters scanned)",
      "The format string was \"%3c\"", "sscanf   stopped at       ^ (3 characters scanned)", "sscanf   returned 1",
      "Array of Char (limit 255) value stored is \"abc\""}},
    {"AnsiString from scanf", S, "hello world", "%ls", 15,
     {"----- Trial #1 ------", "The input string was \"hello world\"",
      "sscanf   stopped at        ^ (5 characters scanned)", "The format string was \"%ls\"",
      "sscanf   stopped at       ^ (3 characters scanned)", "sscanf   returned 1",
      "AnsiString value stored is \"hello\""}},
    {"AnsiString from DeFormat", D, "xyz", "%ls", 15,
     {"----- Trial #1 ------", "The input string was \"xyz\"", "DeFormat stopped at      ^ (3 characters scanned)",
      "The format string was \"%ls\"", "DeFormat stopped at       ^ (3 characters scanned)", "DeFormat returned 1",
      "AnsiString value stored is \"xyz\""}},
    {"AnsiString shows no string when the engine stored an integer", D, "42", "%d", 15,
     {"----- Trial #1 ------", "The input string was \"42\"", "DeFormat stopped at     ^ (2 characters scanned)",
      "The format string was \"%d\"", "DeFormat stopped at      ^ (2 characters scanned)", "DeFormat returned 1",
      "AnsiString value stored is \"\""}},
    {"ShortString", D, "ab cd", "%hs", 16,
     {"----- Trial #1 ------", "The input string was \"ab cd\"", "DeFormat stopped at     ^ (2 characters scanned)",
      "The format string was \"%hs\"", "DeFormat stopped at       ^ (3 characters scanned)", "DeFormat returned 1",
      "ShortString value stored is \"ab\""}},
    {"PChar after skipped blanks", D, "  ab cd", "%s", 17,
     {"----- Trial #1 ------", "The input string was \"  ab cd\"", "DeFormat stopped at       ^ (4 characters scanned)",
      "The format string was \"%s\"", "DeFormat stopped at      ^ (2 characters scanned)", "DeFormat returned 1",
      "PChar (limit 255) value stored is \"ab\""}},
    {"Empty texts with DeFormat give five lines", D, "", "", 0,
     {"----- Trial #1 ------", "The input string was \"\"", "DeFormat stopped at   ^ (0 characters scanned)",
      "The format string was \"\"", "DeFormat stopped at    ^ (0 characters scanned)"}},
    {"Empty texts with scanf give five lines", S, "", "", 0,
     {"----- Trial #1 ------", "The input string was \"\"", "sscanf   stopped at   ^ (0 characters scanned)",
      "The format string was \"\"", "sscanf   stopped at    ^ (0 characters scanned)"}},
    {"A whole-input match puts the caret under the closing quote", D, "42", "%d", 4,
     {"----- Trial #1 ------", "The input string was \"42\"", "DeFormat stopped at     ^ (2 characters scanned)",
      "The format string was \"%d\"", "DeFormat stopped at      ^ (2 characters scanned)", "DeFormat returned 1",
      "Integer value stored is 42 ($2A)"}},
    {"Trailing pattern blanks consume trailing input blanks", S, "  7 ", "%d ", 4,
     {"----- Trial #1 ------", "The input string was \"  7 \"", "sscanf   stopped at       ^ (4 characters scanned)",
      "The format string was \"%d \"", "sscanf   stopped at       ^ (3 characters scanned)", "sscanf   returned 1",
      "Integer value stored is 7 ($7)"}},
    {"A literal mismatch ends the report after the carets", S, "abd", "abc", 0,
     {"----- Trial #1 ------", "The input string was \"abd\"", "sscanf   stopped at     ^ (2 characters scanned)",
      "The format string was \"abc\"", "sscanf   stopped at      ^ (2 characters scanned)"}},
    {"DeFormat raising leaves both carets at 0", D, "1e39", "%hf", 7,
     {"----- Trial #1 ------", "The input string was \"1e39\"", "DeFormat stopped at   ^ (0 characters scanned)",
      "The format string was \"%hf\"", "DeFormat stopped at    ^ (0 characters scanned)",
      "** An EOverflow was raised with the message \"Floating point overflow\" **"}},
    {"scanf raising counts the whole pattern as scanned", S, "1e39", "%f", 7,
     {"----- Trial #1 ------", "The input string was \"1e39\"", "sscanf   stopped at   ^ (0 characters scanned)",
      "The format string was \"%f\"", "sscanf   stopped at      ^ (2 characters scanned)",
      "** An EOverflow was raised with the message \"Floating point overflow\" **"}},
    {"A raise after a store shows no value", D, "5 1e39", "%0:d %0:hf", 4,
     {"----- Trial #1 ------", "The input string was \"5 1e39\"", "DeFormat stopped at   ^ (0 characters scanned)",
      "The format string was \"%0:d %0:hf\"", "DeFormat stopped at    ^ (0 characters scanned)",
      "** An EOverflow was raised with the message \"Floating point overflow\" **"}},
    {"Two long strings into the one buffer keep the last", D, "abc def", "%0:ls %0:ls", 15,
     {"----- Trial #1 ------", "The input string was \"abc def\"",
      "DeFormat stopped at          ^ (7 characters scanned)", "The format string was \"%0:ls %0:ls\"",
      "DeFormat stopped at               ^ (11 characters scanned)", "DeFormat returned 2",
      "AnsiString value stored is \"def\""}},
    {"A long string and a number into the one buffer are refused", D, "abc 5", "%0:ls %0:d", 15,
     {"----- Trial #1 ------", "The input string was \"abc 5\"", "DeFormat stopped at   ^ (0 characters scanned)",
      "The format string was \"%0:ls %0:d\"", "DeFormat stopped at    ^ (0 characters scanned)",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, continued over two lines
      "** The workbench does not run this pattern: it stores a long string and another value in the one result "
      "buffer **"}},
    {"A number and then a long string into the one buffer are refused", D, "5 abc", "%0:d %0:ls", 0,
     {"----- Trial #1 ------", "The input string was \"5 abc\"", "DeFormat stopped at   ^ (0 characters scanned)",
      "The format string was \"%0:d %0:ls\"", "DeFormat stopped at    ^ (0 characters scanned)",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, continued over two lines
      "** The workbench does not run this pattern: it stores a long string and another value in the one result "
      "buffer **"}},
};
// clang-format on

TEST_F(TrialTest, ReportLinesFollowTheEngineAndTheChosenType) {
  for (const ReportCase& c : kReports) {
    SCOPED_TRACE(c.what);
    // The whole vector is compared, so a missing or an extra line fails as well as a wrong one. In
    // the first row the caret follows 19 characters of text and 6 blanks, which is column 25
    // counted from 0, or 22 + 3 for the three digits read.
    EXPECT_EQ(Lines(1, c.engine, c.input, c.pattern, c.type), c.report);
  }
}

// A DeFormat trial looks at the pattern before the engine runs, to learn
// whether a long string and another value would share the buffer. That look
// must stop where the engine's run stops: a prefix the engine refuses, an
// index outside the one-element list; and must follow an index that a '*'
// precision moves back onto element 0.
TEST_F(TrialTest, BufferSharingIsJudgedOnlyUpToWhereTheEngineStops) {
  // Each pattern begins by storing a long string in element 0. What differs is whether a number
  // can still reach that same element afterwards.
  struct SharingCase {
    const char* what;
    const char* pattern;
    const char* lastLine;
  };
  // The last case keeps a pointer from c_str(), so this string has to outlive the array and stay
  // unchanged while the array is in use.
  const std::string refused =
      "** The workbench does not run this pattern: it stores a long string and another value in the one result "
      "buffer **";
  // In the first six cases the middle directive ends the engine's run, so the final %0:d is never
  // reached and the trial shows "abc". In the last, 4294967295 is 2^32 - 1, which wraps to -1 in
  // 32 bits; the '*' precision moves the index on by one to 0, where the long string already is,
  // and the trial is refused.
  const SharingCase cases[] = {
      {"an asterisk width takes no vtInteger", "%0:ls %*d %0:d", "AnsiString value stored is \"abc\""},
      {"an asterisk index takes no vtInteger", "%0:ls %*:d %0:d", "AnsiString value stored is \"abc\""},
      {"a colon with no number before it", "%0:ls %:d %0:d", "AnsiString value stored is \"abc\""},
      {"a second index", "%0:ls %0:0:d %0:d", "AnsiString value stored is \"abc\""},
      {"an index past the list", "%0:ls %1:d %0:d", "AnsiString value stored is \"abc\""},
      {"a '*' precision steps past the only element", "%0:ls %.*d %0:d", "AnsiString value stored is \"abc\""},
      {"a wrapped index that a '*' precision brings back to 0", "%0:ls %4294967295:.*d", refused.c_str()},
  };
  for (const SharingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The input holds a number for each of the directives after the string, so a run that ends
    // early does so because of the pattern and not for want of input.
    const auto lines = Lines(1, Engine::DeFormat, "abc 5 6", c.pattern, 15);
    // Calling back() on an empty vector is undefined, so the test has to end here when there are
    // no lines.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
  }
}

// Empty texts are enough, because the header is the first line whatever the run does. The second
// number shows that more digits are neither grouped nor cut.
TEST_F(TrialTest, HeaderCarriesTheTrialNumber) {
  EXPECT_EQ(Lines(7, Engine::DeFormat, "", "", 0).front(), "----- Trial #7 ------");
  EXPECT_EQ(Lines(12345, Engine::Scanf, "", "", 0).front(), "----- Trial #12345 ------");
}

TEST_F(TrialTest, CurrencyDisplayFollowsTheLocaleLayout) {
  // These must be set before the trials run, because the layout is looked up in the global
  // settings when the value is displayed. Layout 3 puts the symbol after the amount with a blank
  // between them; negative layout 15 does the same inside parentheses and drops the minus sign.
  FormatSettings.CurrencyFormat = 3;
  FormatSettings.NegCurrFormat = 15;
  FormatSettings.CurrencyString = "EUR";
  // The input carries neither symbol nor thousands separator; both appear only in the displayed
  // value, which is also filled up to two decimals.
  const auto positive = Lines(1, Engine::DeFormat, "1234.5", "%m", 11);
  EXPECT_EQ(positive.back(), "Currency value stored is 1,234.50 EUR");
  const auto negative = Lines(1, Engine::DeFormat, "-2", "%m", 11);
  EXPECT_EQ(negative.back(), "Currency value stored is (2.00 EUR)");
}

TEST_F(TrialTest, PercentSignsInTheTextsAreEchoedNotFormatted) {
  // The pair "%%" matches one percent sign, so the run uses 4 characters of input and 5 of the
  // pattern. If the texts were taken as format strings, the echoed "100%%" would shrink to "100%".
  const auto lines = Lines(1, Engine::Scanf, "100%", "100%%", 0);
  // Nothing is stored, so the report ends after the second caret line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "The input string was \"100%\"");
  EXPECT_EQ(lines[2], "sscanf   stopped at       ^ (4 characters scanned)");
  EXPECT_EQ(lines[3], "The format string was \"100%%\"");
  EXPECT_EQ(lines[4], "sscanf   stopped at         ^ (5 characters scanned)");
}

TEST_F(TrialTest, CaretsCountUtf8CharactersNotBytes) {
  // "né" is three bytes; the window shows two characters.
  const auto lines = Lines(1, Engine::Scanf, "n\xC3\xA9 x", "%ls", 15);
  // %ls stops at the blank. Seven lines mean that a value was stored, and they make the index 6
  // below valid.
  ASSERT_EQ(lines.size(), 7u);
  // Two characters put the caret in column 24, that is 19 characters of text and 5 blanks;
  // counting the three bytes would move it one column too far.
  EXPECT_EQ(lines[2], "sscanf   stopped at     ^ (2 characters scanned)");
  EXPECT_EQ(lines[6], "AnsiString value stored is \"n\xC3\xA9\"");
}

TEST(DisplayColumns, CountWideCharactersTwiceAndCombiningMarksNotAtAll) {
  struct ColumnsCase {
    const char* text;
    // The terminal columns the text takes up, which may be fewer or more than its characters: 'e'
    // with a combining accent is two characters in one column, an ideograph is one character in
    // two.
    std::int32_t columns;
  };
  // Some literals are split in two because a hexadecimal escape takes in every hexadecimal digit
  // that follows: "\xFFa" would be read as one escape, not as the byte FF and the letter a.
  const ColumnsCase cases[] = {
      {"", 0},
      {"abc 12", 6},
      {"n\xC3\xA9", 2},                 // precomposed e acute
      {"ne\xCC\x81", 2},                // e and a combining acute accent
      {"\xE4\xB8\xAD\xE6\x96\x87", 4},  // two CJK ideographs
      {"\xEF\xBC\xA1", 2},              // fullwidth Latin A
      {"\xED\x95\x9C", 2},              // a Hangul syllable
      {"\xF0\x9F\x98\x80", 2},          // an emoji
      {"a\xE2\x80\x8B"
       "b",
       2},        // a zero-width space
      {"\t", 1},  // a control character
      {"\xFF"
       "a",
       2},              // a byte that starts no sequence
      {"\xE4\xB8", 2},  // a sequence cut short: one per byte
  };
  for (const ColumnsCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Malformed input must still give a count: "\xE4\xB8" lacks the third byte of its sequence and
    // counts 2, one column for each byte.
    EXPECT_EQ(DisplayColumns(c.text), c.columns);
  }
}

// The number in parentheses counts characters while the caret's position counts columns, so the
// two part ways here. Two ideographs give "2 characters scanned" with the caret in column 22 + 4 =
// 26; an accented "ne" gives 3 characters with the caret in column 22 + 2 = 24.
TEST_F(TrialTest, CaretsStandUnderWideAndCombiningCharactersCountingCharacters) {
  struct CaretCase {
    const char* what;
    const char* input;
    const char* pattern;
    // The complete third line of the report, with its blanks; the pattern's caret line below is
    // the fifth.
    const char* inputCaret;
    const char* patternCaret;
  };
  // The echo line puts the input in column 22 and the pattern in column 23;
  // each caret stands after the columns of what was consumed.
  const CaretCase cases[] = {
      {"two ideographs read", "\xE4\xB8\xAD\xE6\x96\x87 5", "%s", "sscanf   stopped at       ^ (2 characters scanned)",
       "sscanf   stopped at      ^ (2 characters scanned)"},
      {"a combining accent read", "ne\xCC\x81", "%s", "sscanf   stopped at     ^ (3 characters scanned)",
       "sscanf   stopped at      ^ (2 characters scanned)"},
      {"a wide literal in the pattern",
       "\xEF\xBC\xA1"
       "7",
       "\xEF\xBC\xA1%d", "sscanf   stopped at      ^ (2 characters scanned)",
       "sscanf   stopped at        ^ (3 characters scanned)"},
  };
  for (const CaretCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The chosen type affects only the line with the value, so one type serves for each caret
    // case.
    const auto lines = Lines(1, Engine::Scanf, c.input, c.pattern, 17);
    // The caret lines are at the indexes 2 and 4, so five lines are the least that may be indexed
    // below.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], c.inputCaret);
    EXPECT_EQ(lines[4], c.patternCaret);
  }
}

// Patterns whose field is as long as the input: the buffer grows with it, so
// no store passes its end (the sanitizer build checks every byte).
TEST_F(TrialTest, ResultBufferHoldsAWideCharacterFieldAndALongString) {
  struct LongCase {
    Engine engine;
    const char* pattern;
    int type;
    // How many 'x' characters the input has; the width in the pattern may be smaller or larger
    // than this.
    std::size_t inputLength;
    // How many characters the value line must show. The ShortString case does not use it, because
    // the display is cut to 255 there.
    std::size_t stored;
  };
  // With "%2551c" the width ends the field in an input of 3000 and the end of the input does so at
  // 300; the short field still counts as stored. The other patterns have no width, so their fields
  // run through all 3500 characters.
  const LongCase cases[] = {
      {Engine::Scanf, "%2551c", 14, 3000, 2551}, {Engine::DeFormat, "%2551c", 14, 3000, 2551},
      {Engine::Scanf, "%2551c", 14, 300, 300},   {Engine::Scanf, "%s", 17, 3500, 3500},
      {Engine::DeFormat, "%s", 17, 3500, 3500},  {Engine::Scanf, "%[x]", 17, 3500, 3500},
      {Engine::Scanf, "%hs", 16, 3500, 3500},    {Engine::DeFormat, "%ls", 15, 3500, 3500},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    // An input of nothing but 'x' has no blank to end %s and no character outside the set [x], so
    // only a width or the end of the input can end a field.
    const std::string input(c.inputLength, 'x');
    const auto lines = Lines(1, c.engine, input.c_str(), c.pattern, c.type);
    // Seven lines show that the store took place even when the input was shorter than the field's
    // width.
    ASSERT_EQ(lines.size(), 7u);
    const std::string name = TypeNames[static_cast<std::size_t>(c.type)];
    if (c.type == 16) {
      // A ShortString holds at most 255 characters.
      EXPECT_EQ(lines[6], name + " value stored is \"" + std::string(255, 'x') + "\"");
    } else {
      EXPECT_EQ(lines[6], name + " value stored is \"" + std::string(c.stored, 'x') + "\"");
    }
  }
}

TEST_F(TrialTest, ResultBufferSizeLeavesRoomForEveryStore) {
  // The sizes agree with the input length plus 16, rounded up to a multiple of 16 and never below
  // 256. 240 + 16 is just 256; 241 + 16 = 257 goes up to 272; 3000 + 16 = 3016 goes up to 3024.
  // The pair 240 and 241 marks the step off the minimum.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 256},   {10, 256},    {240, 256},
                                                       {241, 272}, {3000, 3024}, {3500, 3520}};
  // The input length is added to the message because the loop sets no trace to tell which pair
  // failed.
  for (const auto& [inputLength, size] : cases) EXPECT_EQ(ResultBufferSize(inputLength), size) << inputLength;
}

TEST_F(TrialTest, LongStringIsReleasedWhateverTypeIsChosen) {
  // Under LeakSanitizer a string left in the buffer fails the run; here the
  // report must still be whole for every reading of the buffer.
  for (int type = 0; type < 18; ++type) {
    SCOPED_TRACE(type);
    // Both engines are run, since each has its own way of assigning a long string to the buffer
    // they are given.
    for (Engine engine : {Engine::Scanf, Engine::DeFormat}) {
      // The set includes the blank, so the whole of "kept text" goes into one long string,
      // whichever type the report then reads the buffer as.
      const auto lines = Lines(1, engine, "kept text", "%l[a-z ]", type);
      ASSERT_EQ(lines.size(), 7u);
      // With the start position 0, rfind can match only at the beginning, which makes this a test
      // for a prefix. The value after it is left open, because the bytes of a string handle read
      // as a number or a pointer are not fixed from run to run.
      EXPECT_EQ(lines[6].rfind(std::string(TypeNames[static_cast<std::size_t>(type)]) + " value stored is ", 0), 0u);
    }
  }
}

TEST_F(TrialTest, EveryTypeReadsANonStringStoreWithoutFollowingIt) {
  // Integers, reals and texts read back as every type: nothing is taken for
  // a string handle or freed that the engine did not assign.
  const char* patterns[] = {"%Ld", "%Lf", "%s", "%hs", "%8c", "%n", "%m"};
  for (const char* pattern : patterns) {
    for (int type = 0; type < 18; ++type) {
      // Pattern and type name together identify the failing pair; the engine is not part of the
      // trace.
      SCOPED_TRACE(std::string(pattern) + " as " + TypeNames[static_cast<std::size_t>(type)]);
      for (Engine engine : {Engine::Scanf, Engine::DeFormat}) {
        const auto lines = Lines(1, engine, "-12345678", pattern, type);
        // Not every pairing of engine and pattern has to store something here, so the test asks
        // only for the five lines that come before a result.
        EXPECT_GE(lines.size(), 5u);
        // None of these patterns stores a long string, so whenever a value is shown, the
        // AnsiString reading must be empty rather than follow the stored bytes as if they were a
        // handle.
        if (type == 15 && lines.size() == 7u) {
          EXPECT_EQ(lines[6], "AnsiString value stored is \"\"");
        }
      }
    }
  }
}

TEST_F(TrialTest, FormatLimitEndsTheReportWithTheLinesSoFar) {
  // 5000 characters are more than the limit of 4096 named in the message, so the line that echoes
  // the input cannot be built.
  const std::string input(5000, 'y');
  std::vector<std::string> lines;
  try {
    // This form of RunTrial hands over each line as soon as it is made, so the lines collected
    // before the exception survive it. A returned vector would be lost when the call throws.
    RunTrial(3, Engine::Scanf, input.c_str(), "%s", 17,
             [&lines](const AnsiString& line) { lines.push_back(line.str()); });
    // Reached only if the call returns normally; without it a run that raises nothing would not be
    // reported as such.
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format result longer than 4096 characters");
  }
  // Only the header had been handed over: the second line, the echo of the input, is the one that
  // raised.
  EXPECT_EQ(lines, std::vector<std::string>{"----- Trial #3 ------"});
}

// The live view explains the run a button press makes: its stop is where the
// report's input caret stands, and the values are those the buffer received.
TEST_F(TrialTest, TheExplanationStopsWhereTheReportsInputCaretStands) {
  // Pairs a run with the text its first stored value must have. That value is compared as text, so
  // integers, reals and strings can share one table.
  struct ExplainedTrial {
    Engine engine;
    const char* input;
    const char* pattern;
    const char* firstValue;  // what the first storing directive stored; "" for none
  };
  const ExplainedTrial cases[] = {
      {S, "12 34", "%d %d", "12"},  // the second %d finds no destination: one buffer
      {D, "12 34", "%d %d", "12"},  // DeFormat: no element 1
      {D, "4000000000", "%u", "4000000000"},
      {S, "0.000123", "%lf", "0.000123"},
      {S, "abc def", "%*s%n", "3"},
      {D, "7-x", "%d-%d", "7"},
      {S, "x", "%d", ""},
      {D, "abc def", "%0:ls %0:ls", "abc"},
  };
  for (const ExplainedTrial& c : cases) {
    SCOPED_TRACE(c.pattern);
    const TrialExplanation e = ExplainTrial(c.engine, c.input, c.pattern);
    // Type 4 is passed for each case, even those that store a real or a string: only the input
    // caret line is used here, and the type has no part in it.
    const std::vector<std::string> report = Lines(1, c.engine, c.input, c.pattern, 4);
    // Keeps what follows the parenthesis in the caret line, for instance "3 characters scanned)"
    // for "%*s%n" on "abc def", so the count can be compared without parsing it.
    const std::string scanned = report[2].substr(report[2].find('(') + 1);
    // The inputs are plain ASCII, so a count of bytes and a count of characters come to the same
    // number.
    EXPECT_EQ(std::to_string(e.Steps.stop.input_stop) + " characters scanned)", scanned);
    std::string first;
    // Takes the first step that stored something. In the last case both directives write to
    // element 0 and the buffer ends up with "def", but the step keeps its own value, so "abc" is
    // still there to compare. An empty result stands for no store at all, as for "x" with %d.
    for (const ExplainedStep& step : e.Steps.steps)
      if (step.stored && first.empty()) first = StoredValueText(step.value);
    EXPECT_EQ(first, c.firstValue);
  }
}

TEST_F(TrialTest, TheExplanationOfARefusedTrialRunsNothing) {
  // The same input and pattern are refused in the report table too, so the live view and the
  // button have to agree.
  const TrialExplanation e = ExplainTrial(Engine::DeFormat, "abc 5", "%0:ls %0:d");
  EXPECT_TRUE(e.Refused);
  // The steps are listed even though nothing ran; steps[0] below depends on there being one.
  ASSERT_FALSE(e.Steps.steps.empty());
  // The run counts as stopped at the first step, and that step is marked as not reached rather
  // than as failed.
  EXPECT_EQ(e.Steps.stopped_step, 0u);
  EXPECT_EQ(e.Steps.steps[0].outcome, StepOutcome::NotReached);
}

TEST(TypeTables, EachChoiceNamesTheTypeADirectiveStoresForIt) {
  // The argument is an index into TypeNames: 8 is Double, 1 is Byte and 15 is AnsiString. Byte
  // gives the signed Int8 because its suggested directive is %Hi, the same as for ShortInt; the
  // two differ only in how the stored byte is displayed.
  EXPECT_EQ(StoredTypeOfChoice(8), StoredType::Double);
  EXPECT_EQ(StoredTypeOfChoice(1), StoredType::Int8);
  EXPECT_EQ(StoredTypeOfChoice(15), StoredType::AnsiString);
  // DeFormat stores an Extended for a plain %f, and the precision does not change that. The first
  // directive is the one that stores, hence the index 0 below.
  const TrialExplanation e = ExplainTrial(Engine::DeFormat, "1.5", "%.2f");
  EXPECT_EQ(e.FirstStored, StoredType::Extended);
  EXPECT_EQ(e.FirstStoring, 0);
}

TEST(TypeTables, NameAndSuggestEveryType) {
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(TypeNames[0], "ShortInt");
  EXPECT_STREQ(TypeNames[6], "Int64 (Comp)");
  EXPECT_STREQ(TypeNames[14], "Array of Char (limit 255)");
  EXPECT_STREQ(TypeNames[17], "PChar (limit 255)");
  // In the order of TypeNames. The signed and unsigned types of one size share a directive, as the
  // pairs 0 and 1, 2 and 3, 4 and 5 show. Single is given %hf rather than %f, because a plain %f
  // stores an Extended under DeFormat.
  const char* suggestions[] = {"%Hi", "%Hi", "%hi", "%hi", "%i", "%i",     "%Li", "%hf",    "%lf",
                               "%Hf", "%Lf", "%m",  "%p",  "%c", "%2551c", "%ls", "%255hs", "%255s"};
  // The index is printed on failure, since several entries are equal and the text alone would not
  // tell them apart.
  for (std::size_t i = 0; i < 18; ++i) EXPECT_STREQ(TypeSuggestions[i], suggestions[i]) << i;
}

}  // namespace
}  // namespace brindle::learn
