// Differential tests: the number readers, the sscanf engine and the directive parsers against models of their rules.
//
// The real reader's model is the shared one (real_reader_model.h); the
// stores, ScanNumber and the directive parsers have theirs below. The library
// gathers digits in integers, scales in integer arithmetic and narrows
// without the x87 unit where it can; these tests check over many generated
// fields that none of that changes a bit, and that reading a long run again
// from the digits a 64-bit integer gathers changes nothing but the values
// that folding every digit made infinite or zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "brindle/conversion.h"
#include "brindle/detail/directive_rules.h"
#include "brindle/exceptions.h"
#include "brindle/number_scan.h"
#include "brindle/sscanf.h"
#include "brindle/strings.h"
#include "real_reader_model.h"
#include "x87_words.h"

namespace brindle {
namespace {

// The largest 32-bit width. It is longer than any field generated here, so in these tests it acts
// as no bound. A negative width is the other way to ask for none, and several tests run both.
constexpr std::int32_t Ample = 2147483647;

using x87test::ClearFlags;
using x87test::ControlWord;
using x87test::SetControlWord;
using x87test::StatusFlags;

// The 6-byte Real from its byte table: 40 significant bits rounded ties away.
void ModelReal48(long double x, unsigned char* out) {
  // Infinity and NaN have no pattern in the 6-byte format, so they raise the overflow error. The
  // throw comes before the memset, so out keeps its old bytes.
  if (std::isnan(x) || std::isinf(x)) throw EOverflow();
  // Six zero bytes are the format's zero. Both early returns below rely on this: a zero of either
  // sign, and a value too small for the exponent byte, leave exactly these bytes.
  std::memset(out, 0, 6);
  if (x == 0) return;
  int k = 0;
  const long double m = std::frexp(std::fabs(x), &k);  // x = m * 2^k, m in [0.5, 1)
  // m has at most 64 significant bits in the extended format, so m * 2^64 is a whole number in
  // [2^63, 2^64) and the conversion loses nothing. The only rounding is the one on the next line.
  const auto s = static_cast<std::uint64_t>(std::ldexp(m, 64));
  // Adding 2^23, half of the 24 bits about to be dropped, rounds the magnitude with ties away from
  // zero. The sum can pass 2^64 when s is close to its top, hence the 128-bit type.
  __extension__ unsigned __int128 kept = (static_cast<unsigned __int128>(s) + (std::uint64_t{1} << 23)) >> 24;
  // Rounding up a significand of all ones carries into bit 40. Halving it to 2^39 and raising k
  // keeps the value and restores the 40-bit form that the fraction below expects.
  if (kept >> 40) {
    kept >>= 1;
    ++k;
  }
  // value = kept / 2^39 * 2^(k - 1)
  const int biased = k - 1 + 129;
  if (biased > 255) throw EOverflow();
  if (biased < 1) return;
  // The top bit is always set and so is not stored, which leaves 39 bits: 32 in bytes 1 to 4 and 7
  // in byte 5 under the sign. For -2.5, m is 0.625 and k is 2, so the biased exponent is 130, the
  // fraction is 2^37, and the bytes are 82 00 00 00 00 A0.
  const auto fraction = static_cast<std::uint64_t>(kept) - (std::uint64_t{1} << 39);
  out[0] = static_cast<unsigned char>(biased);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<unsigned char>(fraction >> (8 * i));
  out[5] = static_cast<unsigned char>(((fraction >> 32) & 0x7F) | (std::signbit(x) ? 0x80 : 0));
}

// Narrows x to the size the modifier names and writes only that many bytes: 6 for H, 4 for h, 8
// for l and 10 for L. Any other modifier writes nothing. The caller compares whole buffers, so the
// number of bytes written is part of the result.
void ModelStoreReal(long double x, char modifier, unsigned char* out) {
  model::Mode mode;
  switch (modifier) {
    case 'H': ModelReal48(x, out); break;
    case 'h': {
      // The volatile object forces the value into float format before the test, so the range
      // checked is that of a float and not that of a wider register. A finite 1e39 becomes
      // infinite here and throws, while an x that was already infinite is stored as infinity.
      const volatile float f = static_cast<float>(x);
      if (std::isinf(f) && !std::isinf(x)) throw EOverflow();
      const float g = f;
      std::memcpy(out, &g, 4);
      break;
    }
    case 'l': {
      const volatile double d = static_cast<double>(x);
      if (std::isinf(d) && !std::isinf(x)) throw EOverflow();
      const double g = d;
      std::memcpy(out, &g, 8);
      break;
    }
    // An extended value has 10 bytes of content inside a larger object. Copying sizeof x would
    // also copy padding, whose bytes are not defined and would make the comparison unreliable.
    case 'L': std::memcpy(out, &x, 10); break;
    default: break;
  }
}

// ScanNumber as written, with the library's decisions where the text leaves
// a choice: a sign or prefix is taken only inside the width and one that
// uses the width up fails the field; currency outside the 64-bit range
// raises the overflow error.
int ModelScanNumber(const char*& cursor, std::int32_t width, ConversionCode code, unsigned char* out,
                    char decimalSeparator, char thousandSeparator) {
  // A negative width means no bound. The 64-bit count cannot run out on a real text, so the loops
  // below need no separate unbounded case. A width of zero stays zero and fails each kind of
  // field.
  std::int64_t remaining = width < 0 ? std::numeric_limits<std::int64_t>::max() : width;
  bool negative = false;
  // The sign is consumed even if the field then fails. On "-5" with width 1 the cursor ends after
  // the minus and the result is 0, because nothing of the width is left for a digit.
  if (remaining > 0 && (*cursor == '+' || *cursor == '-')) {
    negative = *cursor == '-';
    ++cursor;
    --remaining;
  }
  // A code that is not positive reads the field and moves the cursor as usual but leaves out
  // untouched. The return value is still 1, so a caller that counts stored fields must look at the
  // code as well.
  const bool store = code > 0;
  switch (KindOf(code)) {
    case KindInteger: {
      unsigned radix = 10;
      // A single radix flag fixes the radix and takes no prefix, so "0x1F" under RadixHex alone
      // reads 0 and stops at the x. Any other combination lets the text choose: $ and 0x select 16
      // whichever flags are combined, and a leading zero selects 8 only if RadixOctal is among
      // them.
      const ConversionCode radixFlags = code & (RadixHex | RadixDecimal | RadixOctal);
      if (radixFlags == RadixHex) {
        radix = 16;
      } else if (radixFlags == RadixOctal) {
        radix = 8;
      } else if (radixFlags != RadixDecimal) {
        if (remaining >= 1 && *cursor == '$') {
          ++cursor;
          --remaining;
          radix = 16;
        } else if (remaining >= 2 && cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) {
          cursor += 2;
          remaining -= 2;
          radix = 16;
        } else if (remaining >= 1 && cursor[0] == '0' && (code & RadixOctal) != 0) {
          // The zero is not consumed, because it is also the first digit. A lone "0" therefore
          // still reads as a field with the value 0, and "08" reads 0 and stops at the 8.
          radix = 8;
        }
      }
      // A prefix can use the width up. "0x1F" with width 2 fails with the cursor on the 1, while
      // width 1 has no room for the prefix and reads the single digit 0.
      if (remaining <= 0) return 0;
      std::uint64_t value = 0;
      const char* p = cursor;
      for (;;) {
        const char c = *p;
        // 99 is above every radix, so a character that is no digit ends the loop through the same
        // test as a digit too large for the radix.
        unsigned digit = 99;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= radix) break;
        // Long runs wrap modulo 2^64 without an error, which unsigned arithmetic defines. The
        // library is held to the same wrapped value.
        value = value * radix + digit;
        ++p;
        if (--remaining == 0) break;
      }
      if (p == cursor) return 0;
      cursor = p;
      // Negation is also done modulo 2^64, so "-1" becomes all ones and its low 1, 2, 4 or 8 bytes
      // are all -1 in the chosen size.
      if (negative) value = 0 - value;
      if (store) {
        // The size comes from the modifier alone, and higher bits are dropped without a range
        // check: "300" with H stores 44. No modifier and l both give 4 bytes.
        const std::size_t bytes = ModifierOf(code) == 'H'   ? 1
                                  : ModifierOf(code) == 'h' ? 2
                                  : ModifierOf(code) == 'L' ? 8
                                                            : 4;
        std::memcpy(out, &value, bytes);  // little-endian: the low bytes
      }
      return 1;
    }
    case KindReal: {
      if (remaining <= 0) return 0;
      long double value;
      // Only these upper-case words count, and all three characters must fit in the width. The
      // tests go left to right, so a terminating zero stops them before a later character is read.
      if (remaining >= 3 && ((cursor[0] == 'I' && cursor[1] == 'N' && cursor[2] == 'F') ||
                             (cursor[0] == 'N' && cursor[1] == 'A' && cursor[2] == 'N'))) {
        const std::uint32_t bits = cursor[0] == 'I' ? 0x7F800000u : 0x7FC00000u;
        float special;
        std::memcpy(&special, &bits, 4);
        value = special;
        cursor += 3;
      } else if (!model::RealDigits(cursor, remaining, 0, decimalSeparator,
                                    (code & Thousands) != 0 ? thousandSeparator : '\0', value)) {
        return 0;
      }
      if (negative) value = -value;
      if (store) ModelStoreReal(value, ModifierOf(code), out);
      return 1;
    }
    case KindCurrency: {
      if (remaining <= 0) return 0;
      long double value;
      if (!model::RealDigits(cursor, remaining, 4, decimalSeparator, thousandSeparator, value)) return 0;
      // A suppressed amount returns before the range test, so an amount too large for 64 bits
      // raises the overflow error only when it would be stored. The scale of 4 passed above makes
      // "1.5" the stored integer 15000.
      if (!store) return 1;
      model::Mode mode;
      if (negative) value = -value;
      const long double rounded = std::nearbyint(value);
      // The upper bound is strict because 2^63 itself does not fit. The test must come before the
      // cast, since converting an out-of-range value to an integer is undefined. Written as a
      // negated condition, it also rejects NaN.
      if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L)) throw EOverflow();
      const auto amount = static_cast<std::int64_t>(rounded);
      std::memcpy(out, &amount, 8);
      return 1;
    }
    default: return 0;
  }
}

// One field of the generator: digits, groups, separator, fraction, exponent.
struct FieldGenerator {
  // The seed is fixed and each test builds its own generator, so a failing field comes up again on
  // the next run. Adding or removing a call to Below shifts every field after it.
  std::mt19937_64 random{20240611};

  int Below(int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); }

  std::string Digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + Below(10));
    return text;
  }

  // Mantissa lengths weighted towards the 19/20-digit border.
  int MantissaLength() {
    // 2^64 - 1 has 20 digits, so 19 digits always fit in a 64-bit integer and 20 may not; half the
    // cases reach or pass that border. The first case can give no digits at all, which yields
    // fields such as ".5" or a lone sign.
    switch (Below(6)) {
      case 0: return Below(4);
      case 1: return 17 + Below(5);  // 17..21
      case 2: return 19 + Below(2);
      case 3: return 22 + Below(20);
      default: return 1 + Below(16);
    }
  }

  std::string Exponent() {
    static const char* const near[] = {"4931", "4932",       "4933",       "4950",       "4951", "4952", "5119", "5120",
                                       "5121", "4294967295", "2147483647", "2147483648", "0",    "00",   "308",  "309",
                                       "38",   "39",         "45",         "46",         "324",  "325",  "4966"};
    std::string text(1, Below(2) ? 'e' : 'E');
    // Two of the four cases give a minus, so half of the exponents are negative, a quarter have a
    // plus and a quarter have no sign.
    switch (Below(4)) {
      case 0: break;
      case 1: text += '+'; break;
      default: text += '-'; break;
    }
    // Digits can return an empty text here, which leaves an e with no exponent after it. The
    // readers must agree on where the cursor stops in that case too.
    if (Below(3) == 0) return text + Digits(Below(5));
    return text + near[Below(static_cast<int>(std::size(near)))];
  }

  std::string Field(char decimalSeparator, char thousandSeparator) {
    std::string text;
    switch (Below(8)) {
      case 0: text += '-'; break;
      case 1: text += '+'; break;
      default: break;
    }
    if (Below(10) == 0) text += std::string(static_cast<std::size_t>(1 + Below(30)), '0');
    if (thousandSeparator != '\0' && Below(3) == 0) {
      text += Digits(1 + Below(3));
      const int groups = Below(5);
      // One group in six has two digits instead of three, so malformed grouping is tested along
      // with the regular kind.
      for (int g = 0; g < groups; ++g) text += thousandSeparator + Digits(Below(6) == 0 ? 2 : 3);
    } else {
      text += Digits(MantissaLength());
    }
    if (Below(2)) text += decimalSeparator + Digits(Below(3) == 0 ? 0 : MantissaLength());
    if (Below(2)) text += Exponent();
    // The tail is what follows the field, with zero standing for none. Some tails, such as 5 or e,
    // may instead extend the field, so these texts test where a reader stops as much as what it
    // reads.
    static const char tails[] = {'\0', 'x', '5', 'e', '.', ',', '-', ' '};
    const char tail = tails[Below(static_cast<int>(sizeof tails))];
    if (tail != '\0') text += tail;
    return text;
  }
};

struct Separators {
  char decimal, thousand;
};
// A thousand separator of zero turns grouping off. The pair with a comma in both roles makes the
// two readers agree on which role wins.
constexpr Separators SeparatorPairs[] = {{'.', '\0'}, {'.', ','}, {',', '.'}, {',', ','}, {'.', ' '}};

// Runs the library and the model on one field and reports any difference.
::testing::AssertionResult SameAsModel(const std::string& text, std::int32_t width, ConversionCode code,
                                       char decimalSeparator, char thousandSeparator) {
  // Both buffers start with the same fill and are compared whole. A store of the wrong size
  // therefore shows as a difference: after a 4-byte store the other 12 bytes must still hold A5 on
  // both sides.
  std::array<unsigned char, 16> mine, model;
  mine.fill(0xA5);
  model.fill(0xA5);
  const char* myCursor = text.c_str();
  const char* modelCursor = text.c_str();
  int myResult = -7, modelResult = -7;
  bool myThrow = false, modelThrow = false;
  try {
    myResult = ScanNumber(myCursor, width, code, mine.data(), decimalSeparator, thousandSeparator);
  } catch (const EOverflow& e) {
    myThrow = true;
    if (std::string(e.what()) != "Floating point overflow") return ::testing::AssertionFailure() << "message";
  }
  try {
    modelResult = ModelScanNumber(modelCursor, width, code, model.data(), decimalSeparator, thousandSeparator);
  } catch (const EOverflow&) {
    modelThrow = true;
  }
  // When both sides throw, the results and bytes are not compared, but the cursors still are: an
  // overflow must leave the library's cursor at the same character as the model's.
  if (myThrow != modelThrow || (!myThrow && (myResult != modelResult || mine != model)) ||
      myCursor - text.c_str() != modelCursor - text.c_str()) {
    auto failure = ::testing::AssertionFailure();
    failure << "text \"" << text << "\" width " << width << " code " << std::hex << code << std::dec << " separators '"
            << decimalSeparator << "' '" << (thousandSeparator ? thousandSeparator : '0') << "': library "
            << (myThrow ? "throws" : std::to_string(myResult)) << " stop " << myCursor - text.c_str() << ", model "
            << (modelThrow ? "throws" : std::to_string(modelResult)) << " stop " << modelCursor - text.c_str()
            << "; bytes";
    for (std::size_t i = 0; i < 10; ++i) failure << ' ' << std::hex << int{mine[i]} << '/' << int{model[i]};
    return failure;
  }
  return ::testing::AssertionSuccess();
}

TEST(ModelDifferential, PowersOfTheModelAreTheCorrectlyRoundedOnes) {
  // 10^27 is 5^27 * 2^27, and 5^27 is below 2^64, so this is the largest power of ten that a
  // 64-bit significand holds exactly.
  EXPECT_EQ(model::Powers().exact[27], 1e27L);
  // 10^4933 / 2^16 = 5^16 * 10^4917 and 10^4940 / 2^16 = 5^16 * 10^4924 lie in
  // the format, so strtold gives their rounded significands directly.
  EXPECT_EQ(std::ldexp(model::Powers().significand[0], model::Powers().exponent[0] - 16),
            std::strtold("152587890625e4917", nullptr));
  EXPECT_EQ(std::ldexp(model::Powers().significand[7], model::Powers().exponent[7] - 16),
            std::strtold("152587890625e4924", nullptr));
  for (std::size_t i = 0; i < model::Powers().significand.size(); ++i) {
    EXPECT_GE(model::Powers().significand[i], 1.0L);
    EXPECT_LT(model::Powers().significand[i], 2.0L);
  }
}

TEST(ModelDifferential, RealsReadBitForBitAsTheDigitByDigitModelOverGeneratedFields) {
  FieldGenerator generator;
  const char modifiers[] = {'H', 'h', 'l', 'L'};
  int compared = 0;
  for (int round = 0; round < 6000; ++round) {
    const Separators& separators = SeparatorPairs[generator.Below(static_cast<int>(std::size(SeparatorPairs)))];
    const std::string text = generator.Field(separators.decimal, separators.thousand);
    const char modifier = modifiers[generator.Below(4)];
    // One field in four is read without the Thousands flag although its text may contain groups.
    // The separator then has to end the number.
    const ConversionCode flags = RadixDecimal | (generator.Below(4) != 0 ? Thousands : 0);
    const ConversionCode code = MakeCode(KindReal, modifier, flags) | (generator.Below(10) == 0 ? Suppressed : 0);
    // Every cut of the field, and no bound at all.
    std::vector<std::int32_t> widths{Ample, -1};
    // The widths run to one past the length, so the field is cut at each character, whether in the
    // sign, a group or the exponent, and is also read with a bound it never reaches.
    for (std::int32_t w = 1; w <= static_cast<std::int32_t>(text.size()) + 1; ++w) widths.push_back(w);
    for (const std::int32_t width : widths) {
      ASSERT_TRUE(SameAsModel(text, width, code, separators.decimal, separators.thousand));
      ++compared;
    }
  }
  // Guards the test itself. If the generator came to produce very short fields, the comparisons
  // would still pass but cover little, and this count would fall below the limit.
  EXPECT_GT(compared, 100000);
}

TEST(ModelDifferential, CurrencyAmountsReadBitForBitAsTheModelOverGeneratedFields) {
  FieldGenerator generator;
  for (int round = 0; round < 4000; ++round) {
    const Separators& separators = SeparatorPairs[generator.Below(static_cast<int>(std::size(SeparatorPairs)))];
    const std::string text = generator.Field(separators.decimal, separators.thousand);
    const ConversionCode code = MakeCode(KindCurrency, 0, 0) | (generator.Below(10) == 0 ? Suppressed : 0);
    for (std::int32_t w = 1; w <= static_cast<std::int32_t>(text.size()) + 1; ++w)
      ASSERT_TRUE(SameAsModel(text, w, code, separators.decimal, separators.thousand));
    ASSERT_TRUE(SameAsModel(text, Ample, code, separators.decimal, separators.thousand));
  }
}

TEST(ModelDifferential, LongMantissasAndPowersBeyondTheFormatReadAsTheModel) {
  // Fields of hundreds to thousands of digits leave the 64-bit gathering
  // early and scale by powers whose exponents reach past the format.
  FieldGenerator generator;
  for (int round = 0; round < 300; ++round) {
    std::string text = generator.Digits(1 + generator.Below(9)) + generator.Digits(generator.Below(4940));
    if (generator.Below(2)) text += '.' + generator.Digits(generator.Below(300));
    text += "e-" + std::to_string(4900 + generator.Below(240));
    for (const char modifier : {'L', 'l', 'H'}) {
      const ConversionCode code = MakeCode(KindReal, modifier, RadixDecimal);
      ASSERT_TRUE(SameAsModel(text, Ample, code, '.', '\0'));
      // The exponent part is six characters long, such as "e-5012". Taking up to seven off the
      // width cuts the exponent at each place, or removes it together with the last character of
      // the mantissa.
      ASSERT_TRUE(SameAsModel(text, static_cast<std::int32_t>(text.size()) - generator.Below(8), code, '.', '\0'));
    }
  }
  // Small values divided by powers from 4933 to 5119: extended subnormals.
  for (int n = 4925; n <= 5125; ++n) {
    // The mantissas include 2^64 - 1, the largest value a 64-bit integer can gather, and a run of
    // 21 nines that does not fit in one.
    for (const char* mantissa : {"1", "15", "999999999999999999999", "18446744073709551615", "3.3621"}) {
      const std::string text = std::string(mantissa) + "e-" + std::to_string(n);
      ASSERT_TRUE(SameAsModel(text, Ample, MakeCode(KindReal, 'L', RadixDecimal), '.', '\0'));
    }
  }
}

// Fields whose digit runs reach the limits of the full fold: around 4933
// significant digits (where V overflows), around 5120 fraction digits (where
// the power of ten passes -5119), leading zeros that hold no weight, long
// runs of thousand groups, and exponents that bring such runs back into the
// format or push them out of it.
struct LongFieldGenerator {
  std::mt19937_64 random{20261223};

  int Below(int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); }

  int SignificantDigits() {
    static const int near[] = {1, 19, 20, 21, 4913, 4930, 4931, 4932, 4933, 4934, 4935, 5119, 5120, 5121, 6000};
    switch (Below(3)) {
      case 0: return near[Below(static_cast<int>(std::size(near)))];
      // The shift of -3 to +3 can take the smallest entry below one. The lower limit matters
      // because Run needs a count of at least 1.
      case 1: return std::max(1, near[Below(static_cast<int>(std::size(near)))] + Below(7) - 3);
      default: return 1 + Below(6500);
    }
  }

  // The count must be at least 1, since count - 1 is converted to an unsigned size. Each kind of
  // run starts with a digit other than zero, so count is also the number of significant digits.
  std::string Run(int count) {
    std::string text;
    switch (Below(5)) {
      case 0:  // a one and zeros: exact powers of ten
        text = "1" + std::string(static_cast<std::size_t>(count - 1), '0');
        break;
      case 1: text = std::string(static_cast<std::size_t>(count), "13579"[Below(5)]); break;
      case 2:  // a last digit that only the full fold could see
        text = "1" + std::string(static_cast<std::size_t>(count - 1), '0');
        text.back() = static_cast<char>('1' + Below(9));
        break;
      default:
        text = std::string(1, static_cast<char>('1' + Below(9)));
        for (int i = 1; i < count; ++i) text += static_cast<char>('0' + Below(10));
        break;
    }
    return text;
  }

  std::string Exponent() {
    static const int near[] = {0, 1, 19, 20, 4900, 4913, 4932, 4933, 4950, 5000, 5100, 5119, 5120, 5121, 6000, 9000};
    std::string text = Below(2) ? "e" : "E";
    text += Below(3) == 0 ? "+" : Below(2) ? "-" : "";
    if (Below(8) == 0) return text + (Below(2) ? "2147483647" : "4294967295");
    // The small entries can fall below zero after the shift, which gives texts like "e--19" where
    // no digit follows the sign. These test how an exponent without digits is handled.
    return text + std::to_string(near[Below(static_cast<int>(std::size(near)))] + (Below(3) == 0 ? Below(41) - 20 : 0));
  }

  // A field and the separators it is written with.
  std::string Field(char decimalSeparator, char thousandSeparator) {
    std::string text = Below(6) == 0 ? "-" : "";
    if (thousandSeparator != '\0' && Below(6) == 0) {
      text += Run(1 + Below(3));
      // The long form has 1600 to 1799 groups of three digits, 4800 to 5397 in all, so it lies on
      // both sides of the 4933 digits at which V overflows.
      const int groups = Below(2) ? 1600 + Below(200) : 5 + Below(20);
      for (int g = 0; g < groups; ++g) text += thousandSeparator + Run(3).substr(0, 3);
      if (Below(2)) text += decimalSeparator + std::string(static_cast<std::size_t>(4900 + Below(400)), '0') + "7";
      return text;
    }
    const std::string digits = Run(SignificantDigits());
    const std::string zeros(static_cast<std::size_t>(Below(3) == 0 ? Below(5300) : 0), '0');
    switch (Below(4)) {
      case 0:  // integer digits only
        text += zeros + digits;
        break;
      case 1:  // fraction digits only, after leading zeros
        text += "0" + std::string(1, decimalSeparator) + zeros + digits;
        break;
      default: {  // the point somewhere inside the run
        // The upper end is included, so the point can also stand before the first digit or after
        // the last one.
        const auto at = static_cast<std::size_t>(Below(static_cast<int>(digits.size()) + 1));
        text += zeros + digits.substr(0, at) + decimalSeparator + digits.substr(at);
        break;
      }
    }
    if (Below(3) != 0) text += Exponent();
    return text;
  }
};

TEST(ModelDifferential, LongDigitRunsChangeOnlyTheValuesThatFoldingEveryDigitMadeInfiniteOrZero) {
  LongFieldGenerator generator;
  int unchanged = 0, changed = 0, changedToFinite = 0;
  for (int round = 0; round < 2500; ++round) {
    const Separators& separators = SeparatorPairs[generator.Below(static_cast<int>(std::size(SeparatorPairs)))];
    const std::string text = generator.Field(separators.decimal, separators.thousand);
    const std::int32_t scale = generator.Below(3) == 0 ? 4 : generator.Below(4) == 0 ? generator.Below(21) - 10 : 0;
    // No bound, or a cut anywhere, often near the significant digit where V overflows.
    std::int32_t width = Ample;
    if (generator.Below(3) == 0) {
      const int size = static_cast<int>(text.size());
      // The second choice gives widths from 4926 to 4941, limited to the length of the text. With
      // a sign or a point in the field, that range puts the cut just before or after significant
      // digit 4933.
      width = 1 + (generator.Below(2) ? generator.Below(size) : std::min(size - 1, 4925 + generator.Below(16)));
    }
    const std::string trace = text.substr(0, 40) + "... (" + std::to_string(text.size()) + " characters) width " +
                              std::to_string(width) + " scale " + std::to_string(scale);

    const char* mine = text.c_str();
    const char* old = text.c_str();
    long double myValue = 77.0L, oldValue = 77.0L;
    const int myResult = ScanRealDigits(mine, width, scale, separators.decimal, separators.thousand, myValue);
    // The library is first compared with the model that folds each digit, and results and cursors
    // must match whatever the value. Only the value may differ, and only where this reading gave
    // infinity or zero.
    const int oldResult = model::RealDigits(old, width, scale, separators.decimal, separators.thousand, oldValue,
                                            model::Reading::EveryDigitFolded);
    ASSERT_EQ(myResult, oldResult) << trace;
    ASSERT_EQ(mine, old) << trace;
    // A failed read yields no value to compare; the cursor was already checked above. Such rounds
    // count neither as changed nor as unchanged.
    if (myResult == 0) continue;
    if (oldValue != 0 && !std::isinf(oldValue)) {
      // Finite and non-zero when every digit is folded: kept bit for bit.
      ASSERT_EQ(std::memcmp(&myValue, &oldValue, 10), 0) << trace;
      ++unchanged;
    } else {
      // Infinite or zero: the value of the digits a 64-bit integer gathers,
      // scaled by the power that the dropped ones move (the same value when
      // none was dropped).
      const char* moved = text.c_str();
      long double movedValue = 77.0L;
      ASSERT_EQ(model::RealDigits(moved, width, scale, separators.decimal, separators.thousand, movedValue), 1);
      ASSERT_EQ(std::memcmp(&myValue, &movedValue, 10), 0) << trace;
      if (std::memcmp(&myValue, &oldValue, 10) != 0) {
        ++changed;
        if (myValue != 0 && !std::isinf(myValue)) ++changedToFinite;
      }
    }
    // Every store and the currency rule follow the same value.
    const ConversionCode code = generator.Below(4) == 0
                                    ? MakeCode(KindCurrency, 0, 0)
                                    : MakeCode(KindReal, "HhlL"[generator.Below(4)], RadixDecimal | Thousands);
    ASSERT_TRUE(SameAsModel(text, width, code, separators.decimal, separators.thousand));
  }
  // The run must hold both kinds in number, and most changed values become
  // finite (the rest stay out of range even without the dropped digits).
  EXPECT_GT(unchanged, 800);
  // Without these limits a generator that no longer reached the overflow border would pass with no
  // changed value at all, and the rule under test would go unexercised.
  EXPECT_GT(changed, 250);
  EXPECT_GT(changedToFinite, changed / 2);
}

TEST(ModelDifferential, IntegersReadAsTheModelForEveryRadixAndCut) {
  FieldGenerator generator;
  const ConversionCode radixes[] = {RadixHex,
                                    RadixDecimal,
                                    RadixOctal,
                                    RadixHex | RadixDecimal | RadixOctal,
                                    RadixHex | RadixDecimal,
                                    RadixDecimal | RadixOctal,
                                    RadixHex | RadixOctal,
                                    RadixDecimal | Unsigned};
  // The heads put signs before prefixes and prefixes where they do not count. In "00x" the first
  // two characters are not a prefix, so the digits end at the x.
  const char* const heads[] = {"", "-", "+", "$", "0x", "0X", "-0x", "+$", "0", "-0", "00x"};
  const char modifiers[] = {'\0', 'H', 'h', 'l', 'L'};
  static const char alphabet[] = "0123456789abcdefABCDEFxX$-+ g";
  for (int round = 0; round < 8000; ++round) {
    std::string text = heads[generator.Below(static_cast<int>(std::size(heads)))];
    // One text in three has 18 to 23 characters after the head. In hexadecimal, more than 16
    // digits no longer fit in 64 bits, so these runs test the wrapping.
    const int length = generator.Below(3) == 0 ? 18 + generator.Below(6) : generator.Below(8);
    for (int i = 0; i < length; ++i)
      text += generator.Below(6) == 0 ? alphabet[generator.Below(static_cast<int>(sizeof alphabet - 1))]
                                      : "0123456789abcdef"[generator.Below(16)];
    const ConversionCode code = MakeCode(KindInteger, modifiers[generator.Below(5)],
                                         radixes[generator.Below(static_cast<int>(std::size(radixes)))]) |
                                (generator.Below(10) == 0 ? Suppressed : 0);
    // Unlike the tests of reals, this one starts at width 0, where not even a sign may be taken.
    for (std::int32_t w = 0; w <= static_cast<std::int32_t>(text.size()) + 1; ++w)
      ASSERT_TRUE(SameAsModel(text, w, code, '\0', '\0'));
    ASSERT_TRUE(SameAsModel(text, Ample, code, '\0', '\0'));
    ASSERT_TRUE(SameAsModel(text, -1, code, '\0', '\0'));
  }
}

TEST(ModelDifferential, RealsReadTheSameUnderAnyCallerModeAndGiveItBack) {
  FieldGenerator generator;
  // Single precision rounding toward zero, double precision rounding up, double
  // precision to nearest; the caller had no flags raised.
  for (const std::uint16_t callerMode : {std::uint16_t{0x0C7F}, std::uint16_t{0x0A7F}, std::uint16_t{0x027F}}) {
    for (int round = 0; round < 1500; ++round) {
      const std::string text = generator.Field('.', ',');
      const ConversionCode code = MakeCode(KindReal, "HhlL"[generator.Below(4)], RadixDecimal | Thousands);
      std::array<unsigned char, 16> mine, model;
      mine.fill(0);
      model.fill(0);
      const char* myCursor = text.c_str();
      const char* modelCursor = text.c_str();
      int myResult = -1, modelResult = -1;
      bool myThrow = false, modelThrow = false;
      // The order matters. The control word and flags are read right after the call, before other
      // floating-point work can change them. The caller's mode is then restored before any ASSERT,
      // since a failing ASSERT returns from the test and would leave that mode set. The model also
      // runs after the restore.
      const std::uint16_t saved = ControlWord();
      ClearFlags();
      SetControlWord(callerMode);
      try {
        myResult = ScanNumber(myCursor, Ample, code, mine.data(), '.', ',');
      } catch (const EOverflow&) {
        myThrow = true;
      }
      const std::uint16_t after = ControlWord();
      const std::uint16_t flagsAfter = StatusFlags();
      SetControlWord(saved);
      ASSERT_EQ(after, callerMode) << text;
      // The reading may use the floating-point unit, but it must leave no flag raised for the
      // caller. This is checked after a throw as well, because the catch above falls through to
      // here.
      ASSERT_EQ(flagsAfter, 0) << text;
      try {
        modelResult = ModelScanNumber(modelCursor, Ample, code, model.data(), '.', ',');
      } catch (const EOverflow&) {
        modelThrow = true;
      }
      ASSERT_EQ(myThrow, modelThrow) << text;
      ASSERT_EQ(myResult, modelResult) << text;
      ASSERT_EQ(myCursor, modelCursor) << text;
      ASSERT_EQ(mine, model) << text;
    }
  }
}

TEST(ModelDifferential, ScanRealDigitsAddsTheScaleAdjustmentAsTheModel) {
  FieldGenerator generator;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = generator.Field('.', ',');
    const std::int32_t scale = generator.Below(3) == 0 ? generator.Below(20) - 10 : 4;
    const std::int32_t width = generator.Below(3) == 0 ? Ample : 1 + generator.Below(static_cast<int>(text.size()) + 1);
    const char thousand = generator.Below(2) ? ',' : '\0';
    const char* myCursor = text.c_str();
    const char* modelCursor = text.c_str();
    long double mine = 77.0L, model = 77.0L;
    const int myResult = ScanRealDigits(myCursor, width, scale, '.', thousand, mine);
    const int modelResult = model::RealDigits(modelCursor, width, scale, '.', thousand, model);
    ASSERT_EQ(myResult, modelResult) << text << " width " << width;
    ASSERT_EQ(myCursor, modelCursor) << text << " width " << width;
    ASSERT_EQ(std::memcmp(&mine, &model, 10), 0) << text << " width " << width << ": " << mine << " vs " << model;
  }
}

// The sscanf engine on one numeric directive, against the model: white
// space skipped, the end of the input ends the scan, and the field read by
// the model with the full stop and no grouping.
TEST(ModelDifferential, SscanfNumericDirectivesReadAsTheModel) {
  FieldGenerator generator;
  const char* const letters[] = {"d", "i", "o", "u", "x", "X", "p", "e", "f", "g", "E", "G"};
  const char* const modifiers[] = {"", "H", "h", "l", "L", "l8", "l16", "l32", "l64", "ll"};
  for (int round = 0; round < 6000; ++round) {
    const std::string letter = letters[generator.Below(static_cast<int>(std::size(letters)))];
    const bool real = letter == "e" || letter == "f" || letter == "g" || letter == "E" || letter == "G";
    std::string modifier = letter == "p" ? "" : modifiers[generator.Below(static_cast<int>(std::size(modifiers)))];
    std::string text = std::string(static_cast<std::size_t>(generator.Below(3)), ' ') +
                       (real ? generator.Field('.', '\0') : generator.Digits(generator.Below(22)));
    if (!real && generator.Below(3) == 0)
      text.insert(text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '), "0x");
    // Zero stands for no width and is left out of the pattern, because a written width of 0 is
    // refused by the directive parser.
    const int width = generator.Below(3) == 0 ? 0 : 1 + generator.Below(30);
    // The bar never occurs in the input, so the scan cannot go past it. The pattern cursor must
    // rest on it whether or not the field was read.
    const std::string pattern = "%" + (width ? std::to_string(width) : std::string()) + modifier + letter + "|";

    std::array<unsigned char, 16> mine, model;
    mine.fill(0x5A);
    model.fill(0x5A);
    const char* input = text.c_str();
    const char* patternCursor = pattern.c_str();
    void* destinations[] = {mine.data()};
    std::int32_t myCount = -9;
    bool myThrow = false;
    try {
      myCount = sscanfCore(input, patternCursor, destinations);
    } catch (const EOverflow&) {
      myThrow = true;
    }

    // Codes 1 to 32 all count as white space here. The skipped characters stay consumed even if
    // the field then fails, and input that ends during the skip gives a count of 0.
    const char* modelInput = text.c_str();
    while (*modelInput >= 1 && *modelInput <= 32) ++modelInput;
    const char* modelPatternStop = pattern.c_str() + pattern.size() - 1;  // the '|'
    std::int32_t modelCount = 0;
    bool modelThrow = false;
    if (*modelInput != '\0') {
      const std::string type = modifier + letter;
      const char* probe = type.c_str();
      ConversionCode code = ParseConversionType(probe);
      // In this engine a real without a modifier is stored as a 4-byte float. The model store
      // writes nothing for modifier 0, so h is filled in first.
      if (KindOf(code) == KindReal && ModifierOf(code) == 0) code |= MakeCode(0, 'h', 0);
      try {
        modelCount = ModelScanNumber(modelInput, width ? width : Ample, code, model.data(), real ? '.' : '\0', '\0');
      } catch (const EOverflow&) {
        modelThrow = true;
      }
    }
    const std::string trace = "pattern " + pattern + " input \"" + text + "\"";
    ASSERT_EQ(myThrow, modelThrow) << trace;
    if (myThrow) {
      // After an overflow the input cursor is still at the start of the text, before the skipped
      // blanks, while the pattern cursor is at the terminating zero, past the bar. Both are
      // reported without ending the test.
      EXPECT_EQ(input, text.c_str()) << trace;
      EXPECT_EQ(*patternCursor, '\0') << trace;
      continue;
    }
    ASSERT_EQ(myCount, modelCount) << trace;
    ASSERT_EQ(input - text.c_str(), modelInput - text.c_str()) << trace;
    ASSERT_EQ(patternCursor - pattern.c_str(), modelPatternStop - pattern.c_str()) << trace;
    ASSERT_EQ(mine, model) << trace;
  }
}

// The directive parsers as their tables and steps read, for random texts.
struct ModelLetter {
  bool letter;
  ConversionCode kind, flags;
  const char* modifiers;  // accepted modifier characters, "" for none but 0
};

ModelLetter ModelLetterOf(char c) {
  // Letters are matched without regard to case, but the case is kept for M: only the capital adds
  // CurrencySymbol.
  const bool lower = c >= 'a' && c <= 'z';
  switch (lower ? static_cast<char>(c - 'a' + 'A') : c) {
    case 'C': return {true, KindChar, 0, ""};
    case 'D': return {true, KindInteger, RadixDecimal, "HhlL"};
    case 'E':
    case 'F':
    case 'G': return {true, KindReal, RadixDecimal, "HhlL"};
    case 'I': return {true, KindInteger, RadixHex | RadixDecimal | RadixOctal, "HhlL"};
    case 'M': return {true, KindCurrency, lower ? 0 : CurrencySymbol, ""};
    case 'N': return {true, KindCount, 0, "HhlL"};
    case 'O': return {true, KindInteger, RadixOctal, "HhlL"};
    case 'P': return {true, KindInteger, RadixHex, ""};
    case 'S': return {true, KindString, 0, "hl"};
    case 'U': return {true, KindInteger, RadixDecimal | Unsigned, "HhlL"};
    case 'X': return {true, KindInteger, RadixHex, "HhlL"};
    case '[': return {true, KindScanSet, 0, "hl"};
    default: return {false, 0, 0, ""};
  }
}

ConversionCode ModelParseType(const char*& cursor) {
  const char* p = cursor;
  char modifier = 0;
  ConversionCode explicitWidth = 0;
  if (p[0] == 'H' || p[0] == 'h' || p[0] == 'L') {
    modifier = *p++;
  } else if (p[0] == 'l') {
    // The digits after l must match in full. In "l3d" the 3 is not followed by 2, so l is taken
    // alone and the 3 is then refused as a letter. The form ll gives the same L as l64 but without
    // ExplicitWidth.
    if (p[1] == '8') {
      modifier = 'H';
      explicitWidth = ExplicitWidth;
      p += 2;
    } else if (p[1] == 'l') {
      modifier = 'L';
      p += 2;
    } else if (p[1] == '3' && p[2] == '2') {
      modifier = 'l';
      explicitWidth = ExplicitWidth;
      p += 3;
    } else if (p[1] == '6' && p[2] == '4') {
      modifier = 'L';
      explicitWidth = ExplicitWidth;
      p += 3;
    } else if (p[1] == '1' && p[2] == '6') {
      modifier = 'h';
      explicitWidth = ExplicitWidth;
      p += 3;
    } else {
      modifier = 'l';
      p += 1;
    }
  }
  if (*p == '\0') {
    cursor = p;
    return -1;
  }
  const ModelLetter letter = ModelLetterOf(*p);
  if (!letter.letter) {
    // An unknown letter leaves the cursor one character before it. For "lq" that is the l, but for
    // "q" alone it is the character before the text, so a caller must have a readable one there,
    // normally the percent sign.
    cursor = p - 1;
    return -1;
  }
  if (modifier != 0 && std::strchr(letter.modifiers, modifier) == nullptr) {
    cursor = p;
    return -1;
  }
  cursor = p + 1;
  return static_cast<ConversionCode>(static_cast<std::uint32_t>(letter.kind) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(modifier)) << 8) |
                                     static_cast<std::uint32_t>(letter.flags | explicitWidth));
}

ConversionCode ModelParsePrefix(const char*& cursor, std::int32_t& width) {
  bool suppressed = false;
  if (*cursor == '*') {
    suppressed = true;
    ++cursor;
  }
  bool digits = false;
  std::uint32_t value = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(*cursor++ - '0');
    digits = true;
  }
  if (digits) {
    // The digits wrap modulo 2^32 before this test. 4294967297 becomes 1 and is accepted, while
    // 2147483648 turns negative and is refused. A refusal leaves the cursor after the digits and
    // width unchanged.
    if (static_cast<std::int32_t>(value) <= 0) return -1;
    width = static_cast<std::int32_t>(value);
  }
  if (*cursor == '\0') return -1;
  const ConversionCode code = ModelParseType(cursor);
  // An invalid type is -1, which has every bit set, so adding Suppressed leaves it -1 and callers
  // can test for one value.
  return suppressed ? code | Suppressed : code;
}

bool ModelParseScanSet(const char*& cursor, const char* limit, std::array<bool, 256>& set) {
  set.fill(false);
  if (cursor >= limit) return false;
  bool complement = false;
  if (*cursor == '^') {
    complement = true;
    if (++cursor >= limit) return false;
  }
  // A bracket or hyphen directly after the opening, or after ^, is an ordinary member. The text
  // "]a]" thus gives the set of ] and a, and the second bracket closes it.
  if (*cursor == ']' || *cursor == '-') set[static_cast<unsigned char>(*cursor++)] = true;
  while (cursor < limit) {
    const auto c = static_cast<unsigned char>(*cursor);
    if (c == ']') {
      ++cursor;
      if (complement)
        for (auto& member : set) member = !member;
      return true;
    }
    // A hyphen makes a range only if a character other than ] follows it, so "a-]" gives a and the
    // hyphen itself. A reversed range such as z-a adds no member, but its three characters are
    // still consumed.
    if (cursor + 2 < limit && cursor[1] == '-' && cursor[2] != ']') {
      // The counter is wider than a byte on purpose. With an unsigned char, a range that ends at
      // 255 would wrap to 0 and never finish.
      for (unsigned code = c; code <= static_cast<unsigned char>(cursor[2]); ++code) set[code] = true;
      cursor += 3;
      continue;
    }
    set[c] = true;
    ++cursor;
  }
  // The text ended before a closing bracket. The set is then only partly filled and not
  // complemented, which is why the test compares members only after a result of true.
  return false;
}

TEST(ModelDifferential, DirectiveParsersAgreeWithTheirTablesOnRandomTexts) {
  std::mt19937_64 random(7);
  // Repeated characters come up more often, which favours stars, digits and length modifiers. The
  // two bytes above 127 check that scan sets are indexed by unsigned values.
  static const char alphabet[] = "**%0123456789lllLLhhHH886432116dDiIcCsSmMnNpPxXoOuUeEfFgG[[qQzAbB]^-\x80\xff ";
  for (int round = 0; round < 200000; ++round) {
    // The percent sign before the directive is where a refusal may step back to.
    char directive[9] = {'%'};
    char* const text = directive + 1;
    const int length = static_cast<int>(random() % 7);
    for (int i = 0; i < length; ++i) text[i] = alphabet[random() % (sizeof alphabet - 1)];

    const char* mine = text;
    const char* model = text;
    ASSERT_EQ(ParseConversionType(mine), ModelParseType(model)) << text;
    ASSERT_EQ(mine, model) << text;

    std::int32_t myWidth = 0, modelWidth = 0, engineWidth = 0;
    mine = model = text;
    ASSERT_EQ(ParseScanfPrefix(mine, myWidth), ModelParsePrefix(model, modelWidth)) << text;
    ASSERT_EQ(mine, model) << text;
    ASSERT_EQ(myWidth, modelWidth) << text;
    // The engine's inline reading of common directives, then the parser.
    const char* engine = text;
    ConversionCode code = detail::ParseCommonScanfDirective(engine);
    // The parser continues from the same cursor, so the inline reader must not have moved it when
    // it gives InvalidCode. It has no width to report either, so a directive with a written width
    // has to reach the parser or the width check below fails.
    if (code == InvalidCode) code = ParseScanfPrefix(engine, engineWidth);
    model = text;
    modelWidth = 0;
    ASSERT_EQ(code, ModelParsePrefix(model, modelWidth)) << text;
    ASSERT_EQ(engine, model) << text;
    ASSERT_EQ(engineWidth, modelWidth) << text;

    const char* limit = text + std::strlen(text);
    ScanSet set;
    std::array<bool, 256> modelSet;
    mine = model = text;
    const bool myClosed = ParseScanSet(mine, limit, set);
    ASSERT_EQ(myClosed, ModelParseScanSet(model, limit, modelSet)) << text;
    ASSERT_EQ(mine, model) << text;
    if (myClosed) {
      for (int c = 0; c < 256; ++c)
        ASSERT_EQ(set.Contains(static_cast<unsigned char>(c)), modelSet[c]) << text << ' ' << c;
    }
  }
}

}  // namespace
}  // namespace brindle
