// Tests of Format: every directive, the currency layouts, rounding of reals and the two errors.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "brindle/exceptions.h"
#include "brindle/format.h"
#include "brindle/format_settings.h"
#include "format_settings_scope.h"
#include "threads/sample_settings.h"

namespace brindle {
namespace {

// Every test starts from the default settings and leaves them as it found them.
class FormatTest : public ::testing::Test {
 private:
  // GoogleTest builds one fixture object per test, so this is constructed before the body and
  // destroyed after it, also when an ASSERT returns early. Tests can assign to the global
  // FormatSettings without cleaning up.
  FormatSettingsScope settings_{FormatSettingsScope::FromDefaults};
};

struct Case {
  const char* pattern;
  std::vector<TVarRec> args;
  // Null in tables whose test works out the outcome itself; such a table must not go to
  // ExpectFormats, which would compare a string_view with a null pointer.
  const char* expected;
};

void ExpectFormats(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(std::string_view(Format(c.pattern, c.args)), c.expected) << "pattern " << c.pattern;
  }
}

// Holds 32 bits, so %u and %x of I(-1) give 4294967295 and FFFFFFFF; wider values go through
// Int64Of.
TVarRec I(std::int32_t value) { return TVarRec::FromInteger(value); }

// Values that arguments point at live as long as the test run.
template <typename T>
T* Keep(T value) {
  // A deque leaves its elements in place when it grows at the end, so pointers handed out earlier
  // stay valid; a vector would move them.
  static std::deque<T> kept;
  return &kept.emplace_back(value);
}
std::int64_t* Int64Of(std::int64_t value) { return Keep<std::int64_t>(value); }
Extended* ExtendedOf(Extended value) { return Keep<Extended>(value); }
Currency* CurrencyOf(Currency value) { return Keep<Currency>(value); }

// Width pads with blanks, precision with zeros after the sign: %6.4d of -42 first becomes -0042,
// then gets one blank. A minus in front of the width aligns left, but a negative width read
// through a star does not: %*d with -5 writes plain 42.
TEST_F(FormatTest, IntegerDirectivesHonourWidthPrecisionAlignmentStarsAndIndexes) {
  // An index moves the reading position as well as choosing an argument: in "%1:d %d" the second
  // directive goes on with argument 2, counted from 0, and writes 3. Stars read from the same
  // sequence before the value: "%0:*d" with 4 and 9 takes width 4, then writes 9. In "%*:d" the
  // star supplies the index, so 2, 10, 20 gives 20.
  ExpectFormats({
      {"%d", {I(42)}, "42"},
      {"%d", {I(-42)}, "-42"},
      {"%D", {I(7)}, "7"},
      {"%5d|", {I(42)}, "   42|"},
      {"%-5d|", {I(42)}, "42   |"},
      {"%.4d", {I(-42)}, "-0042"},
      {"%6.4d|", {I(-42)}, " -0042|"},
      {"%-7.3d|", {I(5)}, "005    |"},
      {"%.0d", {I(0)}, "0"},
      {"%*d|", {I(5), I(42)}, "   42|"},
      {"%-*d|", {I(5), I(42)}, "42   |"},
      {"%*d|", {I(-5), I(42)}, "42|"},
      {"%.*d", {I(3), I(7)}, "007"},
      {"%*.*d|", {I(6), I(3), I(-7)}, "  -007|"},
      {"%d", {I(std::numeric_limits<std::int32_t>::min())}, "-2147483648"},
      {"%d", {TVarRec::FromInt64(Int64Of(std::numeric_limits<std::int64_t>::min()))}, "-9223372036854775808"},
      {"%d", {TVarRec::FromInt64(Int64Of(123456789012345))}, "123456789012345"},
      {"%u", {I(-1)}, "4294967295"},
      {"%4u|", {I(12)}, "  12|"},
      {"%.3u", {I(12)}, "012"},
      {"%u", {TVarRec::FromInt64(Int64Of(-1))}, "18446744073709551615"},
      {"%x", {I(-1)}, "FFFFFFFF"},
      {"%x", {I(255)}, "FF"},
      {"%X", {I(171)}, "AB"},
      {"%.4x", {I(255)}, "00FF"},
      {"%8x|", {I(0xBEEF)}, "    BEEF|"},
      {"%-8x|", {I(0xBEEF)}, "BEEF    |"},
      {"%x", {TVarRec::FromInt64(Int64Of(-1))}, "FFFFFFFFFFFFFFFF"},
      {"%x", {TVarRec::FromInt64(Int64Of(0x123456789A))}, "123456789A"},
      {"%d ($%x)", {I(300), I(300)}, "300 ($12C)"},
      {"%d ($%x)", {I(-1), I(-1)}, "-1 ($FFFFFFFF)"},
      {"%1:d %0:d", {I(1), I(2)}, "2 1"},
      {"%1:d %d", {I(1), I(2), I(3)}, "2 3"},
      {"%0:d %0:x", {I(255)}, "255 FF"},
      {"%1:5d|", {I(1), I(2)}, "    2|"},
      {"%1:-5d|", {I(1), I(2)}, "2    |"},
      {"%*:d", {I(2), I(10), I(20)}, "20"},
      {"%0:*d|", {I(4), I(9)}, "   9|"},
  });
}

// Precision is applied before width, so %6.2s of gold is cut to go and then padded with four
// blanks. A null PChar writes an empty text, while a null ShortString pointer is refused in the
// convert error test below.
TEST_F(FormatTest, TextDirectivesTakeEveryStringKindAndCutAtThePrecision) {
  static AnsiString gold("gold");
  // The length is given because a scan for the end of the literal would stop at the inner zero.
  static AnsiString withZero("a\0b", 3);
  static AnsiString directives("%d%s%%");
  static char pchar[] = "abc";
  static ShortString shortText;
  AssignShortString(shortText, "short");
  ExpectFormats({
      {"%s", {TVarRec::FromAnsiString(gold)}, "gold"},
      {"%S", {TVarRec::FromAnsiString(gold)}, "gold"},
      {"%6s|", {TVarRec::FromAnsiString(gold)}, "  gold|"},
      {"%-6s|", {TVarRec::FromAnsiString(gold)}, "gold  |"},
      {"%.2s", {TVarRec::FromAnsiString(gold)}, "go"},
      {"%6.2s|", {TVarRec::FromAnsiString(gold)}, "    go|"},
      {"%.*s", {I(3), TVarRec::FromAnsiString(gold)}, "gol"},
      {"%-*s|", {I(5), TVarRec::FromAnsiString(gold)}, "gold |"},
      {"%.9s", {TVarRec::FromAnsiString(gold)}, "gold"},
      {"%s", {TVarRec::FromAnsiString(AnsiString())}, ""},
      {"%s", {TVarRec::FromPChar(pchar)}, "abc"},
      {"%.1s", {TVarRec::FromPChar(pchar)}, "a"},
      {"%s|", {TVarRec::FromPChar(nullptr)}, "|"},
      {"%s", {TVarRec::FromShortString(&shortText)}, "short"},
      {"%7.4s|", {TVarRec::FromShortString(&shortText)}, "   shor|"},
      {"%s", {TVarRec::FromChar('z')}, "z"},
      {"%3s|", {TVarRec::FromChar('z')}, "  z|"},
      {"%.0s|", {TVarRec::FromChar('z')}, "|"},
      {"\"%s\"", {TVarRec::FromAnsiString(gold)}, "\"gold\""},
      {"%1:s-%0:s", {TVarRec::FromPChar(pchar), TVarRec::FromAnsiString(gold)}, "gold-abc"},
      {"100%% %s", {TVarRec::FromAnsiString(gold)}, "100% gold"},
      {"no directives", {}, "no directives"},
  });
  // Text with a zero inside is written whole, and an argument's directives are never read.
  EXPECT_EQ(Format("[%s]", {TVarRec::FromAnsiString(withZero)}), std::string_view("[a\0b]", 5));
  EXPECT_EQ(Format("%s", {TVarRec::FromAnsiString(directives)}), "%d%s%%");
}

TEST_F(FormatTest, PointerDirectiveWritesTwoUpperCaseHexDigitsPerPointerByte) {
  void* address = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xAB12));
  ExpectFormats({
      {"%p", {TVarRec::FromPointer(address)}, "000000000000AB12"},
      {"%P", {TVarRec::FromPointer(nullptr)}, "0000000000000000"},
      {"%20p|", {TVarRec::FromPointer(address)}, "    000000000000AB12|"},
      {"%-18p|", {TVarRec::FromPointer(address)}, "000000000000AB12  |"},
      {"%*p|", {I(17), TVarRec::FromPointer(address)}, " 000000000000AB12|"},
  });
  // Ties the table to 8-byte pointers; with another size the build stops here instead of the
  // 16-digit texts failing at run time.
  static_assert(sizeof(void*) == 8);
}

struct RealCase {
  const char* pattern;
  // The tables use the L suffix, so a literal such as 0.1L keeps digits that a double would round
  // away before Format sees it.
  Extended value;
  const char* expected;
};

void ExpectRealFormats(const std::vector<RealCase>& cases) {
  for (const RealCase& c : cases) {
    Extended value = c.value;
    EXPECT_EQ(std::string_view(Format(c.pattern, {TVarRec::FromExtended(&value)})), c.expected)
        << "pattern " << c.pattern;
  }
}

// The sign goes when every written digit is zero, so %.3f of -0.0001 gives 0.000. Grouping comes
// after rounding: %.0n of 999.5 becomes 1000 and then 1,000.
TEST_F(FormatTest, FixedAndNumberDirectivesWriteTwoDecimalsByDefault) {
  // Large values leave fixed notation in %f: 123456789012345678 is still written in full, but 1e20
  // becomes 1E20, without padding decimals.
  ExpectRealFormats({
      {"%f", 12345.67L, "12345.67"},
      {"%F", -3.5L, "-3.50"},
      {"%.0f", 42.0L, "42"},
      {"%.3f", 0.0001L, "0.000"},
      {"%.3f", -0.0001L, "0.000"},
      {"%f", -0.0L, "0.00"},
      {"%.5f", 0.0L, "0.00000"},
      {"%10.2f|", 3.14159L, "      3.14|"},
      {"%-10.2f|", 3.14159L, "3.14      |"},
      {"%f", 123456789012345678.0L, "123456789012345678.00"},
      {"%f", 1e20L, "1E20"},
      {"%f", -2.5e30L, "-2.5E30"},
      {"%n", 1234567.891L, "1,234,567.89"},
      {"%N", -1234.5L, "-1,234.50"},
      {"%n", 100.0L, "100.00"},
      {"%n", 0.5L, "0.50"},
      {"%.3n", 1234.5678L, "1,234.568"},
      {"%.0n", 999.5L, "1,000"},
      {"%.0n", 123456.0L, "123,456"},
      {"%14n|", -1234567.0L, " -1,234,567.00|"},
      {"%-14n|", 1234567.0L, "1,234,567.00  |"},
  });
}

// Precision counts all significant digits here, not decimals, so %.3e writes two places after the
// point. With one digit the separator goes too: 9.96 rounds up to 10 and becomes 1E+001. The
// exponent is padded to three digits and grows to four when needed, as in E-4000.
TEST_F(FormatTest, ScientificDirectiveWritesFifteenDigitsAndAnExponentOfAtLeastThree) {
  // LDBL_MAX and LDBL_TRUE_MIN lie outside the range of a double, so their rows fail if the value
  // passes through one on the way.
  ExpectRealFormats({
      {"%e", 12345.67L, "1.23456700000000E+004"},
      {"%E", -0.00012345L, "-1.23450000000000E-004"},
      {"%.3e", 1e300L, "1.00E+300"},
      {"%.3e", -0.00012345L, "-1.23E-004"},
      {"%e", 0.0L, "0.00000000000000E+000"},
      {"%.1e", 9.96L, "1E+001"},
      {"%.2e", 9.96L, "1.0E+001"},
      {"%e", 1e-4000L, "1.00000000000000E-4000"},
      {"%12.4e|", 2.0L, "  2.000E+000|"},
      {"%-12.4e|", 2.0L, "2.000E+000  |"},
      {"%.20e", LDBL_MAX, "1.1897314953572317650E+4932"},
      {"%.20e", LDBL_TRUE_MIN, "3.6451995318824746025E-4951"},
  });
}

// Precision limits the digits before the point: 999999999999999 has 15 and stays fixed, 1e15 has
// 16 and turns into 1E15. On the small side 0.00001 stays fixed and 0.000001 becomes 1E-6.
// Trailing zeros are dropped, so 0.996 rounded to two digits is written as 1.
TEST_F(FormatTest, GeneralDirectiveWritesTheShorterFormWithFifteenSignificantDigits) {
  ExpectRealFormats({
      {"%g", 12345.67L, "12345.67"},
      {"%G", -2.5L, "-2.5"},
      {"%g", 0.0L, "0"},
      {"%g", 0.1L, "0.1"},
      {"%g", 1.0L / 3.0L, "0.333333333333333"},
      {"%g", 999999999999999.0L, "999999999999999"},
      {"%g", 1e15L, "1E15"},
      {"%g", 0.00001L, "0.00001"},
      {"%g", 0.000001L, "1E-6"},
      {"%g", -1.5e-10L, "-1.5E-10"},
      {"%.3g", 1234.5L, "1.23E3"},
      {"%.3g", 123.456L, "123"},
      {"%.2g", 0.996L, "1"},
      {"%8g|", 2.5L, "     2.5|"},
      {"%-8g|", 2.5L, "2.5     |"},
  });
}

TEST_F(FormatTest, RealsRoundToNearestAtTheLastWrittenDigitOfTheExtendedValue) {
  // Extended values just below 0.5 are 2^-65 apart, so this is the direct neighbour of 0.5.
  // Doubles there are 2^-54 apart, so a detour through one would give 0.5, which %.0f writes as 1
  // instead of 0.
  const Extended justBelowHalf = 0.5L - std::ldexp(1.0L, -65);  // exact in extended, 0.5 as a double
  // Rounding half to even would give 2 for %.0f of 2.5 and 0.12 for %.2f of 0.125; the table asks
  // for 3 and 0.13. The double nearest 0.1 would end the %.20f row in 555 rather than 000.
  ExpectRealFormats({
      // Ties, exact in binary, go away from zero.
      {"%.2f", 0.125L, "0.13"},
      {"%.1f", 0.25L, "0.3"},
      {"%.0f", 2.5L, "3"},
      {"%.0f", -2.5L, "-3"},
      {"%.0f", 0.5L, "1"},
      {"%.1e", 0.25L, "3E-001"},
      {"%.2g", 0.125L, "0.13"},
      // Decided by digits a double does not hold.
      {"%.0f", justBelowHalf, "0"},
      {"%.20f", 0.1L, "0.10000000000000000000"},
      {"%.22f", 0.1L, "0.1000000000000000000014"},
      {"%.25f", 1.0L / 3.0L, "0.3333333333333333333423684"},
      {"%.19e", 0.1L, "1.000000000000000000E-001"},
      // Carries ripple into a new leading digit.
      {"%.2f", 9.999L, "10.00"},
      {"%.2n", 999999.999L, "1,000,000.00"},
      {"%.0f", 0.6L, "1"},
      {"%.1f", 0.04L, "0.0"},
      {"%.1f", 0.05L, "0.1"},
  });
}

TEST_F(FormatTest, ScientificDigitsAgreeWithTheCLibraryOnRandomExtendedValues) {
  // glibc writes long doubles exactly and rounds to nearest, ties to even;
  // away from ties the two must agree digit for digit.
  std::mt19937_64 random(20240611);
  int compared = 0;
  for (int i = 0; i < 600; ++i) {
    // Bit 63 is the integer bit of an extended value; setting it makes the significand normalized,
    // and Extended holds all 64 bits of it.
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    // Gives -16000 to 15999, inside the normal extended range of -16382 to 16383, so ldexp neither
    // overflows nor loses bits.
    const int exponent = static_cast<int>(random() % 32000) - 16000;
    Extended value = std::ldexp(static_cast<Extended>(significand), exponent - 63);
    if (random() & 1) value = -value;
    // Skip exact ties at the 25th digit: a 5 followed only by zeros.
    char longer[128];
    std::snprintf(longer, sizeof longer, "%.80Le", value);
    // tail starts at the 25th decimal, the first digit %.24Le drops. The leading digit and the
    // point take two characters, a minus sign one more, then come 24 kept decimals, hence 26 or
    // 27.
    const std::string tail = std::string(longer).substr(value < 0 ? 27 : 26, 80 - 24);
    if (tail.find_first_not_of('0', 1) == std::string::npos && tail[0] == '5') continue;
    char expected[64];
    // A leading digit and 24 decimals make the 25 significant digits that %.25e asks of Format.
    std::snprintf(expected, sizeof expected, "%.24Le", value);
    // Turn glibc's "d.ddde+N" into "d.dddE+NNN".
    std::string text(expected);
    const std::size_t e = text.find('e');
    const char sign = text[e + 1];
    // glibc writes at least two exponent digits, Format three: e+05 becomes E+005, while e+4000
    // keeps its four.
    std::string digits = text.substr(e + 2);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    text = text.substr(0, e) + "E" + sign + digits;
    EXPECT_EQ(std::string_view(Format("%.25e", {TVarRec::FromExtended(&value)})), text);
    ++compared;
  }
  // Without this bound a tie filter that skipped too much could leave the test passing with
  // nothing compared.
  EXPECT_GT(compared, 550);
}

TEST_F(FormatTest, FixedDigitsAgreeWithTheCLibraryOnRandomExtendedValues) {
  std::mt19937_64 random(7);
  int compared = 0;
  for (int i = 0; i < 600; ++i) {
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    const int exponent = static_cast<int>(random() % 260) - 200;  // below 2^59, under 10^18
    const int places = static_cast<int>(random() % 41);
    Extended value = std::ldexp(static_cast<Extended>(significand), exponent - 63);
    if (random() & 1) value = -value;
    // Skip exact ties at the last place.
    char longer[512];
    // Writes 100 more decimals than asked for, so the last 100 characters are the digits that
    // decide the rounding at the last place.
    std::snprintf(longer, sizeof longer, "%.*Lf", places + 100, value);
    const std::string all(longer);
    const std::string tail = all.substr(all.size() - 100);
    if (tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos) continue;
    char expected[256];
    std::snprintf(expected, sizeof expected, "%.*Lf", places, value);
    std::string text(expected);
    // glibc keeps the sign of a negative value that rounds to zero, Format drops it. A text made
    // up of just these three characters has no nonzero digit left.
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);  // no "-0.00"
    EXPECT_EQ(std::string_view(Format("%.*f", {I(places), TVarRec::FromExtended(&value)})), text);
    ++compared;
  }
  EXPECT_GT(compared, 550);
}

// The words replace the digits and, in %m, the symbol too. Precision has no effect, but width
// still pads: %6.2f gives three blanks and INF. An infinity keeps its sign, a NaN loses it.
TEST_F(FormatTest, InfinitiesAndNaNsAreWrittenAsWordsInEveryRealDirective) {
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  ExpectRealFormats({
      {"%f", inf, "INF"},
      {"%e", -inf, "-INF"},
      {"%g", nan, "NAN"},
      {"%n", -nan, "NAN"},
      {"%m", inf, "INF"},
      {"%6.2f|", inf, "   INF|"},
      {"%-6f|", -inf, "-INF  |"},
  });
  // An unnormal (integer bit clear) is an invalid operand, shown as NaN.
  unsigned char unnormal[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
  EXPECT_EQ(Format("%f", {TVarRec::FromExtended(reinterpret_cast<Extended*>(unnormal))}), "NAN");
  // Unaligned extended values are read as well.
  alignas(16) unsigned char buffer[32] = {};
  const Extended two = 2.0L;
  // The array starts on a 16-byte boundary, so one byte further is certain to be misaligned. Ten
  // bytes are the value part of an x87 extended; the rest of its size is padding.
  std::memcpy(buffer + 1, &two, 10);
  EXPECT_EQ(Format("%f", {TVarRec::FromExtended(reinterpret_cast<Extended*>(buffer + 1))}), "2.00");
}

// A Currency counts ten-thousandths, so 1234567890987 stands for 123456789.0987. The smallest and
// largest values have 19 digits, more than a double can keep.
TEST_F(FormatTest, CurrencyValuesAreWrittenExactlyFromTheirTenThousandths) {
  // The layout is chosen after rounding: -49 is -0.0049, rounds to zero and is written as $0.00,
  // without the negative layout; -50 is -0.0050, a tie that goes away from zero, and gives
  // ($0.01).
  ExpectFormats({
      {"%f", {TVarRec::FromCurrency(CurrencyOf(1234567890987))}, "123456789.10"},
      {"%.4f", {TVarRec::FromCurrency(CurrencyOf(1234567890987))}, "123456789.0987"},
      {"%.6f", {TVarRec::FromCurrency(CurrencyOf(-1234567890987))}, "-123456789.098700"},
      {"%e", {TVarRec::FromCurrency(CurrencyOf(1234567890987))}, "1.23456789098700E+008"},
      {"%g", {TVarRec::FromCurrency(CurrencyOf(1234567890987))}, "123456789.0987"},
      {"%n", {TVarRec::FromCurrency(CurrencyOf(1234567890987))}, "123,456,789.10"},
      {"%.4f", {TVarRec::FromCurrency(CurrencyOf(std::numeric_limits<Currency>::min()))}, "-922337203685477.5808"},
      {"%.4n", {TVarRec::FromCurrency(CurrencyOf(std::numeric_limits<Currency>::max()))}, "922,337,203,685,477.5807"},
      {"%.3f", {TVarRec::FromCurrency(CurrencyOf(-5))}, "-0.001"},
      {"%.3f", {TVarRec::FromCurrency(CurrencyOf(-4))}, "0.000"},
      {"%m", {TVarRec::FromCurrency(CurrencyOf(0))}, "$0.00"},
      {"%m", {TVarRec::FromCurrency(CurrencyOf(-49))}, "$0.00"},
      {"%m", {TVarRec::FromCurrency(CurrencyOf(-50))}, "($0.01)"},
      {"%.4m", {TVarRec::FromCurrency(CurrencyOf(12345))}, "$1.2345"},
      {"%.0m", {TVarRec::FromCurrency(CurrencyOf(12345))}, "$1"},
      {"%15m|", {TVarRec::FromCurrency(CurrencyOf(12345678))}, "      $1,234.57|"},
      {"%-15m|", {TVarRec::FromCurrency(CurrencyOf(-12345678))}, "($1,234.57)    |"},
      {"%m", {TVarRec::FromExtended(ExtendedOf(1234.5L))}, "$1,234.50"},
  });
}

// Each layout is tried with every value of the other setting, which shows that a positive amount
// depends on CurrencyFormat alone and a negative one on NegCurrFormat alone.
TEST_F(FormatTest, CurrencyAmountsFollowEveryPositiveAndNegativeLayout) {
  struct Layout {
    int index;
    const char* expected;
  };
  const Layout positive[] = {
      {0, "$987,654,321.01"},
      {1, "987,654,321.01$"},
      {2, "$ 987,654,321.01"},
      {3, "987,654,321.01 $"},
  };
  const Layout negative[] = {
      {0, "($987,654,321.01)"},  {1, "-$987,654,321.01"},   {2, "$-987,654,321.01"},    {3, "$987,654,321.01-"},
      {4, "(987,654,321.01$)"},  {5, "-987,654,321.01$"},   {6, "987,654,321.01-$"},    {7, "987,654,321.01$-"},
      {8, "-987,654,321.01 $"},  {9, "-$ 987,654,321.01"},  {10, "987,654,321.01 $-"},  {11, "$ 987,654,321.01-"},
      {12, "$ -987,654,321.01"}, {13, "987,654,321.01- $"}, {14, "($ 987,654,321.01)"}, {15, "(987,654,321.01 $)"},
  };
  Currency amount = 9876543210100;
  Currency negativeAmount = -9876543210100;
  for (const Layout& layout : positive) {
    FormatSettings.CurrencyFormat = static_cast<std::uint8_t>(layout.index);
    for (int k = 0; k < 16; ++k) {
      FormatSettings.NegCurrFormat = static_cast<std::uint8_t>(k);
      // The blanks around the directive check that neighbouring text stays in place, whichever end
      // the symbol is on.
      EXPECT_EQ(std::string_view(Format(" %m ", {TVarRec::FromCurrency(&amount)})),
                std::string(" ") + layout.expected + " ")
          << "positive layout " << layout.index;
    }
  }
  for (const Layout& layout : negative) {
    FormatSettings.NegCurrFormat = static_cast<std::uint8_t>(layout.index);
    for (int c = 0; c < 4; ++c) {
      FormatSettings.CurrencyFormat = static_cast<std::uint8_t>(c);
      EXPECT_EQ(std::string_view(Format("%m", {TVarRec::FromCurrency(&negativeAmount)})), layout.expected)
          << "negative layout " << layout.index;
    }
  }
}

TEST_F(FormatTest, CurrencyDirectiveReadsSymbolSeparatorsAndDecimalsFromTheSettings) {
  Currency amount = 9876543210100;
  Currency negativeAmount = -9876543210100;
  FormatSettings.CurrencyString = "EUR";
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  FormatSettings.CurrencyFormat = 3;
  FormatSettings.NegCurrFormat = 8;
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(&amount)}), "987.654.321,01 EUR");
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(&negativeAmount)}), "-987.654.321,01 EUR");
  // Governs %m without a precision, where the .01 is now rounded off. The explicit precision of
  // %.3m below takes priority and writes ,010.
  FormatSettings.CurrencyDecimals = 0;
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(&amount)}), "987.654.321 EUR");
  EXPECT_EQ(Format("%.3m", {TVarRec::FromCurrency(&amount)}), "987.654.321,010 EUR");
  // A symbol with a percent sign in it is text, not a directive.
  FormatSettings.CurrencyString = "%s";
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(&amount)}), "987.654.321 %s");
  // The separators govern the other real directives too.
  Extended value = 1234.5L;
  // CurrencyDecimals is still 0, yet %f and %n write two decimals, so that setting does not reach
  // them. %f takes the decimal separator but does no grouping.
  EXPECT_EQ(Format("%f %n %e %g", {TVarRec::FromExtended(&value), TVarRec::FromExtended(&value),
                                   TVarRec::FromExtended(&value), TVarRec::FromExtended(&value)}),
            "1234,50 1.234,50 1,23450000000000E+003 1234,5");
  // A layout index outside its range writes the first layout.
  FormatSettings.CurrencyString = "$";
  FormatSettings.NegCurrFormat = 200;
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(&negativeAmount)}), "($987.654.321)");
}

TEST_F(FormatTest, SettingsPassedInGiveWhatTheSameGlobalSettingsGiveAndTheGlobalIsNotRead) {
  TFormatSettings euro = test::EuroSettings();
  euro.CurrencyDecimals = 3;
  const TFormatSettings franc = test::FrancSettings();
  // Sits in the global while the overloads that take settings run, so a value read from there by
  // mistake changes the text wherever the decoy differs.
  const TFormatSettings decoy = test::DecoySettings();

  const std::vector<Case> cases = {
      {"%m|%m", {TVarRec::FromCurrency(CurrencyOf(12345678)), TVarRec::FromCurrency(CurrencyOf(-12345678))}, nullptr},
      {"%.1m|%m", {TVarRec::FromExtended(ExtendedOf(-0.04L)), TVarRec::FromExtended(ExtendedOf(9876543.21L))}, nullptr},
      {"%n|%f|%e|%g",
       {TVarRec::FromExtended(ExtendedOf(1234567.5L)), TVarRec::FromExtended(ExtendedOf(-2.5L)),
        TVarRec::FromExtended(ExtendedOf(1e-7L)), TVarRec::FromExtended(ExtendedOf(0.125L))},
       nullptr},
      {"%d %x %s", {I(-12), I(255), TVarRec::FromChar('c')}, nullptr},
  };
  for (const TFormatSettings& settings : {euro, franc}) {
    for (const Case& c : cases) {
      FormatSettings = settings;
      // The order matters: the reference text is made while the global holds the settings under
      // test, and the decoy replaces them before the other overloads run.
      const AnsiString expected = Format(c.pattern, c.args);
      FormatSettings = decoy;
      EXPECT_EQ(Format(c.pattern, c.args, settings), expected) << "pattern " << c.pattern;
      EXPECT_EQ(Format(c.pattern, std::span<const TVarRec>(c.args), settings), expected) << "pattern " << c.pattern;
    }
  }
  // The two overloads agree on the defaults too, and on what the settings spell.
  FormatSettings = TFormatSettings{};
  // Literal texts catch a mistake that both ways share. The amount is 1234.5678, so three decimals
  // give 1.234,568 and two, in the next check, 1'234.57.
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(CurrencyOf(-12345678))}, euro), "-1.234,568 EUR");
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(CurrencyOf(-12345678))}, franc), "Fr. -1'234.57");
  EXPECT_EQ(Format("%m", {TVarRec::FromCurrency(CurrencyOf(-12345678))}, TFormatSettings{}),
            Format("%m", {TVarRec::FromCurrency(CurrencyOf(-12345678))}));
  // Errors are the same as well.
  EXPECT_THROW(Format("%d", {TVarRec::FromChar('c')}, euro), EConvertError);
}

// Passes when Format raises EConvertError with exactly this message. An exception of another type
// is not caught here and fails the test.
void ExpectConvertError(const AnsiString& pattern, std::span<const TVarRec> args, std::string_view message) {
  try {
    Format(pattern, args);
    ADD_FAILURE() << "no error for pattern " << pattern;
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string_view(error.Message()), message) << "pattern " << pattern;
    EXPECT_STREQ(error.ClassName(), "EConvertError");
  }
}

// Arguments are not converted to the kind a directive wants: %f refuses an integer and %d a real.
// A star uses up an argument, so %*d with one argument has none left for the value. A percent sign
// is written by %% alone; %5% is refused.
TEST_F(FormatTest, DirectiveWithoutFittingArgumentRaisesConvertErrorNamingThePattern) {
  static Extended real = 1.5L;
  static Currency money = 1;
  static AnsiString text("t");
  const std::vector<Case> cases = {
      {"%d", {}, nullptr},
      {"a %d b %d", {I(1)}, nullptr},
      {"%d", {TVarRec::FromExtended(&real)}, nullptr},
      {"%x", {TVarRec::FromChar('c')}, nullptr},
      {"%u", {TVarRec::FromBoolean(true)}, nullptr},
      {"%d", {TVarRec::FromInt64(nullptr)}, nullptr},
      {"%f", {I(1)}, nullptr},
      {"%e", {TVarRec::FromAnsiString(text)}, nullptr},
      {"%m", {TVarRec::FromCurrency(nullptr)}, nullptr},
      {"%g", {TVarRec::FromPointer(&real)}, nullptr},
      {"%s", {I(1)}, nullptr},
      {"%s", {TVarRec::FromExtended(&real)}, nullptr},
      {"%s", {TVarRec::FromShortString(nullptr)}, nullptr},
      {"%p", {I(1)}, nullptr},
      {"%p", {TVarRec::FromCurrency(&money)}, nullptr},
      {"%q", {I(1)}, nullptr},
      {"%c", {TVarRec::FromChar('c')}, nullptr},
      {"abc%", {I(1)}, nullptr},
      {"%5", {I(1)}, nullptr},
      {"%5.", {I(1)}, nullptr},
      {"%2:d", {I(1), I(2)}, nullptr},
      {"%*d", {TVarRec::FromExtended(&real), I(2)}, nullptr},
      {"%*d", {I(3)}, nullptr},
      {"%.*d", {TVarRec::FromChar('3'), I(2)}, nullptr},
      {"%*:d", {I(-1), I(2)}, nullptr},
      {"%:d", {I(1)}, nullptr},
      {"%5%", {I(1)}, nullptr},
  };
  for (const Case& c : cases) {
    ExpectConvertError(c.pattern, c.args,
                       std::string("Format '") + c.pattern + "' invalid or incompatible with argument");
  }
  // The message holds the whole pattern, however long.
  const std::string longPattern = "%d" + std::string(5000, 'a');
  // The %d comes first, so the missing argument is met before the 5000 letters can go over the
  // length limit tested below.
  ExpectConvertError(AnsiString(longPattern), {}, "Format '" + longPattern + "' invalid or incompatible with argument");
}

// The limit is on the whole result, not on one argument: "a%s" with a text of 4096 characters is
// one too many.
TEST_F(FormatTest, ResultLongerThan4096CharactersRaisesConvertError) {
  const std::string_view tooLong = "Format result longer than 4096 characters";
  static AnsiString x("x");
  static AnsiString text4096(std::string(4096, 't'));
  static AnsiString text4097(std::string(4097, 't'));
  static char pchar[5000];
  // The last byte stays zero from static initialization and ends the text after 4999 characters.
  std::memset(pchar, 'p', sizeof pchar - 1);
  static Extended real = 1.0L;
  static Extended huge = 1e4000L;
  // Exactly 4096 characters are fine.
  EXPECT_EQ(Format("%4096s", {TVarRec::FromAnsiString(x)}).size(), 4096u);
  EXPECT_EQ(Format("%s", {TVarRec::FromAnsiString(text4096)}).size(), 4096u);
  EXPECT_EQ(Format(AnsiString(std::string(4096, 'l')), {}).size(), 4096u);
  // The digit 1 and the separator take two characters, so 4094 decimals fill the limit exactly;
  // the row with 4095 goes over by one.
  EXPECT_EQ(Format("%.4094f", {TVarRec::FromExtended(&real)}).size(), 4096u);
  // Widths and precisions beyond 32 bits must be refused like other long ones, not wrap around to
  // a small number. %m does not switch to an exponent as %f does: 1e4000 would need 4001 digits
  // and 1333 separators.
  const std::vector<Case> cases = {
      {"%4097s", {TVarRec::FromAnsiString(x)}, nullptr},
      {"%-4097s", {TVarRec::FromAnsiString(x)}, nullptr},
      {"%s", {TVarRec::FromAnsiString(text4097)}, nullptr},
      {"a%s", {TVarRec::FromAnsiString(text4096)}, nullptr},
      {"%s", {TVarRec::FromPChar(pchar)}, nullptr},
      {"%.4095f", {TVarRec::FromExtended(&real)}, nullptr},
      {"%.999999999999e", {TVarRec::FromExtended(&real)}, nullptr},
      {"%.5000d", {I(1)}, nullptr},
      {"%99999999999d", {I(1)}, nullptr},
      {"%*d", {I(100000), I(1)}, nullptr},
      {"%.4096m", {TVarRec::FromExtended(&real)}, nullptr},
      {"%m", {TVarRec::FromExtended(&huge)}, nullptr},
  };
  for (const Case& c : cases) ExpectConvertError(c.pattern, c.args, tooLong);
  ExpectConvertError(AnsiString(std::string(4097, 'l')), {}, tooLong);
}

TEST_F(FormatTest, ArbitraryPatternsGiveATextOrAConvertErrorAndNothingElse) {
  // Extreme values, and the 5000 that a star may pick up as a width, push the random patterns
  // towards the edges.
  static Extended tiny = LDBL_TRUE_MIN;
  static Extended huge = -LDBL_MAX;
  static Currency money = std::numeric_limits<Currency>::min();
  static std::int64_t wide = -1;
  static AnsiString text("text %d");
  static char pchar[] = "pchar %s";
  static ShortString shortText;
  AssignShortString(shortText, "short");
  // clang-format off
  const std::vector<TVarRec> args = {
      I(3),      TVarRec::FromExtended(&tiny), I(-7), TVarRec::FromExtended(&huge), TVarRec::FromCurrency(&money),
      I(40),     TVarRec::FromInt64(&wide),    TVarRec::FromAnsiString(text),     TVarRec::FromPChar(pchar),
      I(0),      TVarRec::FromShortString(&shortText), TVarRec::FromChar('c'),    TVarRec::FromPointer(&wide),
      I(5000),   TVarRec::FromBoolean(true),
  };
  // clang-format on
  const std::string alphabet = "%%%%:-.*0123456789dDuUxXeEfFgGnNmMpPsSq a";
  // The fixed seed gives the same patterns on each run. The alphabet holds the percent sign four
  // times, so that directives turn up often even in short patterns.
  std::mt19937 random(99);
  int formatted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string pattern;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) pattern += alphabet[random() % alphabet.size()];
    try {
      const AnsiString result = Format(AnsiString(pattern), args);
      EXPECT_LE(result.size(), 4096u);
      ++formatted;
    } catch (const EConvertError&) {
      // refused: also a result
    }
  }
  // Guards against a run in which nearly every pattern is refused and the length check is hardly
  // tried.
  EXPECT_GT(formatted, 1000);
}

}  // namespace
}  // namespace brindle
