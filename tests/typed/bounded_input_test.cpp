// Tests that scan and deformat read a view only within its bounds: inputs end at a page that cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "brindle/scan.h"
#include "format_settings_scope.h"
#include "guarded_page.h"

namespace brindle {
namespace {

// Every kind of destination the rows store into, rendered for comparison.
struct Values {
  // The starting values are unlikely results, so a destination that one run stores into and the
  // other leaves alone renders differently.
  std::int32_t integer = 0x5A5A5A5A;
  std::int32_t count = 0x5A5A5A5A;
  double real = 0.25;
  Extended extended = 0.5;
  Currency amount = 77;
  std::string text = "-";
  char array[16] = "###############";
  char chars[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  char one = '#';

  // Turns the result and every destination into one string, so that a single comparison covers
  // counts, cursors and stored values.
  std::string Render(const ScanResult& r) const {
    char numbers[160];
    // The hexadecimal %a and %La show the real values exactly, where a rounded decimal could hide
    // a difference in the last bits.
    std::snprintf(numbers, sizeof numbers, "count %d in %zu pattern %zu stored %d | %d %d %a %La %lld ", r.count,
                  r.input_stop, r.pattern_stop, r.stored, integer, count, real, extended,
                  static_cast<long long>(amount));
    // The arrays go in at full size, not up to their terminator, so bytes written behind the text
    // show as well.
    return numbers + text + "|" + std::string(array, sizeof array) + "|" + std::string(chars, sizeof chars) + one;
  }
};

// The pattern is kept here only to name the row in a failure trace; run has the same pattern built
// into its call.
struct Row {
  const char* pattern;
  // Runs the row on input: bounded through the view, or (false) on a
  // zero-terminated copy, the engine's other form.
  std::function<ScanResult(std::string_view, bool, Values&)> run;
};

// The pattern is pasted into the call as a literal, since scan checks a literal against its
// arguments at compile time. The remaining macro arguments name fields of v, the lambda's own
// parameter.
#define BRINDLE_SCAN_ROW(pattern, ...)                                                               \
  Row {                                                                                              \
    pattern, [](std::string_view in, bool bounded, Values& v) {                                      \
      return bounded ? scan(in, pattern, __VA_ARGS__) : scan(std::string(in), pattern, __VA_ARGS__); \
    }                                                                                                \
  }

// Unlike the scan rows, both forms pass a view. The unbounded one looks at a std::string, where
// the byte after the view is a readable zero.
#define BRINDLE_DEFORMAT_ROW(pattern, ...)                                          \
  Row {                                                                             \
    pattern, [](std::string_view in, bool bounded, Values& v) {                     \
      const std::string copy(in);                                                   \
      return deformat(bounded ? in : std::string_view(copy), pattern, __VA_ARGS__); \
    }                                                                               \
  }

// An array without a width in its pattern gets one that fits: %s into the char[16] stores at most
// 15 characters and a terminator, so the 26 letters are cut. %5c stores no terminator and leaves
// the last three bytes of chars as they were.
const Row kScanRows[] = {
    BRINDLE_SCAN_ROW("%d", v.integer),
    BRINDLE_SCAN_ROW("%x", v.integer),
    BRINDLE_SCAN_ROW("%i", v.integer),
    BRINDLE_SCAN_ROW("%3d", v.integer),
    BRINDLE_SCAN_ROW("%lf", v.real),
    BRINDLE_SCAN_ROW("%Lf", v.extended),
    BRINDLE_SCAN_ROW("%s", v.text),
    BRINDLE_SCAN_ROW("%s", v.array),
    BRINDLE_SCAN_ROW("%[0-9a-z]", v.array),
    BRINDLE_SCAN_ROW("%[^x]", v.text),
    BRINDLE_SCAN_ROW("%5c", v.chars),
    BRINDLE_SCAN_ROW("%c", v.one),
    BRINDLE_SCAN_ROW("%d%n", v.integer, v.count),
    BRINDLE_SCAN_ROW("%*s%n", v.count),
    BRINDLE_SCAN_ROW("abc%n", v.count),
    BRINDLE_SCAN_ROW("%d%%", v.integer),
    BRINDLE_SCAN_ROW(" %d ", v.integer),
    BRINDLE_SCAN_ROW("%s %lf", v.array, v.real),
};

// In the last row the 2 is the width that the asterisk reads, so "12345" stores 12.
const Row kDeFormatRows[] = {
    BRINDLE_DEFORMAT_ROW("%d", v.integer),      BRINDLE_DEFORMAT_ROW("%x", v.integer),
    BRINDLE_DEFORMAT_ROW("%i", v.integer),      BRINDLE_DEFORMAT_ROW("%f", v.extended),
    BRINDLE_DEFORMAT_ROW("%ln", v.real),        BRINDLE_DEFORMAT_ROW("%m", v.amount),
    BRINDLE_DEFORMAT_ROW("%M", v.amount),       BRINDLE_DEFORMAT_ROW("%s", v.text),
    BRINDLE_DEFORMAT_ROW("%[0-9a-z]", v.array), BRINDLE_DEFORMAT_ROW("%3c", v.chars),
    BRINDLE_DEFORMAT_ROW("%c", v.one),          BRINDLE_DEFORMAT_ROW("abc%d", v.integer),
    BRINDLE_DEFORMAT_ROW("%d%%", v.integer),    BRINDLE_DEFORMAT_ROW("%*d", 2, v.integer),
};

#undef BRINDLE_SCAN_ROW
#undef BRINDLE_DEFORMAT_ROW

// Inputs whose last character is where a scanner would look on: a sign, a
// radix prefix, an exponent, a letter of INF, a field reaching the end, and
// fields longer than the real reader's fast path.
std::vector<std::string> Inputs() {
  std::vector<std::string> inputs = {"",        "1",    "12345",       "-",
                                     "+",       "0",    "0x",          "0x1",
                                     "$",       "1.5e", "1.5e+",       "1.",
                                     ".",       "INF",  "IN",          "NAN",
                                     "abc",     "ab c", "   ",         "%",
                                     "12%",     "7 ",   "1,234.5",     "$1.50",
                                     "($1.50)", "-$2",  "a b c d e f", "abcdefghijklmnopqrstuvwxyz"};
  // The long runs of nines also overflow a Currency, which takes the %m and %M rows through the
  // exception path of Outcome.
  inputs.push_back(std::string(64, '9'));
  inputs.push_back(std::string(70, '9'));
  inputs.push_back("1." + std::string(70, '5'));
  inputs.push_back(std::string(70, '5') + "e");
  inputs.push_back(std::string(100, 'w'));
  return inputs;
}

// What a row does, an exception included (a currency field too large for 64 bits).
std::string Outcome(const Row& row, std::string_view input, bool bounded) {
  // Declared outside the try block so that the handler can still render what was stored before the
  // exception.
  Values values;
  try {
    const ScanResult r = row.run(input, bounded, values);
    return values.Render(r);
  } catch (const Exception& e) {
    // No result was returned, so an empty one stands in; both runs must then agree on the
    // exception's class, its message and the destinations.
    return std::string(e.ClassName()) + ": " + e.what() + " after " + values.Render(ScanResult{});
  }
}

// Runs each row on each input twice, once against the guarded page and once on an ordinary copy,
// and expects equal outcomes. A read past the view faults and ends the process instead of failing
// an expectation. The function returns void because ASSERT_TRUE leaves it with a plain return.
void CheckRows(const Row* rows, std::size_t count) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  for (std::size_t k = 0; k < count; ++k) {
    for (const std::string& input : Inputs()) {
      // Names the pattern and input of a mismatch, which the rendered strings alone do not tell.
      SCOPED_TRACE(std::string(rows[k].pattern) + " on '" + input + "'");
      EXPECT_EQ(Outcome(rows[k], page.Place(input), true), Outcome(rows[k], input, false));
    }
  }
}

TEST(BoundedInput, ScanReadsNothingPastTheEndOfAViewAndGivesTheZeroTerminatedResults) {
  CheckRows(kScanRows, std::size(kScanRows));
}

TEST(BoundedInput, DeformatReadsNothingPastTheEndOfAView) {
  // The real and currency rows read the global separators and currency string, so "1,234.5" and
  // "$1.50" need known settings whatever ran before.
  FormatSettingsScope scope(FormatSettingsScope::FromDefaults);
  CheckRows(kDeFormatRows, std::size(kDeFormatRows));
}

}  // namespace
}  // namespace brindle
