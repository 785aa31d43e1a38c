// Brindle - reading a real's digits: the plain-field fast path, the digit accumulator and the general reader
#pragma once

#include <algorithm>
#include <cstdint>

#include "rtl/extended.h"

namespace brindle {

constexpr bool IsDecimalDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

// The value of a decimal digit, or 10 or more for any other character.
constexpr unsigned DecimalValue(char c) noexcept { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// Reads the integer digits, thousand groups (never when thousandSeparator is
// the zero character), decimal separator, fraction digits and exponent of a
// real within bound characters (none for a bound of 0 or a null cursor), as
// ScanRealDigits does, and sets value to the digits scaled by
// 10^(exponent - fraction digits + scaleAdjustment). Engages guard before
// any x87 arithmetic. Returns 1 with the cursor after the last character
// consumed, or 0 with the cursor where reading stopped and value untouched.
int ScanRealDigitsWith(const char*& cursor, std::uint64_t bound, std::int32_t scaleAdjustment, char decimalSeparator,
                       char thousandSeparator, LazyFpuModeGuard& guard, ExtendedBits& value) noexcept;

// The fields the plain reader below takes: fewer than this many characters,
// and at most 19 significant digits, which always fit a 64-bit integer.
inline constexpr std::uint64_t PlainFieldLimit = 64;
inline constexpr std::uint64_t PlainDigitLimit = 19;

// Folds the decimal digits at p, at most `bound` of them, into v (which has
// room for them all) and returns how many it took. Four digits a step while
// four fit: the chunk's value is made apart from v, so v's chain of
// dependent steps is a quarter as long. The rest go one at a time, in a loop
// with a single way out, which the branch predictor learns better than the
// two of a loop taking pairs. Each character is read only once the one
// before it is a digit, so never past the terminating zero.
[[gnu::always_inline]] inline std::uint64_t FoldShortRun(const char* p, std::uint64_t bound,
                                                         std::uint64_t& v) noexcept {
  std::uint64_t i = 0;
  std::uint64_t w = v;
  for (; i + 4 <= bound; i += 4) {
    const unsigned d0 = DecimalValue(p[i]);
    if (d0 > 9) break;
    const unsigned d1 = DecimalValue(p[i + 1]);
    if (d1 > 9) break;
    const unsigned d2 = DecimalValue(p[i + 2]);
    if (d2 > 9) break;
    const unsigned d3 = DecimalValue(p[i + 3]);
    if (d3 > 9) break;
    w = w * 10000 + ((d0 * 10 + d1) * 100 + (d2 * 10 + d3));
  }
  for (unsigned digit; i < bound && (digit = DecimalValue(p[i])) <= 9; ++i) w = w * 10 + digit;
  v = w;
  return i;
}

// A plain field as ParsePlainReal reads it.
struct PlainReal {
  std::uint64_t Whole = 0;   // the digits, gathered exactly
  std::int64_t Power = 0;    // the exponent less the fraction digits
  std::uint64_t Length = 0;  // the characters consumed
  bool Read = false;         // whether any digit was read
};

// The general reader's fast path for the plain form: digits, an optional
// decimal separator and digits, and an optional exponent, with no thousand
// groups and no more than 19 significant digits, read within limit
// characters, the width left or PlainFieldLimit, whichever is less. In such
// a field V stays whole, so it lives in a register and only the counts that
// the scaling needs are kept; where the width ends the field the reader
// stops there, as the general one does, and the result is the general
// reader's own. Returns false for any other field (one with more
// significant digits, or one that reaches PlainFieldLimit), which the
// general reader then reads from the start. Reads nothing at or past
// cursor[limit], and nothing after the character that ends the field.
inline bool ParsePlainReal(const char* cursor, std::uint64_t limit, char decimalSeparator, PlainReal& field) noexcept {
  std::uint64_t i = 0;
  std::uint64_t whole = 0;

  // Integer digits: leading zeros carry no weight, the rest are folded until
  // the bound of significant digits or the limit.
  while (i < limit && cursor[i] == '0') ++i;
  std::uint64_t bound = std::min(i + PlainDigitLimit, limit);
  const std::uint64_t significant = FoldShortRun(cursor + i, bound - i, whole);
  i += significant;
  if (i == bound && bound < limit && IsDecimalDigit(cursor[i])) return false;
  const std::uint64_t integerDigits = i;

  // Decimal separator and fraction digits; while no significant digit has
  // come, zeros count as fraction digits only.
  std::uint64_t fractionDigits = 0;
  if (i < limit && cursor[i] == decimalSeparator && decimalSeparator != '\0') {
    const std::uint64_t fraction = ++i;
    if (significant == 0)
      while (i < limit && cursor[i] == '0') ++i;
    bound = std::min(i + (PlainDigitLimit - significant), limit);
    i += FoldShortRun(cursor + i, bound - i, whole);
    if (i == bound && bound < limit && IsDecimalDigit(cursor[i])) return false;
    fractionDigits = i - fraction;
  }

  // Exponent, only after a digit: the letter and sign count as consumed even
  // without digits, and the digits wrap in 32 bits without a test.
  field.Read = integerDigits + fractionDigits != 0;
  std::uint32_t exponent = 0;
  if (field.Read && i < limit && (cursor[i] == 'E' || cursor[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < limit && (cursor[i] == '+' || cursor[i] == '-')) {
      negativeExponent = cursor[i] == '-';
      ++i;
    }
    std::uint32_t magnitude = 0;
    for (unsigned digit; i < limit && (digit = DecimalValue(cursor[i])) <= 9; ++i) magnitude = magnitude * 10 + digit;
    exponent = negativeExponent ? 0u - magnitude : magnitude;
  }
  // A field that reaches PlainFieldLimit may go on past it.
  if (i == PlainFieldLimit) return false;

  field.Whole = whole;
  field.Power = static_cast<std::int64_t>(static_cast<std::int32_t>(exponent)) -
                static_cast<std::int64_t>(fractionDigits);
  field.Length = i;
  return true;
}

}  // namespace brindle
