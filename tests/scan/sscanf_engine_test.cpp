// Tests of the sscanf engine: results, where both cursors stop, and what reaches each destination.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brindle/exceptions.h"
#include "brindle/sscanf.h"
#include "brindle/strings.h"
#include "brindle/types.h"
#include "scan/scanf_text.h"

namespace brindle {
namespace {

constexpr std::int32_t kUntouchedInt = 0x5A5A5A5A;
constexpr char kFill = '#';
constexpr std::size_t kTextSize = 64;

// A row of destinations laid out by a short code, one letter each: i a 32-bit
// integer, t a 64-byte character array, 0 a null pointer. Every destination
// starts filled with a marker so that a store, and its absence, shows.
class Destinations {
 public:
  explicit Destinations(const char* layout) : layout_(layout) {
    for (std::size_t k = 0; k < layout_.size(); ++k) {
      ints_.push_back(kUntouchedInt);
      texts_.emplace_back(kTextSize - 1, kFill);
    }
    for (std::size_t k = 0; k < layout_.size(); ++k) {
      switch (layout_[k]) {
        case 'i': pointers_.push_back(&ints_[k]); break;
        case 't': pointers_.push_back(texts_[k].data()); break;
        default: pointers_.push_back(nullptr); break;
      }
    }
  }

  std::span<void* const> List() const { return pointers_; }

  // One word per destination: "-" for untouched, the number for an integer,
  // the text up to its zero for an array, where a run of markers left after
  // the stored characters (a field stored without terminator) shows as one #.
  std::string Render() const {
    std::string out;
    for (std::size_t k = 0; k < layout_.size(); ++k) {
      if (!out.empty()) out += ' ';
      if (layout_[k] == 'i') {
        out += ints_[k] == kUntouchedInt ? "-" : std::to_string(ints_[k]);
      } else if (layout_[k] == 't') {
        const std::string& text = texts_[k];
        if (text == std::string(kTextSize - 1, kFill)) {
          out += "-";
          continue;
        }
        // A zero still at the end of the array means no terminator was stored.
        const std::size_t length = std::strlen(text.c_str());
        std::string stored = text.substr(0, length);
        if (length == kTextSize - 1) stored = text.substr(0, text.find_last_not_of(kFill) + 1) + kFill;
        out += "'" + stored + "'";
      } else {
        out += "0";
      }
    }
    return out;
  }

 private:
  std::string layout_;
  std::vector<std::int32_t> ints_;
  std::vector<std::string> texts_;
  std::vector<void*> pointers_;
};

struct ScanCase {
  const char* input;
  const char* pattern;
  const char* layout;
  std::int32_t count;          // what sscanfCore returns
  std::ptrdiff_t inputStop;    // where sscanfCore leaves the input cursor
  std::ptrdiff_t patternStop;  // where it leaves the pattern cursor
  std::int32_t result;         // what sscanf returns
  const char* stored;          // the destinations afterwards, as Destinations::Render writes them
};

const ScanCase kScanCases[] = {
    // The pattern is used up.
    {"12 abc", "%d %s", "it", 2, 6, 5, 2, "12 'abc'"},
    {"12  ", "%d ", "i", 1, 4, 3, 1, "12"},
    {"12  x", "%d ", "i", 1, 4, 3, 1, "12"},
    {" 42", "%d", "i", 1, 3, 2, 1, "42"},
    {"abc", "abc", "", 0, 3, 3, -1, ""},
    {"a  b", "a b", "", 0, 4, 3, -1, ""},
    {"ab", "a  b  ", "", 0, 2, 6, -1, ""},
    {"100%", "100%%", "", 0, 4, 5, -1, ""},
    {"5%6", "%d%%%d", "ii", 2, 3, 6, 2, "5 6"},
    {"", "", "", 0, 0, 0, -1, ""},
    {"x", "", "", 0, 0, 0, 0, ""},
    // A literal character differs; case matters, and the end of the input differs from everything.
    {"abc", "abd", "", 0, 2, 2, 0, ""},
    {"A", "a", "", 0, 0, 0, 0, ""},
    {"ab", "abc", "", 0, 2, 2, -1, ""},
    {"7 x", "%d y%d", "ii", 1, 2, 3, 1, "7 -"},
    // Two percent signs meet no percent sign.
    {"100x", "100%%", "", 0, 3, 4, 0, ""},
    {"100", "100%%", "", 0, 3, 4, -1, ""},
    // An invalid directive: the pattern cursor stays where the parser left it; no white space is skipped.
    {" 5", "%q", "i", 0, 0, 0, 0, "-"},
    {"x 5", "x%hhd", "i", 0, 1, 2, 0, "-"},
    {" 5", "%0d", "i", 0, 0, 2, 0, "-"},
    {" 5", "%", "i", 0, 0, 1, 0, "-"},
    {" 5", "%5", "i", 0, 0, 2, 0, "-"},
    {" a", "%hc", "t", 0, 0, 2, 0, "-"},
    {" a", "%Ls", "t", 0, 0, 2, 0, "-"},
    {"abc", "%[abc", "t", 0, 0, 5, 0, "-"},
    {"", "%[abc", "t", 0, 0, 5, -1, "-"},
    {"", "%q", "", 0, 0, 0, -1, ""},
    // No destination left, or a null one: the pattern cursor after the directive, no members parsed.
    {"1 2", "%d%d", "i", 1, 1, 4, 1, "1"},
    {"1 2", "%d%d", "i0", 1, 1, 4, 1, "1 0"},
    {"1 2 3", "%d%d%d", "i0i", 1, 1, 4, 1, "1 0 -"},
    {"1 2", "%d %d", "i", 1, 2, 5, 1, "1"},
    {"ab", "%[ab]", "", 0, 0, 2, 0, ""},
    {" ab", "%s", "0", 0, 0, 2, 0, "0"},
    {"", "%d", "", 0, 0, 2, -1, ""},
    // The input ends at a directive: after white space is skipped where the directive skips it.
    {"", "%d", "i", 0, 0, 2, -1, "-"},
    {"   ", "%d", "i", 0, 3, 2, -1, "-"},
    {"12 ", "%d %d", "ii", 1, 3, 5, 1, "12 -"},
    {"", "%[a-z]x", "t", 0, 0, 6, -1, "-"},
    {"", "%c", "t", 0, 0, 2, -1, "-"},
    {"", "%n", "i", 0, 0, 2, -1, "-"},
    {"12", "%d%n", "ii", 1, 2, 4, 1, "12 -"},
    {"ab", "%s%[a]", "tt", 1, 2, 6, 1, "'ab' -"},
    {"5", "%*d", "", 0, 1, 3, -1, ""},
    {"5", "%*d%*q", "", 0, 1, 4, -1, ""},
    // A number fails to convert: the input cursor stays where the number scan left it.
    {" x", "%d", "i", 0, 1, 2, 0, "-"},
    {"-x", "%d", "i", 0, 1, 2, 0, "-"},
    {"-", "%d", "i", 0, 1, 2, -1, "-"},
    {"1 .", "%d%f", "ii", 1, 3, 4, 1, "1 -"},
    {"3 -", "%d %d %d", "iii", 1, 3, 5, 1, "3 - -"},
    // Characters: no white space skipped, no terminator, a width of at most what is left.
    {" abc", "%c", "t", 1, 1, 2, 1, "' #'"},
    {"ab", "%3c", "t", 1, 2, 3, 1, "'ab#'"},
    {"abcd", "%2c%c", "tt", 2, 3, 5, 2, "'ab#' 'c#'"},
    // Strings stop at a code of 32 or below and take the high codes.
    {"abcdefgh", "%5s", "t", 1, 5, 3, 1, "'abcde'"},
    {"ab cd", "%s", "t", 1, 2, 2, 1, "'ab'"},
    {"ab\x01"
     "cd",
     "%s", "t", 1, 2, 2, 1, "'ab'"},
    {"\xe9t\xe9 x", "%s%s", "tt", 2, 5, 4, 2, "'\xe9t\xe9' 'x'"},
    {"\tab", "%s", "t", 1, 3, 2, 1, "'ab'"},
    // Scan sets: no white space skipped, an empty run stores empty text and counts.
    {"123", "%[a-z]", "t", 1, 0, 6, 1, "''"},
    {" ab", "%[ab]", "t", 1, 0, 5, 1, "''"},
    {"abcde", "%3[a-z]%s", "tt", 2, 5, 9, 2, "'abc' 'de'"},
    {"ab]c", "%[]ab]", "t", 1, 3, 6, 1, "'ab]'"},
    {"ab", "%[^x]", "t", 1, 2, 5, 1, "'ab'"},
    {"a-b", "%[^-]%c", "tt", 2, 2, 7, 2, "'a' '-#'"},
    // Counts measure from the start of the input and are not counted.
    {"ab", "a%n", "i", 0, 1, 3, 0, "1"},
    {"  ab  x", " ab%n", "i", 0, 4, 5, 0, "4"},
    {"12 34", "%d%n %d%n", "iiii", 2, 5, 9, 2, "12 2 34 -"},
    {"abc 12 x", "%*s%*d%*c%n", "i", 0, 7, 11, 0, "7"},
    {"ab", "a%*n%n", "i", 0, 1, 6, 0, "1"},
    // Suppression takes no destination.
    {"1 2", "%*d %d", "i", 1, 3, 6, 1, "2"},
    {"aab12", "%*[ab]%d", "i", 1, 5, 8, 1, "12"},
    {"x y z", "%*c %*s %s", "t", 1, 5, 10, 1, "'z'"},
    {"1.5 2", "%*f %d", "i", 1, 5, 6, 1, "2"},
    // Widths bound every field.
    {"12345", "%2d%d", "ii", 2, 5, 5, 2, "12 345"},
    {"12345", "%*3d%d", "i", 1, 5, 6, 1, "45"},
    // A sign or prefix that uses up the width leaves no room for digits: the
    // field fails. A prefix that would reach past the width is no prefix. No
    // character beyond the width is read.
    {"-5", "%1d", "i", 0, 1, 3, 0, "-"},
    {"0x1f", "%2i", "i", 0, 2, 3, 0, "-"},
    {"0x1f", "%1i", "i", 1, 1, 3, 1, "0"},  // the x lies past the field: no prefix
    {"-0x1f", "%2x", "i", 1, 2, 3, 1, "0"},
    {"0x1f", "%3i", "i", 1, 3, 3, 1, "1"},
    {"-0x1f", "%4i", "i", 1, 4, 3, 1, "-1"},
    {"$ff", "%2i", "i", 1, 2, 3, 1, "15"},
    {"-5", "%1f", "i", 0, 1, 3, 0, "-"},
    // Integer letters and their radixes.
    {"0x1f 017 $10 9", "%i %i %i %i", "iiii", 4, 14, 11, 4, "31 15 16 9"},
    {"ff 17 -1 1A", "%x %o %u %p", "iiii", 4, 11, 11, 4, "255 15 -1 26"},
    {"+7", "%d", "i", 1, 2, 2, 1, "7"},
    // Currency directives end the scan after the white space before the field.
    {" 12.5", "%m", "i", 0, 1, 2, 0, "-"},
    {" 12.5", "%*M", "", 0, 1, 3, 0, ""},
    {" 12.5", "%m", "", 0, 0, 2, 0, ""},
    {" 12.5", "%lm", "i", 0, 0, 2, 0, "-"},
    {"   ", "%m", "i", 0, 3, 2, -1, "-"},
    {"3 4", "%d %M %d", "ii", 1, 2, 5, 1, "3 -"},
};

TEST(SscanfCore, EndsEachScanWithTheCountAndBothCursorsWhereItStopped) {
  for (const auto& c : kScanCases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\" pattern \"" << c.pattern << "\"");
    Destinations destinations(c.layout);
    const char* input = c.input;
    const char* pattern = c.pattern;
    EXPECT_EQ(sscanfCore(input, pattern, destinations.List()), c.count);
    EXPECT_EQ(input - c.input, c.inputStop);
    EXPECT_EQ(pattern - c.pattern, c.patternStop);
    EXPECT_EQ(destinations.Render(), c.stored);
  }
}

TEST(Sscanf, ReturnsMinusOneOnlyWhenNothingWasStoredAndTheInputIsUsedUp) {
  for (const auto& c : kScanCases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\" pattern \"" << c.pattern << "\"");
    Destinations destinations(c.layout);
    const char* input = c.input;
    const char* pattern = c.pattern;
    EXPECT_EQ(sscanf(input, pattern, destinations.List()), c.result);
    EXPECT_EQ(input, c.input);
    EXPECT_EQ(pattern, c.pattern);
    EXPECT_EQ(destinations.Render(), c.stored);
  }
}

TEST(Sscanf, TakesDestinationsAsAListOfPointers) {
  std::int32_t a = 0;
  char word[8] = {};
  std::int32_t consumed = 0;
  EXPECT_EQ(sscanf("  -17 go", "%d %7s%n", {&a, word, &consumed}), 2);
  EXPECT_EQ(a, -17);
  EXPECT_STREQ(word, "go");
  EXPECT_EQ(consumed, 0);  // the input had ended at %n
  EXPECT_EQ(sscanf("", "%d", {}), -1);
  EXPECT_EQ(sscanf("5", "%d", {}), 0);
}

TEST(Sscanf, TreatsANullInputOrPatternAsEmptyText) {
  std::int32_t a = kUntouchedInt;
  EXPECT_EQ(sscanf(nullptr, "%d", {&a}), -1);
  EXPECT_EQ(sscanf("5", nullptr, {&a}), 0);
  EXPECT_EQ(a, kUntouchedInt);
  const char* input = nullptr;
  const char* pattern = "%d";
  EXPECT_EQ(sscanfCore(input, pattern, {}), 0);
  EXPECT_EQ(input, nullptr);
}

// Integer and count stores write exactly the bytes their modifier selects.
struct SizedCase {
  const char* input;
  const char* pattern;
  std::size_t bytes;
  std::uint64_t value;  // the low `bytes` bytes written
};

const SizedCase kSizedCases[] = {
    {"300", "%Hd", 1, 44},
    {"-1", "%Hd", 1, 0xFF},
    {"-1", "%l8d", 1, 0xFF},
    {"70000", "%hd", 2, 70000 & 0xFFFF},
    {"-2", "%l16d", 2, 0xFFFE},
    {"-1", "%u", 4, 0xFFFFFFFF},
    {"-1", "%ld", 4, 0xFFFFFFFF},
    {"4294967297", "%l32d", 4, 1},
    {"-1", "%lld", 8, 0xFFFFFFFFFFFFFFFF},
    {"123456789012", "%Ld", 8, 123456789012},
    {"123456789012", "%l64i", 8, 123456789012},
    {"ffffffffff", "%Lx", 8, 0xFFFFFFFFFF},
    {"abcd", "abc%Hn", 1, 3},
    {"abcd", "abc%hn", 2, 3},
    {"abcd", "abc%n", 4, 3},
    {"abcd", "abc%ln", 4, 3},
    {"abcd", "abc%Ln", 8, 3},
    {"abcd", "abc%l64n", 8, 3},
};

TEST(SscanfCore, StoresIntegersAndCountsAtTheSizeTheirModifierSelects) {
  for (const auto& c : kSizedCases) {
    SCOPED_TRACE(c.pattern);
    unsigned char buffer[16];
    std::memset(buffer, 0xA5, sizeof buffer);
    void* list[] = {buffer};
    const char* input = c.input;
    const char* pattern = c.pattern;
    sscanfCore(input, pattern, list);
    std::uint64_t written = 0;
    std::memcpy(&written, buffer, c.bytes);
    EXPECT_EQ(written, c.value);
    for (std::size_t k = c.bytes; k < sizeof buffer; ++k) EXPECT_EQ(buffer[k], 0xA5) << "byte " << k;
  }
}

TEST(SscanfCore, CountsAboveTheLowBitsKeepOnlyWhatTheDestinationHolds) {
  std::string input(300, 'x');
  std::string pattern = std::string(300, 'x') + "%Hn";
  std::uint8_t low = 0;
  void* list[] = {&low};
  const char* in = input.c_str();
  const char* pat = pattern.c_str();
  // The input has ended at %n, so the count is not stored.
  sscanfCore(in, pat, list);
  EXPECT_EQ(low, 0);
  input += 'y';
  in = input.c_str();
  pat = pattern.c_str();
  sscanfCore(in, pat, list);
  EXPECT_EQ(low, 300 & 0xFF);
}

TEST(SscanfCore, StoresRealsAsSingleDoubleAndExtendedByModifier) {
  unsigned char buffer[16];
  const char* input = nullptr;
  const char* pattern = nullptr;
  void* list[] = {buffer};

  std::memset(buffer, 0xA5, sizeof buffer);
  input = "1.5";
  pattern = "%f";
  EXPECT_EQ(sscanfCore(input, pattern, list), 1);
  float single = 0;
  std::memcpy(&single, buffer, 4);
  EXPECT_EQ(single, 1.5f);
  EXPECT_EQ(buffer[4], 0xA5);

  std::memset(buffer, 0xA5, sizeof buffer);
  input = "-2.25e2";
  pattern = "%lf";
  EXPECT_EQ(sscanfCore(input, pattern, list), 1);
  double dbl = 0;
  std::memcpy(&dbl, buffer, 8);
  EXPECT_EQ(dbl, -225.0);
  EXPECT_EQ(buffer[8], 0xA5);

  std::memset(buffer, 0xA5, sizeof buffer);
  input = "0.1";
  pattern = "%Lg";
  EXPECT_EQ(sscanfCore(input, pattern, list), 1);
  Extended ext = 0;
  std::memcpy(&ext, buffer, 10);
  EXPECT_EQ(ext, 1.0L / 10.0L);
  EXPECT_EQ(buffer[10], 0xA5);

  std::memset(buffer, 0xA5, sizeof buffer);
  input = "1";
  pattern = "%Hf";
  EXPECT_EQ(sscanfCore(input, pattern, list), 1);
  const unsigned char realOne[6] = {129, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer, realOne, 6), 0);
  EXPECT_EQ(buffer[6], 0xA5);
}

TEST(SscanfCore, ReadsRealsWithTheFullStopAndWithoutGrouping) {
  double value = 0;
  void* list[] = {&value};
  const char* input = "1,5";
  const char* pattern = "%lf";
  EXPECT_EQ(sscanfCore(input, pattern, list), 1);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(*input, ',');

  input = "12.5e1x";
  pattern = "%3lf";
  EXPECT_EQ(sscanfCore(input, pattern, list), 1);
  EXPECT_EQ(value, 12.0);
  EXPECT_EQ(*input, '5');
}

TEST(SscanfCore, ExceptionLeavesTheInputCursorAsItWasAndThePatternCursorOnTheLimit) {
  std::int32_t before = 0;
  float single = 0;
  std::int32_t after = kUntouchedInt;
  void* list[] = {&before, &single, &after};
  const char* const text = "7 1e39 8";
  const char* const format = "%d %f %d";
  const char* input = text;
  const char* pattern = format;
  try {
    sscanfCore(input, pattern, list);
    ADD_FAILURE() << "no exception";
  } catch (const EOverflow& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  EXPECT_EQ(input, text);
  EXPECT_EQ(pattern, format + std::strlen(format));
  EXPECT_EQ(before, 7);
  EXPECT_EQ(after, kUntouchedInt);
}

TEST(SscanfCore, StoresShortStringsAndAnsiStringsByModifier) {
  ShortString shortText{};
  AnsiString longText("prior");
  const AnsiString shared = longText;
  ShortString setShort{};
  AnsiString setLong;
  void* list[] = {&shortText, &longText, &setShort, &setLong};
  const char* input = "alpha beta gamma delta";
  const char* pattern = "%hs %ls %h[a-z] %l[a-z]";
  EXPECT_EQ(sscanfCore(input, pattern, list), 4);
  EXPECT_EQ(shortText.view(), "alpha");
  EXPECT_EQ(longText, "beta");
  EXPECT_EQ(shared, "prior");  // the previous value was released, not overwritten
  EXPECT_EQ(setShort.view(), "gamma");
  EXPECT_EQ(setLong, "delta");
}

TEST(SscanfCore, AnEmptyScanSetRunReleasesTheLongStringAndEmptiesTheShortOne) {
  ShortString shortText{};
  AssignShortString(shortText, "old");
  AnsiString longText("old");
  void* list[] = {&shortText, &longText};
  const char* input = "123";
  const char* pattern = "%h[a-z]%l[a-z]";
  EXPECT_EQ(sscanfCore(input, pattern, list), 2);
  EXPECT_EQ(shortText.Length, 0);
  EXPECT_TRUE(longText.empty());
}

// A ShortString between guard bytes, to see that nothing is written past it.
struct GuardedShortString {
  unsigned char before[16];
  ShortString text;
  unsigned char after[16];
};

TEST(SscanfCore, CutsShortStringFieldsAt255CharactersAndConsumesTheWholeField) {
  const std::string field(300, 'q');
  struct Case {
    std::string pattern;
    std::ptrdiff_t inputStop;
  };
  const Case cases[] = {{"%hs", 300}, {"%h[q]", 300}, {"%280hs", 280}, {"%l16s", 300}, {"%255hs", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    GuardedShortString guarded;
    std::memset(&guarded, 0xA5, sizeof guarded);
    void* list[] = {&guarded.text};
    const std::string text = field + " rest";
    const char* input = text.c_str();
    const char* pattern = c.pattern.c_str();
    EXPECT_EQ(sscanfCore(input, pattern, list), 1);
    EXPECT_EQ(input - text.c_str(), c.inputStop);
    EXPECT_EQ(guarded.text.Length, 255);
    EXPECT_EQ(guarded.text.view(), std::string(255, 'q'));
    for (unsigned char b : guarded.before) EXPECT_EQ(b, 0xA5);
    for (unsigned char b : guarded.after) EXPECT_EQ(b, 0xA5);
  }
}

TEST(StoreScannedText, WritesEachOfTheThreeStringForms) {
  char array[8];
  std::memset(array, kFill, sizeof array);
  StoreScannedText(0, array, "abcdef", 3);
  EXPECT_EQ(std::string(array, 5), std::string("abc\0#", 5));

  std::memset(array, kFill, sizeof array);
  StoreScannedText('L', array, "xyz", 0);  // any other modifier writes a zero-terminated text
  EXPECT_EQ(array[0], '\0');
  EXPECT_EQ(array[1], kFill);

  ShortString shortText{};
  StoreScannedText('h', &shortText, "hello", 4);
  EXPECT_EQ(shortText.view(), "hell");

  AnsiString longText("before");
  StoreScannedText('l', &longText, "after", 5);
  EXPECT_EQ(longText, "after");
  StoreScannedText('l', &longText, "", 0);
  EXPECT_TRUE(longText.empty());
}

TEST(StoreScannedText, TreatsANegativeLengthAsEmpty) {
  char array[4] = {kFill, kFill, kFill, kFill};
  StoreScannedText(0, array, "abc", -5);
  EXPECT_EQ(array[0], '\0');
  EXPECT_EQ(array[1], kFill);
}

struct LiteralCase {
  const char* input;
  const char* pattern;
  bool expected;
  std::ptrdiff_t inputStop;
  std::ptrdiff_t patternStop;
};

const LiteralCase kLiteralCases[] = {
    {"abc", "abc", false, 3, 3},  {"ab", "ab%d", true, 2, 3},  {"x", "%d", true, 0, 1},    {"  x", " \t%d", true, 2, 3},
    {"x", "  ", false, 0, 2},     {"  ", "", false, 0, 0},     {"%5", "%%%d", true, 1, 3}, {"5", "%%%d", false, 0, 1},
    {"", "%%", false, 0, 1},      {"abX", "abc", false, 2, 2}, {"", "a", false, 0, 0},     {"%", "%", true, 0, 1},
    {"a b", "a\nb", false, 3, 3},
};

TEST(MatchScanfLiteral, MatchesTextAndWhiteSpaceUpToADirective) {
  for (const auto& c : kLiteralCases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\" pattern \"" << c.pattern << "\"");
    const char* input = c.input;
    const char* pattern = c.pattern;
    EXPECT_EQ(MatchScanfLiteral(input, pattern), c.expected);
    EXPECT_EQ(input - c.input, c.inputStop);
    EXPECT_EQ(pattern - c.pattern, c.patternStop);
  }
}

}  // namespace
}  // namespace brindle
