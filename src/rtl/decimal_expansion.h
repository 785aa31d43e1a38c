// Brindle - exact decimal digits of an extended value or a currency amount, the numbers Format writes
#pragma once

#include <cstdint>

#include "brindle/types.h"

namespace brindle {

// Format writes every real from the exact decimal value of its argument:
// these routines expand an extended or a currency amount into its leading
// decimal digits, exactly, and round them at the place a directive writes.

constexpr int MaxDigits = 5000;  // the 4933 digits of the largest integer
// Digits past this many are never written: the result would be longer than
// 4096 characters first.
constexpr long long MaxUsefulDigits = 4200;

// value = 0.d[0] d[1] ... d[count-1] * 10^exponent, without leading or
// trailing zeros; count == 0 is zero.
struct DecimalNumber {
  bool negative = false;
  int count = 0;
  long long exponent = 0;
  char digits[MaxDigits];

  char DigitAt(long long index) const noexcept { return index >= 0 && index < count ? digits[index] : '0'; }
  void DropTrailingZeros() noexcept {
    while (count > 0 && digits[count - 1] == '0') --count;
  }
};

// How far an expansion must go: digits down to the place 10^-fractionPlaces,
// and no more than maxSignificant of them (never more than MaxUsefulDigits).
struct DigitLimits {
  long long fractionPlaces;
  long long maxSignificant;
};

// The two short steps below are inline: every currency argument and every
// writer takes them, and out of line they cost Format more than their work.

// What an extended's bytes hold.
enum class RealKind { Finite, PlusInfinity, MinusInfinity, NotANumber };

// Fills number with the exact expansion of a count of ten-thousandths.
inline void SetFromCurrency(DecimalNumber& number, Currency value) {
  number.negative = value < 0;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char reversed[20];
  int n = 0;
  for (; magnitude != 0; magnitude /= 10) reversed[n++] = static_cast<char>('0' + magnitude % 10);
  for (int i = 0; i < n; ++i) number.digits[i] = reversed[n - 1 - i];
  number.count = n;
  number.exponent = n - 4;
  number.DropTrailingZeros();
}

// Keeps the first keep digits, rounding to nearest with ties away from zero:
// only the first dropped digit decides, since the expansion is exact.
inline void RoundDigits(DecimalNumber& number, long long keep) {
  if (keep >= number.count) return;
  if (keep < 0) {
    number.count = 0;
    return;
  }
  const bool up = number.digits[keep] >= '5';
  number.count = static_cast<int>(keep);
  if (up) {
    int i = number.count - 1;
    while (i >= 0 && number.digits[i] == '9') --i;
    if (i < 0) {
      number.digits[0] = '1';
      number.count = 1;
      ++number.exponent;
    } else {
      ++number.digits[i];
      number.count = i + 1;
    }
  }
  number.DropTrailingZeros();
}

// Reads an extended from its ten bytes (the pointer may be unaligned and
// the bytes any pattern at all). A finite value's sign and exact leading
// digits, as far as limits asks, go into number; an infinity or a NaN is
// only told apart, and number is then not written.
RealKind DecodeExtended(const void* address, DecimalNumber& number, DigitLimits limits);

}  // namespace brindle
