// Tests of the digit scanners, the real reader and ScanNumber's conversions and stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "brindle/conversion.h"
#include "brindle/currency.h"
#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/fscanf.h"
#include "brindle/number_scan.h"
#include "brindle/real48.h"
#include "brindle/sscanf.h"
#include "brindle/streams.h"
#include "brindle/var_rec.h"
#include "format_settings_scope.h"
#include "overflow_check.h"
#include "real_reader_model.h"
#include "x87_words.h"

namespace brindle {
namespace {

// The largest 32-bit signed width, far longer than the texts it is passed with, so the end of the
// number rather than the width stops the scan.
constexpr std::int32_t Ample = 2147483647;

using x87test::ClearFlags;
using x87test::ControlWord;
using x87test::ControlWordScope;
using x87test::SetControlWord;
using x87test::StatusFlags;

// Tests install this as the caller's mode because its precision and rounding both differ from
// extended round-to-nearest. A reader that computed in the caller's mode would give other low
// bits, and one that failed to put the mode back would show in the ControlWord() check.
constexpr std::uint16_t DoubleTruncateMode = 0x0E7F;  // 53-bit precision, toward zero, all masked

// The 10 bytes of an extended value, for bit-exact comparison.
std::array<unsigned char, 10> BitsOf(long double value) {
  // Only the 10 value bytes are copied. A long double object is larger than that on x86, and its
  // padding has no defined content, so comparing whole objects could fail for equal values.
  // Comparing bits also tells 0.0 from -0.0 and lets a NaN match itself, which == would not do.
  std::array<unsigned char, 10> bytes{};
  std::memcpy(bytes.data(), &value, 10);
  return bytes;
}

// A well-formed real as the reference model reads it, with the full stop for
// the decimal separator (0 where the model reads no number).
long double ModelReal(const std::string& text, char thousandSeparator, int scaleAdjustment = 0) {
  // The model moves a cursor of its own, starting with no width bound (-1). Its return value is
  // dropped: where it reads no number, the initial 0 is what comes back.
  const char* cursor = text.c_str();
  long double value = 0;
  model::RealDigits(cursor, -1, scaleAdjustment, '.', thousandSeparator, value);
  return value;
}

// ---------------------------------------------------------------------------
// Digit runs

using DigitScanner = int (*)(const char*&, std::uint64_t*, std::int32_t);

// One call of a scanner and what it must leave behind. Result is 1 when at least one digit was
// read and 0 otherwise; stop is checked in both cases, since a refused text must leave the cursor
// where it was.
struct DigitRunCase {
  const char* name;
  DigitScanner scanner;
  std::int32_t width;
  const char* text;
  int result;
  std::uint64_t value;  // when result is 1
  std::ptrdiff_t stop;  // cursor offset afterwards
};

// The wrapping rows keep the low 64 bits. 18446744073709551617 is 2^64+1 and gives 1, while
// seventeen hex digits 1FFFFFFFFFFFFFFFF lose the leading 1 and leave sixteen Fs. The cursor still
// passes the whole run, 20 and 17 characters. In "178" the octal scanner takes 17, which is 1*8+7
// = 15, and stops on the 8.
TEST(DigitRuns, ReadDigitsOfTheirRadixUpToTheWidthAndWrapModulo2To64) {
  const DigitRunCase cases[] = {
      {"decimal stops at width", ScanDecimalDigits, 2, "12345", 1, 12, 2},
      {"decimal refuses a letter", ScanDecimalDigits, Ample, "abc", 0, 0, 0},
      {"decimal wraps 2^64+1", ScanDecimalDigits, Ample, "18446744073709551617", 1, 1, 20},
      {"decimal keeps 2^64-1", ScanDecimalDigits, Ample, "18446744073709551615x", 1, 18446744073709551615u, 20},
      {"octal stops at 8", ScanOctalDigits, Ample, "178", 1, 15, 2},
      {"octal refuses 9", ScanOctalDigits, Ample, "9", 0, 0, 0},
      {"hex in both cases", ScanHexDigits, Ample, "fF9g", 1, 4089, 3},
      {"hex wraps past 16 digits", ScanHexDigits, Ample, "1FFFFFFFFFFFFFFFF", 1, 0xFFFFFFFFFFFFFFFFu, 17},
      {"width zero reads nothing", ScanDecimalDigits, 0, "123", 0, 0, 0},
      {"negative width sets no bound", ScanDecimalDigits, -1, "1234567", 1, 1234567, 7},
      {"negative width stops at the end", ScanHexDigits, -5, "ab", 1, 0xAB, 2},
      {"no digit at the end", ScanHexDigits, Ample, "", 0, 0, 0},
      {"width one", ScanOctalDigits, 1, "777", 1, 7, 1},
  };
  // Function pointers let one loop drive the three scanners, and the trace names the failing row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* cursor = c.text;
    // A marker that matches no expected value. After a refused text it must still be here, which
    // shows that the scanner writes its destination only when it has read a digit.
    std::uint64_t value = 0xDEADBEEF;
    EXPECT_EQ(c.scanner(cursor, &value, c.width), c.result);
    EXPECT_EQ(cursor - c.text, c.stop);
    EXPECT_EQ(value, c.result == 1 ? c.value : 0xDEADBEEF);
  }
}

// A null destination changes only the store: the scan of "42z" still returns 1 and moves the
// cursor two characters, to the z. A null cursor counts as no digits, so the result is 0 and both
// the cursor and the value stay as they were.
TEST(DigitRuns, DropTheValueWithoutDestinationAndRefuseANullCursor) {
  const char* text = "42z";
  const char* cursor = text;
  EXPECT_EQ(ScanDecimalDigits(cursor, nullptr, Ample), 1);
  EXPECT_EQ(cursor, text + 2);
  const char* none = nullptr;
  std::uint64_t value = 7;
  EXPECT_EQ(ScanHexDigits(none, &value, Ample), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(value, 7u);
}

// ---------------------------------------------------------------------------
// ScanNumber: integers

constexpr ConversionCode Auto = RadixHex | RadixDecimal | RadixOctal;
// Same as Auto but without the octal flag, which is what decides how a leading zero is read: "010"
// is 8 under Auto and 10 under this one.
constexpr ConversionCode AutoNoOctal = RadixHex | RadixDecimal;

// Here stop matters most for failures: a failed read does not rewind, so the cursor rests after
// whatever sign or prefix was already taken.
struct IntegerCase {
  const char* name;
  ConversionCode flags;
  std::int32_t width;
  const char* text;
  int result;
  std::int64_t value;
  std::ptrdiff_t stop;
};

// Prefixes are recognised only when several radix flags are set. With RadixHex alone, "0x1A" is
// the digit 0 followed by an x, so the cursor stops at 1. Sign and prefix use up width: "0x12345"
// in width 4 leaves two digits, giving 0x12. The last row wraps first and negates afterwards:
// 18446744073709551615 is 2^64-1, and its negation modulo 2^64 is 1.
TEST(ScanNumberIntegers, ChooseTheRadixFromFlagsAndPrefixes) {
  const IntegerCase cases[] = {
      {"dollar is hexadecimal", Auto, Ample, "$ff", 1, 255, 3},
      {"minus 0x", Auto, Ample, "-0x1A", 1, -26, 5},
      {"upper-case 0X", Auto, Ample, "0X1a", 1, 26, 4},
      {"leading zero is octal with RadixOctal", Auto, Ample, "010", 1, 8, 3},
      {"leading zero is decimal without it", AutoNoOctal, Ample, "010", 1, 10, 3},
      {"octal run stops at 9", Auto, Ample, "0789", 1, 7, 2},
      {"lone zero", Auto, Ample, "0", 1, 0, 1},
      {"plain decimal", Auto, Ample, "+123 ", 1, 123, 4},
      {"0x without digits fails after the prefix", Auto, Ample, "0xg", 0, 0, 2},
      {"lone minus fails after it", Auto, Ample, "-", 0, 0, 1},
      {"decimal alone refuses a dollar", RadixDecimal, Ample, "$10", 0, 0, 0},
      {"hex alone reads 0 of 0x", RadixHex, Ample, "0x1A", 1, 0, 1},
      {"hex alone", RadixHex, Ample, "-ff", 1, -255, 3},
      {"octal alone", RadixOctal, Ample, "0777", 1, 511, 4},
      {"decimal width counts the sign", RadixDecimal, 3, "-12345", 1, -12, 3},
      {"prefix counts against the width", Auto, 4, "0x12345", 1, 0x12, 4},
      {"dollar counts against the width", Auto, 2, "$123", 1, 1, 2},
      {"sign that fills the width fails", RadixDecimal, 1, "-5", 0, 0, 1},
      {"dollar that fills the width fails", Auto, 1, "$5", 0, 0, 1},
      {"0x that fills the width fails", Auto, 2, "0x5", 0, 0, 2},
      // A prefix that does not fit in the width is not a prefix: its 0 is
      // read as a digit and nothing past the width is looked at.
      {"0x past the width reads the 0", Auto, 1, "0x5", 1, 0, 1},
      {"sign and 0x past the width read the 0", Auto, 2, "-0x5", 1, 0, 2},
      {"negative width sets no bound", RadixDecimal, -1, "98765", 1, 98765, 5},
      {"decimal wraps modulo 2^64", RadixDecimal, Ample, "18446744073709551617", 1, 1, 20},
      {"negation of the wrapped value", RadixDecimal, Ample, "-18446744073709551615", 1, 1, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* cursor = c.text;
    // Marker for the failing rows: the destination must keep it when the result is 0, even where a
    // sign or prefix has been consumed.
    std::int64_t value = 0x5A5A5A5A;
    // Modifier 'L' stores 64 bits, so the comparison sees the complete value, including the
    // wrapped ones, rather than a truncated part of it.
    EXPECT_EQ(ScanNumber(cursor, c.width, MakeCode(KindInteger, 'L', c.flags), &value, '.', ','), c.result);
    EXPECT_EQ(cursor - c.text, c.stop);
    EXPECT_EQ(value, c.result == 1 ? c.value : 0x5A5A5A5A);
  }
}

// One store through a modifier: bytes is the size that the modifier selects, and stored is the
// expected content read as an unsigned number of that size.
struct IntegerStoreCase {
  const char* name;
  char modifier;
  ConversionCode extraFlags;
  const char* text;
  std::size_t bytes;
  std::uint64_t stored;  // the low `bytes` bytes
};

// Integers that do not fit are cut to their low bits without an error, unlike reals and currency,
// which raise. 300 is 256+44, so one byte holds 44; 70000 is 65536+4464, so two bytes hold 4464;
// 2^32+5 leaves 5 in four bytes.
TEST(ScanNumberIntegers, StoreTheLowBitsAtTheModifiersWidthAndNothingBeyond) {
  const IntegerStoreCase cases[] = {
      {"minus one in 8 bits", 'H', 0, "-1", 1, 0xFF},
      {"300 in 8 bits", 'H', 0, "300", 1, 44},
      {"minus one in 16 bits", 'h', 0, "-1", 2, 0xFFFF},
      {"70000 in 16 bits", 'h', 0, "70000", 2, 70000 & 0xFFFF},
      {"no modifier is 32 bits", '\0', 0, "-2", 4, 0xFFFFFFFE},
      {"unsigned minus one in 32 bits", 'l', Unsigned, "-1", 4, 0xFFFFFFFF},
      {"2^32+5 in 32 bits", 'l', 0, "4294967301", 4, 5},
      {"64 bits", 'L', 0, "-9223372036854775808", 8, 0x8000000000000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Twice the size of the widest integer store, filled with a known byte, so that a store wider
    // than its modifier allows changes a byte that the loop at the end checks.
    unsigned char buffer[16];
    std::memset(buffer, 0xCC, sizeof buffer);
    const char* cursor = c.text;
    ASSERT_EQ(ScanNumber(cursor, Ample, MakeCode(KindInteger, c.modifier, RadixDecimal | c.extraFlags), buffer, '.',
                         ','),
              1);
    // Starts at zero because the copy fills just the first c.bytes bytes. On a little-endian
    // machine those are the low ones, so the result compares directly with the expected number.
    std::uint64_t stored = 0;
    std::memcpy(&stored, buffer, c.bytes);
    EXPECT_EQ(stored, c.stored);
    for (std::size_t i = c.bytes; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xCC) << "byte " << i;
  }
}

// There are two ways to read without storing: the Suppressed flag, which leaves a valid
// destination alone, and a null destination without the flag. Both return 1 and leave the cursor
// on the semicolon, so a caller can go on parsing after the number.
TEST(ScanNumberIntegers, SuppressedOrWithoutDestinationConsumesTheNumberAndStoresNothing) {
  std::int32_t value = 17;
  const char* text = "-42;";
  const char* cursor = text;
  EXPECT_EQ(ScanNumber(cursor, Ample, MakeCode(KindInteger, 0, RadixDecimal | Suppressed), &value, '.', ','), 1);
  EXPECT_EQ(cursor, text + 3);
  EXPECT_EQ(value, 17);
  cursor = text;
  EXPECT_EQ(ScanNumber(cursor, Ample, MakeCode(KindInteger, 0, RadixDecimal), nullptr, '.', ','), 1);
  EXPECT_EQ(cursor, text + 3);
}

// ---------------------------------------------------------------------------
// ScanNumber: reals

struct RealCase {
  const char* name;
  std::int32_t width;
  const char* text;
  int result;
  long double value;  // when result is 1
  std::ptrdiff_t stop;
};

// The expected value for the text INF as well as for powers of ten past the upper limit, which
// read as infinity rather than fail.
constexpr long double Inf = std::numeric_limits<long double>::infinity();

// A group needs a separator and three digits, four characters in all: with width 3 or 4 the comma
// after "1" is left unread, while with room to spare "1,23" commits to the group and fails. The
// power of ten is the exponent minus the fraction digits: "0.000001e5126" gives 5126-6 = 5120,
// which is infinite. Exponents wrap in 32 bits, so 4294967297 (2^32+1) acts as 1, and 2147483648
// becomes the most negative power and yields zero.
TEST(ScanNumberReals, HonourGroupsSeparatorsExponentsAndWidths) {
  const RealCase cases[] = {
      {"group and fraction", Ample, "1,234.5", 1, 1234.5L, 7},
      {"two groups", Ample, "12,345,678", 1, 12345678.0L, 10},
      {"short group fails at the end", Ample, "1,23", 0, 0, 4},
      {"no room for a group", 3, "1,23", 1, 1.0L, 1},
      {"letter inside a group fails on it", Ample, "1,2x4", 0, 0, 3},
      {"four digits take no group", Ample, "1234,567", 1, 1234.0L, 4},
      {"grouped number takes no exponent", Ample, "1,234e3", 1, 1234.0L, 5},
      {"width four leaves no room for a group", 4, "1,234", 1, 1.0L, 1},
      {"width ends after the separator", 6, "1,234.5", 1, 1234.0L, 6},
      {"width ends after the group", 5, "1,234.5", 1, 1234.0L, 5},
      {"fraction only", Ample, ".5", 1, 0.5L, 2},
      {"trailing separator", Ample, "5.", 1, 5.0L, 2},
      {"lone separator fails after it", Ample, ".", 0, 0, 1},
      {"exponent letter without digits", Ample, "1e", 1, 1.0L, 2},
      {"exponent sign without digits", Ample, "1e+", 1, 1.0L, 3},
      {"exponent", Ample, "12.5e1x", 1, 125.0L, 6},
      {"negative exponent", Ample, "25E-1", 1, 2.5L, 5},
      {"width ends inside the exponent", 4, "1e123", 1, 1e12L, 4},
      {"width ends on the exponent letter", 2, "1e5", 1, 1.0L, 2},
      {"width ends on the exponent sign", 3, "1e-5", 1, 1.0L, 3},
      {"width ends in the fraction", 4, "1.2345", 1, 1.23L, 4},
      {"infinity", Ample, "INF", 1, Inf, 3},
      {"minus infinity", Ample, "-INF", 1, -Inf, 4},
      {"INFINITY stops after INF", Ample, "INFINITY", 1, Inf, 3},
      {"lower-case inf is no number", Ample, "inf", 0, 0, 0},
      {"INF needs three characters of width", 2, "INF", 0, 0, 0},
      {"the sign counts against those three", 3, "-INF", 0, 0, 1},
      {"zero digits scaled past the limit", Ample, "0e6000", 1, Inf, 6},
      {"overflowing exponent", Ample, "1e6000", 1, Inf, 6},
      {"underflowing exponent", Ample, "1e-6000", 1, 0.0L, 7},
      {"zero below the limit stays zero", Ample, "0e5000", 1, 0.0L, 6},
      {"power 5120 is infinite for any digits", Ample, "0.000001e5126", 1, Inf, 13},
      {"power -5120 is zero for any digits", Ample, "1000000e-5120", 1, 0.0L, 13},
      {"sign that fills the width", 1, "-5", 0, 0, 1},
      {"lone separator that fills the width", 1, ".5", 0, 0, 1},
      {"sign then lone separator", Ample, "-.", 0, 0, 2},
      {"exponent wraps in 32 bits", Ample, "1e4294967297", 1, 10.0L, 12},
      {"exponent wraps to the most negative", Ample, "1e2147483648", 1, 0.0L, 12},
      {"leading zeros are no digits of weight", Ample, "0000000000000000000000000.25", 1, 0.25L, 28},
  };
  // The Thousands flag is set for the whole table. Without it the comma passed below would end the
  // number, and the group rows would read differently.
  const ConversionCode code = MakeCode(KindReal, 'L', RadixDecimal | Thousands);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* cursor = c.text;
    // Marker for the failing rows. It is compared bit for bit afterwards, so a partial value
    // written before the failure would be seen.
    long double value = 99.0L;
    EXPECT_EQ(ScanNumber(cursor, c.width, code, &value, '.', ','), c.result);
    EXPECT_EQ(cursor - c.text, c.stop);
    // Bits are compared rather than values, so a result that is off in the last place or has the
    // wrong sign of zero does not pass.
    EXPECT_EQ(BitsOf(value), BitsOf(c.result == 1 ? c.value : 99.0L));
  }
}

// The sign before NAN is kept, but the payload is fixed. The loop reads each text twice, once into
// an extended value and once into a Single, because narrowing a NaN has to preserve both the sign
// and the quiet pattern.
TEST(ScanNumberReals, NanKeepsTheSingleQuietNanWithTheSignOfTheText) {
  for (const auto& [text, negative] : {std::pair{"+NAN", false}, std::pair{"-NAN", true}, std::pair{"NAN", false}}) {
    SCOPED_TRACE(text);
    const char* cursor = text;
    long double value = 0;
    ASSERT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'L', RadixDecimal), &value, '.', '\0'), 1);
    EXPECT_EQ(*cursor, '\0');
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(std::signbit(value), negative);
    // The low 8 bytes of an x87 extended value are its significand, with the sign and exponent in
    // the two bytes above, so this comparison does not depend on the sign.
    std::uint64_t significand;
    std::memcpy(&significand, &value, 8);
    EXPECT_EQ(significand, 0xC000000000000000u);
    float single;
    // The assignment rewinds the cursor in the argument itself: it yields the cursor variable as
    // an lvalue, which can bind to the reference parameter that ScanNumber advances.
    ASSERT_EQ(ScanNumber(cursor = text, Ample, MakeCode(KindReal, 'h', RadixDecimal), &single, '.', '\0'), 1);
    std::uint32_t bits;
    std::memcpy(&bits, &single, 4);
    EXPECT_EQ(bits, negative ? 0xFFC00000u : 0x7FC00000u);
  }
}

// Passing ',' is not enough to read groups in a real: without Thousands the comma is an ordinary
// stop character, so the result is 1 with the cursor on the comma. The same separators with the
// flag read "1,234.5" as 1234.5.
TEST(ScanNumberReals, ThousandSeparatorCountsOnlyWithTheThousandsFlag) {
  const char* text = "1,234";
  const char* cursor = text;
  long double value = 0;
  ASSERT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'L', RadixDecimal), &value, '.', ','), 1);
  EXPECT_EQ(value, 1.0L);
  EXPECT_EQ(cursor, text + 1);
}

// When both separators are the same character, the group is tried before the fraction. In "1,5"
// the comma opens a group that has one digit, so the read fails with all three characters
// consumed. In "1234,5" four digits rule out a group, and the same comma then acts as the decimal
// separator.
TEST(ScanNumberReals, SameThousandAndDecimalSeparatorReadsAGroup) {
  const char* text = "1,5";
  const char* cursor = text;
  long double value = 0;
  EXPECT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'L', RadixDecimal | Thousands), &value, ',', ','), 0);
  EXPECT_EQ(cursor, text + 3);
  const char* text2 = "1234,5";
  cursor = text2;
  ASSERT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'L', RadixDecimal | Thousands), &value, ',', ','), 1);
  EXPECT_EQ(value, 1234.5L);
}

// The fixed list covers values around 2^64, where the digits stop fitting in 64 bits, and both
// ends of the extended and Double ranges. Random texts are added to it, and each one must match
// the reference model in all 80 bits.
TEST(ScanNumberReals, MatchTheDigitByDigitExtendedAlgorithmBitForBit) {
  // clang-format off
  std::vector<std::string> texts = {
      "0.1", "0.2", "0.3", "3.14159265358979323846264338327950288", "2.718281828459045235360287",
      "18446744073709551615", "18446744073709551616", "18446744073709551617", "184467440737095516159",
      "99999999999999999999", "9999999999999999999.9", "1844674407370955161.5", "123456789012345678901234567890",
      "1e4932", "1.18973149535723176502e4932", "3.3621e-4928", "1e-4932", "0.000000000000000000001",
      "4.9406564584124654e-324", "1.7976931348623157e308", "6.02214076e23", "1,234,567,890,123,456,789,012.5",
      "999,999,999,999,999,999,999", "123.456e-30", "0.5e1", "5e-1"};
  // clang-format on
  std::mt19937_64 generator(20240611);
  // The seed is fixed and the raw generator output is reduced with %, not through a library
  // distribution, so the same texts come up in each run and with any standard library.
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int integerDigits = static_cast<int>(generator() % 30);
    const int fractionDigits = static_cast<int>(generator() % 30);
    for (int d = 0; d < integerDigits; ++d) text += static_cast<char>('0' + generator() % 10);
    // A text without integer digits gets a point and at least one fraction digit, so it is a valid
    // number whatever the generator yields. The loop below adds that one extra digit, for example
    // when both counts are 0.
    if (fractionDigits > 0 || integerDigits == 0) {
      text += '.';
      for (int d = 0; d < fractionDigits + (integerDigits == 0 ? 1 : 0); ++d)
        text += static_cast<char>('0' + generator() % 10);
    }
    if (generator() % 2 == 0) {
      text += 'e';
      // 801 remainders shifted by 400 give exponents from -400 to 400. With fewer than 60 digits
      // around them, the values stay well inside the extended range.
      text += std::to_string(static_cast<int>(generator() % 801) - 400);
    }
    texts.push_back(text);
  }
  // Thousands lets the listed texts with commas be read as groups. The model is given the same ','
  // so that both sides follow one rule.
  const ConversionCode code = MakeCode(KindReal, 'L', RadixDecimal | Thousands);
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const char* cursor = text.c_str();
    long double value = 0;
    ASSERT_EQ(ScanNumber(cursor, Ample, code, &value, '.', ','), 1);
    // The whole text must be consumed. Otherwise a reader that stopped early could agree with the
    // model on the value by chance of rounding.
    EXPECT_EQ(cursor, text.c_str() + text.size());
    EXPECT_EQ(BitsOf(value), BitsOf(ModelReal(text, ',')));
  }
}

// Fields read without a thousand separator take a fast path; a thousand
// separator that the text never holds sends them to the general reader,
// which then reads them by the same rules. Both must agree on the result,
// the cursor and every bit, also for malformed fields and for widths that
// cut them.
TEST(ScanNumberReals, PlainFieldsReadTheSameWhetherOrNotTheWidthCouldCutThem) {
  // A fixed seed makes a failure repeatable; the trace prints the text that caused it.
  std::mt19937_64 generator(20261222);
  // Returns a run of random digits, possibly empty. Empty runs are wanted here: they produce
  // fields with no integer part, no fraction or an exponent letter without digits, on which both
  // readers must also agree.
  const auto digits = [&](int count) {
    std::string run;
    for (int d = 0; d < count; ++d) run += static_cast<char>('0' + generator() % 10);
    return run;
  };
  // Counts successful reads, since each adds its result of 1. Two readers that both refused nearly
  // everything would agree without proving much, and the check at the end rules that out.
  int read = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (generator() % 4 == 0) text += std::string(generator() % 25, '0');  // leading zeros
    text += digits(static_cast<int>(generator() % 22));
    if (generator() % 3 != 0) text += (generator() % 8 == 0) ? ',' : '.';
    text += digits(static_cast<int>(generator() % 22));
    if (generator() % 2 == 0) {
      text += (generator() % 2 == 0) ? 'e' : 'E';
      if (generator() % 3 != 0) text += (generator() % 2 == 0) ? '-' : '+';
      text += digits(static_cast<int>(generator() % 6));
    }
    // The cap of 60 plus the two characters added below keeps a text at 62 or less. A width of 64
    // therefore does not cut it, while it still sets a bound, unlike -1. The added "x9" gives the
    // field a stop character with a digit behind it.
    if (text.size() > 60) text.resize(60);
    text += "x9";
    SCOPED_TRACE(text);
    // From 1 to one more than the text's length, so the cut can fall on any character of the
    // field, such as the point, the exponent letter or its sign, or just beyond the end.
    const std::int32_t cut = 1 + static_cast<std::int32_t>(generator() % (text.size() + 1));
    for (const char decimalSeparator : {'.', ','}) {
      for (const std::int32_t width : {-1, 64, cut}) {
        const char* fast = text.c_str();
        const char* general = text.c_str();
        // Both start from the same value, because the bits are compared after a failed read too.
        // Different starting values would then report a mismatch that neither reader caused.
        long double fastValue = -1, generalValue = -1;
        // A thousand separator of '\0' means none and selects the fast path; '\x01' in the second
        // call does not occur in the generated texts and selects the general one. The adjustment
        // of 3 is non-zero so that both paths must apply it.
        const int fastResult = ScanRealDigits(fast, width, 3, decimalSeparator, '\0', fastValue);
        const int generalResult = ScanRealDigits(general, width, 3, decimalSeparator, '\x01', generalValue);
        ASSERT_EQ(fastResult, generalResult) << "width " << width;
        ASSERT_EQ(fast, general) << "width " << width;
        ASSERT_EQ(BitsOf(fastValue), BitsOf(generalValue)) << "width " << width;
        read += fastResult;
      }
    }
  }
  // 20000 texts with 2 separators and 3 widths make 120000 comparisons, and more than three
  // quarters of them must have read a number.
  EXPECT_GT(read, 90000);
}

TEST(ScanNumberReals, LongPlainFieldsNeverReadPastTheWidth) {
  // Each field runs on past every width tried, so all of the width is the
  // field. Read once from a block of exactly the width (past it is no memory
  // of ours) and once from inside a longer text whose next character is a
  // digit, which a read past the width would take.
  const std::string fields[] = {
      std::string(100, '0'),         "0." + std::string(100, '0'),
      "1e" + std::string(100, '0'),  std::string(70, '0') + "1.5" + std::string(30, '0'),
      "12.5" + std::string(96, '0'),
  };
  for (const std::string& field : fields) {
    // The widths run from a single character to 99, with a cluster on both sides of 64. The
    // shortest field has 100 characters, so each width cuts inside its field.
    for (const std::int32_t width : {1, 2, 3, 5, 20, 63, 64, 65, 66, 70, 80, 99}) {
      SCOPED_TRACE(field.substr(0, 8) + "... width " + std::to_string(width));
      // The reference is the same field cut to the width and ended by a terminator. Read with no
      // bound, it stops at the terminator and shows what the bounded read has to give.
      const std::string terminated = field.substr(0, static_cast<std::size_t>(width));
      const char* reference = terminated.c_str();
      long double expected = -1;
      ASSERT_EQ(ScanNumber(reference, -1, MakeCode(KindReal, 'L', RadixDecimal), &expected, '.', '\0'), 1);
      // Confirms that the entire cut text belongs to the number. If the reference stopped earlier,
      // the reads below would not reach the width and would prove nothing about it.
      ASSERT_EQ(reference - terminated.c_str(), width);

      // Exactly width bytes with no terminator, so a read of one more character leaves the
      // allocation, where a memory checker can catch it. The longer text below catches the same
      // mistake without such a tool, through a changed value or cursor.
      const auto block = std::make_unique<char[]>(static_cast<std::size_t>(width));
      std::memcpy(block.get(), field.data(), static_cast<std::size_t>(width));
      const std::string longer = terminated + "7777";
      for (const char* text : {static_cast<const char*>(block.get()), longer.c_str()}) {
        const char* cursor = text;
        long double value = -1;
        ASSERT_EQ(ScanNumber(cursor, width, MakeCode(KindReal, 'L', RadixDecimal), &value, '.', '\0'), 1);
        EXPECT_EQ(cursor - text, width);
        EXPECT_EQ(BitsOf(value), BitsOf(expected));
      }
    }
  }
}

// The adjustment is added to the power of ten: 12.5 with 4 becomes 12.5*10^4 = 125000. With -3 the
// result 0.0125 has no exact binary form, so it is compared with the model's bits instead of a
// literal. A width of 0 reads nothing and leaves the cursor in place.
TEST(ScanNumberReals, ScanRealDigitsAddsTheScaleAdjustment) {
  const char* text = "12.5x";
  const char* cursor = text;
  long double value = 0;
  ASSERT_EQ(ScanRealDigits(cursor, Ample, 4, '.', '\0', value), 1);
  EXPECT_EQ(value, 125000.0L);
  EXPECT_EQ(cursor, text + 4);
  cursor = text;
  ASSERT_EQ(ScanRealDigits(cursor, Ample, -3, '.', '\0', value), 1);
  EXPECT_EQ(BitsOf(value), BitsOf(ModelReal("12.5", '\0', -3)));
  cursor = text;
  EXPECT_EQ(ScanRealDigits(cursor, 0, 0, '.', '\0', value), 0);
  EXPECT_EQ(cursor, text);
}

TEST(ScanNumberReals, ReadInExtendedPrecisionWhateverTheCallersModeAndRestoreIt) {
  const std::string texts[] = {"0.1", "2.5e-7", "123456789012345678901234567890", "1e4000", "7e-4000"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    // Computed before the caller's mode is changed, so the reference is not itself rounded in the
    // truncating 53-bit mode.
    const long double expected = ModelReal(text, '\0');
    // Puts the previous control word back when the iteration ends, also when an ASSERT leaves the
    // test early, so later iterations and tests do not inherit the truncating mode.
    ControlWordScope callerMode(DoubleTruncateMode);
    // Flags are sticky, so they are cleared first. What the check below finds can then only have
    // been raised after this point.
    ClearFlags();
    const char* cursor = text.c_str();
    long double value = 0;
    ASSERT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'L', RadixDecimal), &value, '.', '\0'), 1);
    EXPECT_EQ(ControlWord(), DoubleTruncateMode);
    EXPECT_EQ(StatusFlags(), 0) << "flags raised while scanning stay raised";
    EXPECT_EQ(BitsOf(value), BitsOf(expected));
  }
}

// The modifier selects the size: 'h' is a 4-byte Single, 'l' an 8-byte Double, 'H' a 6-byte Real
// and 'L' a 10-byte Extended. A finite value that rounds past the largest Single or Double raises,
// while infinity is stored there as it is. The Real format takes neither INF nor NAN, so both
// raise. Values too small become zero without an error, and "1e5000" into Extended is stored
// without raising.
TEST(ScanNumberReals, StoreEachSizeAndRaiseOverflowForFiniteValuesTooLarge) {
  struct StoreCase {
    const char* name;
    char modifier;
    const char* text;
    bool overflows;
  };
  const StoreCase cases[] = {
      {"1e39 into Single", 'h', "1e39", true},
      {"just above the Single rounding limit", 'h', "3.4028236e38", true},
      {"just below the Single rounding limit", 'h', "3.4028235e38", false},
      {"1e39 into Double", 'l', "1e39", false},
      {"1e309 into Double", 'l', "1e309", true},
      {"just above the Double rounding limit", 'l', "1.7976931348623159e308", true},
      {"largest Double", 'l', "1.7976931348623157e308", false},
      {"INF into Single", 'h', "INF", false},
      {"INF into Double", 'l', "-INF", false},
      {"INF into Real", 'H', "INF", true},
      {"NAN into Real", 'H', "NAN", true},
      {"1e39 into Real", 'H', "1e39", true},
      {"1e38 into Real", 'H', "1e38", false},
      {"1e-40 into Real", 'H', "1e-40", false},
      {"1e-50 into Single", 'h', "1e-50", false},
      {"1e5000 into Extended", 'L', "1e5000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char buffer[16];
    std::memset(buffer, 0xCC, sizeof buffer);
    const char* cursor = c.text;
    const ConversionCode code = MakeCode(KindReal, c.modifier, RadixDecimal);
    // Overflow rows run in the truncating mode, which checks two things at once: the rounding
    // limit does not move with the caller's mode, and the mode is back in place after the
    // exception has left ScanNumber.
    if (c.overflows) {
      ControlWordScope callerMode(DoubleTruncateMode);
      // The lambda receives the destination from the helper instead of using the local buffer, and
      // starts from the row's cursor, which has not been moved yet.
      checks::ExpectOverflowLeavesDestination(
          [&](void* destination) { ScanNumber(cursor, Ample, code, destination, '.', '\0'); });
      EXPECT_EQ(ControlWord(), DoubleTruncateMode);
      continue;
    }
    ASSERT_EQ(ScanNumber(cursor, Ample, code, buffer, '.', '\0'), 1);
    const long double value = ModelReal(c.text, '\0');
    std::size_t size = 0;
    switch (c.modifier) {
      case 'h': {
        // Expected bytes come from the C library: the text is read as long double and then
        // narrowed, the same two steps as reading in extended precision and storing a Single.
        // Parsing directly to float could round differently near a tie.
        const float expected = static_cast<float>(std::strtold(c.text, nullptr));
        EXPECT_EQ(std::memcmp(buffer, &expected, 4), 0);
        size = 4;
        break;
      }
      case 'l': {
        const double expected = static_cast<double>(std::strtold(c.text, nullptr));
        EXPECT_EQ(std::memcmp(buffer, &expected, 8), 0);
        size = 8;
        break;
      }
      case 'H':
        // Below 2^-128, about 2.9e-39, a Real is expected to be six zero bytes, which is the case
        // for "1e-40". For "1e38" the stored value is loaded back and compared by ratio, with a
        // tolerance of 2^-40, because the format holds fewer digits than Extended.
        if (value < 0x1p-128L) {
          for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], 0) << "byte " << i;
        } else {
          EXPECT_NEAR(static_cast<double>(LoadReal48(buffer) / value), 1.0, 0x1p-40);
        }
        size = 6;
        break;
      case 'L':
        EXPECT_EQ(BitsOf(*reinterpret_cast<long double*>(buffer)), BitsOf(value));
        size = 10;
        break;
    }
    // Size was set by the modifier's case above, and the bytes beyond it must still hold the fill.
    // For Extended this also shows that just 10 bytes are written, not the padded size of a long
    // double.
    for (std::size_t i = size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xCC) << "byte " << i;
  }
}

// Checks the stored bytes directly, where the previous test only loads the value back. The last
// row shows that a negative number too small for the format becomes plain zero and does not keep
// its sign.
TEST(ScanNumberReals, RealModifierHStoresTheSixByteLayout) {
  struct Case {
    const char* text;
    std::array<unsigned char, 6> bytes;
  };
  const Case cases[] = {
      {"1.5", {0x81, 0, 0, 0, 0, 0x40}}, {"-10", {0x84, 0, 0, 0, 0, 0xA0}}, {"0.75", {0x80, 0, 0, 0, 0, 0x40}},
      {"0", {0, 0, 0, 0, 0, 0}},         {"-1e-40", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Two bytes longer than the format, so that a store of 8 bytes instead of 6 would be noticed
    // in the checks at the end.
    std::array<unsigned char, 8> buffer;
    buffer.fill(0xCC);
    const char* cursor = c.text;
    ASSERT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'H', RadixDecimal), buffer.data(), '.', '\0'), 1);
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), buffer.begin()));
    EXPECT_EQ(buffer[6], 0xCC);
    EXPECT_EQ(buffer[7], 0xCC);
  }
}

// "1e39" into a Single raises when it is stored, but Suppressed skips the store and with it the
// range check. The number is still consumed up to the space and reported as read.
TEST(ScanNumberReals, SuppressedRealStoresNothingAndNeverOverflows) {
  const char* text = "1e39 ";
  const char* cursor = text;
  float value = 3.0f;
  EXPECT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'h', RadixDecimal | Suppressed), &value, '.', '\0'), 1);
  EXPECT_EQ(cursor, text + 4);
  EXPECT_EQ(value, 3.0f);
}

// Integers without a modifier store 32 bits, but a real without one has no size to store. The text
// is still read to its end and the result is 1, so success here does not mean that the destination
// was written.
TEST(ScanNumberReals, RealWithoutModifierStoresNothing) {
  const char* text = "2.5";
  const char* cursor = text;
  double value = 3.0;
  EXPECT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 0, RadixDecimal), &value, '.', '\0'), 1);
  EXPECT_EQ(value, 3.0);
  EXPECT_EQ(*cursor, '\0');
}

// ---------------------------------------------------------------------------
// ScanNumber: currency

TEST(ScanNumberCurrency, ScalesByTenThousandAndRoundsTiesToEven) {
  // Value is the stored integer, which is the amount times 10000: 1.5 becomes 15000.
  struct CurrencyCase {
    const char* text;
    char thousandSeparator;
    int result;
    Currency value;
    std::ptrdiff_t stop;
  };
  // The rounding rows are ties after scaling: 0.00005 gives 0.5 and rounds to 0, 0.00015 gives 1.5
  // and rounds to 2, and 0.00025 gives 2.5 and rounds to 2 as well. The two long amounts are the
  // ends of the signed 64-bit range. INF is refused before a character is consumed, although a
  // real accepts it.
  const CurrencyCase cases[] = {
      {"1.5", ',', 1, 15000, 3},
      {"-2.5", ',', 1, -25000, 4},
      {"12", ',', 1, 120000, 2},
      {"0.00005", ',', 1, 0, 7},
      {"0.00015", ',', 1, 2, 7},
      {"0.00025", ',', 1, 2, 7},
      {"-0.00015", ',', 1, -2, 8},
      {"1,234.5678", ',', 1, 12345678, 10},
      {"1,234.5678", '\0', 1, 10000, 1},
      {"INF", ',', 0, 0, 0},
      {"922337203685477.5807", ',', 1, 9223372036854775807, 20},
      {"-922337203685477.5808", ',', 1, std::numeric_limits<Currency>::min(), 21},
      {"2e3", ',', 1, 20000000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    Currency value = 77;
    // No flags are passed, yet commas group digits: for currency the separator argument alone
    // decides. With '\0' in its place, "1,234.5678" stops after the 1 and stores 10000.
    EXPECT_EQ(ScanNumber(cursor, Ample, MakeCode(KindCurrency, 0, 0), &value, '.', c.thousandSeparator), c.result);
    EXPECT_EQ(cursor - c.text, c.stop);
    EXPECT_EQ(value, c.result == 1 ? c.value : 77);
  }
}

// The first two amounts are one ten-thousandth beyond the ends of the range: scaled by 10000, the
// first is exactly 2^63, one more than the largest Currency. "1e6000" already reads as infinity,
// and "1e300" is finite but far too large.
TEST(ScanNumberCurrency, AmountOutsideTheRangeRaisesOverflowAndStoresNothing) {
  for (const char* text : {"922337203685477.5808", "-922337203685477.5809", "1e6000", "1e300"}) {
    SCOPED_TRACE(text);
    const char* cursor = text;
    Currency value = 77;
    EXPECT_THROW(
        {
          try {
            ScanNumber(cursor, Ample, MakeCode(KindCurrency, 0, 0), &value, '.', ',');
          } catch (const EOverflow& e) {
            // The message is checked here because EXPECT_THROW looks only at the type. The rethrow
            // is needed for EXPECT_THROW to see the exception at all.
            EXPECT_STREQ(e.what(), "Floating point overflow");
            throw;
          }
        },
        EOverflow);
    EXPECT_EQ(value, 77);
    cursor = text;
    // The same text with Suppressed returns 1 and raises nothing, because the range matters only
    // when a value is stored.
    EXPECT_EQ(ScanNumber(cursor, Ample, MakeCode(KindCurrency, 0, Suppressed), &value, '.', ','), 1);
    EXPECT_EQ(value, 77);
  }
}

// ---------------------------------------------------------------------------
// Long digit runs

// What one reader made of one text: its result, how far it read, the bytes
// it stored and the exception it raised, if any.
struct Reading {
  // The starting values stand for "not reported": a read that raises leaves result at -99, and
  // consumed at -1 unless it was set before the raise.
  std::int64_t result = -99;
  std::int64_t consumed = -1;
  std::string bytes;
  std::string error;
  // Compares result, count, bytes and error together, so two readings are equal only if they also
  // left the same bytes behind.
  bool operator==(const Reading&) const = default;
};

// Lets the test library print a reading when a comparison fails. Bytes are taken as unsigned char
// so that values from 0x80 up do not print as negative numbers widened to int.
std::ostream& operator<<(std::ostream& out, const Reading& r) {
  out << "result " << r.result << ", read " << r.consumed << ", bytes";
  for (const unsigned char b : r.bytes) out << ' ' << std::hex << static_cast<int>(b) << std::dec;
  return out << (r.error.empty() ? "" : ", raised ") << r.error;
}

// Runs a read into a 16-byte block filled with 0xA5 and keeps its bytes.
Reading ReadInto(std::size_t bytes, const std::function<std::int64_t(void*, std::int64_t&)>& read) {
  // The callback gets the block as its destination and r.consumed by reference. The bytes are
  // copied after the catch, so a read that raised shows the untouched 0xA5 fill, and a partial
  // store before the raise would make the comparison fail. The count passed in must not exceed 16.
  unsigned char block[16];
  std::memset(block, 0xA5, sizeof block);
  Reading r;
  try {
    r.result = read(block, r.consumed);
  } catch (const Exception& e) {
    r.error = std::string(e.ClassName()) + ": " + e.what();
  }
  r.bytes.assign(reinterpret_cast<const char*>(block), bytes);
  return r;
}

// Gives the different engines one shape, text in and Reading out, so the long-run test can loop
// over them. The name appears in the trace of a failure.
struct LongDigitReader {
  std::string name;
  std::function<Reading(const std::string&)> read;
  bool groups = false;  // whether it reads thousand groups
};

// An amount in the default currency layouts: "$1" and "($1)".
std::string WithCurrencyString(const std::string& amount) {
  // Negative amounts lose their minus sign and go into parentheses: "-0.5" becomes "($0.5)" and
  // "0.5" becomes "$0.5". The text must not be empty of digits for the layout to make sense; the
  // callers here pass complete numbers.
  return amount[0] == '-' ? "($" + amount.substr(1) + ")" : "$" + amount;
}

// The lambda keeps the pattern as a pointer, so the pattern must outlive the reader; the callers
// pass string literals. The bytes argument must match the size that the pattern's modifier stores,
// since it decides how much of the block is compared.
LongDigitReader Sscanf(const char* pattern, std::size_t bytes) {
  return {std::string("sscanf ") + pattern, [=](const std::string& text) {
            return ReadInto(bytes, [&](void* destination, std::int64_t& consumed) {
              // sscanfCore advances both pointers, so it works on local copies. The distance that
              // the input pointer has moved is the number of characters read.
              const char* input = text.c_str();
              const char* cursor = pattern;
              void* const destinations[] = {destination};
              const std::int32_t count = sscanfCore(input, cursor, destinations);
              consumed = input - text.c_str();
              return count;
            });
          }};
}

LongDigitReader Fscanf(const char* pattern, std::size_t bytes) {
  return {std::string("fscanf ") + pattern, [=](const std::string& text) {
            return ReadInto(bytes, [&](void* destination, std::int64_t& consumed) {
              TMemoryStream stream;
              stream.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
              // Writing leaves the stream position at the end of the data, so it has to go back to
              // the start or the scan would find nothing to read. Afterwards the position serves
              // as the count of characters consumed.
              stream.Seek(0, soBeginning);
              const char* cursor = pattern;
              void* const destinations[] = {destination};
              const std::int32_t count = fscanfCore(stream, cursor, destinations);
              consumed = stream.Position();
              return count;
            });
          }};
}

// DeFormat's reals into a vtExtended, its amounts into a vtCurrency.
LongDigitReader DeFormatInto(const char* pattern, bool currency) {
  return {std::string("DeFormat ") + pattern, [=](const std::string& text) {
            return ReadInto(currency ? 8 : 10, [&](void* destination, std::int64_t& consumed) {
              const char* input = text.c_str();
              const char* cursor = pattern;
              // The element carries a pointer typed for the directive: an 8-byte Currency for
              // amounts or a 10-byte Extended for reals, matching the byte count passed to
              // ReadInto. It is handed over as a list of one element and must live until the call
              // returns.
              const TVarRec element = currency ? TVarRec::FromCurrency(static_cast<Currency*>(destination))
                                               : TVarRec::FromExtended(static_cast<Extended*>(destination));
              const std::int32_t count = DeFormatCore(input, static_cast<std::int32_t>(text.size()), cursor,
                                                      static_cast<std::int32_t>(std::strlen(pattern)), {&element, 1},
                                                      '.', ',');
              consumed = input - text.c_str();
              return count;
            });
          }};
}

std::vector<LongDigitReader> LongDigitReaders() {
  std::vector<LongDigitReader> readers;
  // The number after each pattern is the size of its destination: 4 bytes without a modifier or
  // with h, 8 with l, 10 with L and 6 with H.
  for (const char* pattern : {"%e", "%f", "%g", "%E", "%G", "%hf"}) readers.push_back(Sscanf(pattern, 4));
  for (const char* pattern : {"%le", "%lf", "%lg"}) readers.push_back(Sscanf(pattern, 8));
  for (const char* pattern : {"%Le", "%Lf", "%Lg"}) readers.push_back(Sscanf(pattern, 10));
  for (const char* pattern : {"%He", "%Hf", "%Hg"}) readers.push_back(Sscanf(pattern, 6));
  readers.push_back(Fscanf("%f", 4));
  readers.push_back(Fscanf("%lg", 8));
  readers.push_back(Fscanf("%Le", 10));
  readers.push_back(Fscanf("%Hf", 6));
  for (const char* pattern : {"%e", "%f", "%g", "%n"}) readers.push_back(DeFormatInto(pattern, false));
  // Marks the reader added last. In the loop above that is "%n", so its place at the end of the
  // list matters: moving it would set the flag on a directive that takes no groups.
  readers.back().groups = true;
  readers.push_back(DeFormatInto("%m", true));
  readers.back().groups = true;
  readers.push_back({"DeFormat %M",
                     [](const std::string& text) {
                       const std::string amount = WithCurrencyString(text);
                       // The count refers to the decorated text, which is longer than the plain
                       // one by the currency sign and perhaps the parentheses. A complete read is
                       // reported as the plain length, which the test expects; a partial read
                       // keeps its own count.
                       Reading r = DeFormatInto("%M", true).read(amount);
                       if (r.consumed == static_cast<std::int64_t>(amount.size()))
                         r.consumed = static_cast<std::int64_t>(text.size());
                       return r;
                     },
                     true});
  readers.push_back({"TextToCurrency",
                     [](const std::string& text) {
                       const std::string amount = WithCurrencyString(text);
                       Reading r = ReadInto(8, [&](void* destination, std::int64_t& consumed) {
                         // TextToCurrency returns its value and has no cursor, so the value is
                         // copied into the block by hand and the full length is reported. If it
                         // raises, neither step happens and the block keeps its fill.
                         const Currency value = TextToCurrency(AnsiString(amount));
                         std::memcpy(destination, &value, sizeof value);
                         consumed = static_cast<std::int64_t>(text.size());
                         return 1;
                       });
                       // The message quotes the text; compare the rest.
                       if (const auto at = r.error.find(amount); at != std::string::npos)
                         r.error.replace(at, amount.size(), "<text>");
                       // With the quoted text replaced, a raise for the long form and one for its
                       // short form give the same message and can be compared.
                       return r;
                     },
                     true});
  readers.push_back({"ScanNumber L with groups",
                     [](const std::string& text) {
                       return ReadInto(10, [&](void* destination, std::int64_t& consumed) {
                         const char* cursor = text.c_str();
                         const int result = ScanNumber(cursor, Ample, MakeCode(KindReal, 'L', RadixDecimal | Thousands),
                                                       destination, '.', ',');
                         consumed = cursor - text.c_str();
                         return result;
                       });
                     },
                     true});
  return readers;
}

std::string Repeated(char c, std::size_t count) { return std::string(count, c); }

// Numbers whose digits, every one folded as V*10+d, drive V to infinity or
// the power of ten past -5119: each is read as the same number written with
// only the digits a 64-bit integer gathers (19 or 20), the rest moving the
// exponent. Some are still out of the format's range that way and stay
// infinite or zero, as a number of that size is.
struct LongDigitCase {
  // Text and kept must denote the same number as far as the gathered digits go. Twenty digits are
  // kept where they fit in 64 bits, otherwise nineteen: twenty ones fit below 2^64, but twenty
  // threes do not.
  const char* name;
  std::string text;
  std::string kept;  // the same number with the dropped digits moved into the exponent
  bool finite;       // whether the value is finite and not zero
};

// The table is built once, on the first call. The exponents follow from counting dropped digits:
// 23 digits and 4920 zeros are 4943, of which 20 stay, so 4923 are dropped and e-4930 becomes e-7.
// Likewise "25" with 200 zeros keeps 19 of 202 digits, and -5130+183 is -4947. In a fraction,
// dropped digits after the point do not change the exponent, so the thirds simply become shorter.
const std::vector<LongDigitCase>& LongDigitCases() {
  static const std::vector<LongDigitCase> cases = {
      {"one with 4933 zeros after the point", "1." + Repeated('0', 4933), "1", true},
      {"one with 5120 zeros after the point", "1." + Repeated('0', 5120), "1", true},
      {"a third in 6000 digits", "0." + Repeated('3', 6000), "0.3333333333333333333", true},
      {"a ninth as 0.1 and 6000 ones", "0.1" + Repeated('1', 6000), "0.11111111111111111111", true},
      {"a minus sign", "-0." + Repeated('6', 7000), "-0.6666666666666666666", true},
      {"5001 integer digits brought back by the exponent", "1" + Repeated('0', 5000) + "e-5000", "1", true},
      {"digits past the twentieth", "12345678901234567890123" + Repeated('0', 4920) + "e-4930",
       "12345678901234567890e-7", true},
      {"a power past -5119 that the dropped digits bring back", "25" + Repeated('0', 200) + "e-5130",
       "2500000000000000000e-4947", true},
      {"a million written with groups and 5000 zeros after the point", "1,000,000." + Repeated('0', 5000), "1000000",
       true},
      {"4933 nines are too large for the format", Repeated('9', 4933), "9999999999999999999e4914", false},
      {"a number below the format's range stays zero", "0." + Repeated('0', 5200) + "1" + Repeated('0', 300),
       "10000000000000000000e-5220", false},
      {"groups past the format's range with a long fraction",
       "1" +
           [] {
             std::string groups;
             for (int i = 0; i < 1700; ++i) groups += ",000";
             return groups;
           }() +
           "." + Repeated('0', 5200) + "5",
       "1000000000000000000e5082", false},
  };
  return cases;
}

TEST(LongDigitRuns, ReadAsTheDigitsThatMatterWithTheRestMovingTheExponentInEveryDirectiveAndEngine) {
  // TextToCurrency takes no separators or currency sign as arguments, so the test pins the
  // settings to their defaults, which match the "$1" and "($1)" layouts built above.
  FormatSettingsScope settings(FormatSettingsScope::FromDefaults);
  const std::vector<LongDigitReader> readers = LongDigitReaders();
  for (const LongDigitCase& c : LongDigitCases()) {
    SCOPED_TRACE(c.name);
    for (const LongDigitReader& reader : readers) {
      if (c.text.find(',') != std::string::npos && !reader.groups) continue;
      SCOPED_TRACE(reader.name);
      const Reading got = reader.read(c.text);
      // The short form goes through the same reader, so a directive that narrows, rounds or raises
      // does so on both sides, and the table needs no expected value for each destination type.
      Reading expected = reader.read(c.kept);
      // Every character is read (TextToCurrency counts none; a store that
      // raises leaves the count unknown), and what is stored or raised is
      // what the short form gives.
      if (got.error.empty()) {
        EXPECT_EQ(got.consumed, static_cast<std::int64_t>(c.text.size()));
      }
      // The short text has another length, so its count cannot match and is overwritten before the
      // comparison. The count for the long text has been checked just above, where no error was
      // raised.
      expected.consumed = got.consumed;
      EXPECT_EQ(got, expected);
    }
    // The extended value itself: finite and non-zero where the number fits.
    const char* cursor = c.text.c_str();
    // Read separately as Extended because the comparison above would also pass if both forms
    // wrongly came out as zero or infinity. A row marked finite must be neither.
    Extended value = 0;
    ASSERT_EQ(ScanNumber(cursor, Ample, MakeCode(KindReal, 'L', RadixDecimal | Thousands), &value, '.', ','), 1);
    EXPECT_EQ(value != 0 && !std::isinf(value), c.finite);
  }
}

TEST(LongDigitRuns, KeepTheExactValuesOfTheirShortForms) {
  // The values that the short forms above stand for, so that the table does
  // not rest on the reader of short forms alone.
  struct Exact {
    // Each row carries two expected values, since narrowing to Double rounds the extended value
    // again.
    std::string text;
    double asDouble;
    long double asExtended;
  };
  const Exact cases[] = {
      {"1." + Repeated('0', 4933), 1.0, 1.0L},
      {"1." + Repeated('0', 5120), 1.0, 1.0L},
      {"0." + Repeated('3', 6000), 1.0 / 3.0, 0.3333333333333333333L},
      {"0.1" + Repeated('1', 6000), 1.0 / 9.0, 0.11111111111111111111L},
      {"1" + Repeated('0', 5000) + "e-5000", 1.0, 1.0L},
      {"1,000,000." + Repeated('0', 5000), 1e6, 1e6L},
  };
  FormatSettingsScope settings(FormatSettingsScope::FromDefaults);
  for (const Exact& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    // sscanf takes no thousand groups.
    if (c.text.find(',') == std::string::npos) {
      // Equality is exact, with no tolerance: 6000 threes must give the very Double that 1.0 / 3.0
      // gives.
      double d = 0;
      EXPECT_EQ(sscanf(c.text.c_str(), "%lf", {&d}), 1);
      EXPECT_EQ(d, c.asDouble);
    }
    long double x = 0;
    // The "%n" directive takes groups, so the text with commas is read here as well, into an
    // Extended that is also compared exactly.
    EXPECT_EQ(DeFormat(AnsiString(c.text), "%n", {TVarRec::FromExtended(&x)}), 1);
    EXPECT_EQ(x, c.asExtended);
  }
  // Currency keeps four decimals as an integer: one dollar is 10000, and a third scales to
  // 3333.33..., which rounds to 3333.
  EXPECT_EQ(TextToCurrency(AnsiString("$1." + Repeated('0', 4933))), 10000);
  EXPECT_EQ(TextToCurrency(AnsiString("$0." + Repeated('3', 6000))), 3333);
}

TEST(LongDigitRuns, AHundredMegabytesOfThirdsReadInLinearTime) {
  // 100 MB of digits after "0.": the digits past the twentieth are only
  // counted, so this takes about as long as reading the bytes.
  const std::string text = "0." + Repeated('3', std::size_t{100} << 20);
  // The first read goes through sscanf into a Double and checks only the value.
  double d = 0;
  EXPECT_EQ(sscanf(text.c_str(), "%lf", {&d}), 1);
  EXPECT_EQ(d, 1.0 / 3.0);
  long double x = 0;
  // The second read calls sscanfCore directly because it exposes the input pointer. That pointer
  // has to reach the end of the text, which shows that the digits beyond the kept ones were
  // consumed and not left for the next directive.
  const char* input = text.c_str();
  const char* pattern = "%Lg";
  void* const destinations[] = {&x};
  EXPECT_EQ(sscanfCore(input, pattern, destinations), 1);
  EXPECT_EQ(input, text.c_str() + text.size());
  EXPECT_EQ(x, 0.3333333333333333333L);
}

}  // namespace
}  // namespace brindle
