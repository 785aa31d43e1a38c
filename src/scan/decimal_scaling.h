// Brindle - powers of ten: the table of their extended significands and the scaling of a value by one of them
#pragma once

#include <bit>
#include <cstdint>

#include "brindle/types.h"
#include "rtl/extended.h"

namespace brindle {

// Powers of ten beyond these bounds scale any value to infinity or to zero.
inline constexpr std::int64_t MaxDecimalScale = 5119;
inline constexpr std::int64_t MinDecimalScale = -5119;

inline constexpr int LargestFinitePower = 4932;  // 10^4933 exceeds the largest extended value

// 10^n correctly rounded to extended precision, for 0 <= n <= 4932 (the
// largest power below the format's limit); exact for n <= 27. Returns
// infinity for larger n and 1 for negative n.
Extended ExtendedPowerOfTen(std::int32_t n) noexcept;

// value × 10^n (value ÷ 10^-n for negative n) as one extended-precision
// multiplication or division by the correctly rounded power. n of 5120 or
// more gives +infinity and n of -5120 or less gives +0, whatever value is.
// Powers past the format's exponent range (4933 to 5119) are applied as a
// rounded significand and an exact power of two. Call it under FpuModeGuard.
Extended ScaleByPowerOfTen(Extended value, std::int64_t n) noexcept;

// v × 10^n worked out in integer arithmetic, bit for bit the value that
// ScaleByPowerOfTen(v, n) gives under FpuModeGuard (one x87 multiplication or
// division rounds the exact result once, to nearest with ties to even, and so
// does this), without touching the x87 unit. Returns false with result
// untouched where that value is not a normal number or |n| exceeds 4932; the
// caller then takes the x87 path.
bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, ExtendedBits& result) noexcept;
bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, Extended& result) noexcept;

// The quotient (high × 2^64 + low) ÷ s and its remainder, where s is the
// 64-bit significand of 10^n (0 <= n <= 4932, leading bit set) and high < s:
// what a hardware division gives, with two multiplications by a reciprocal
// made at compile time.
std::uint64_t DivideByPowerOfTen(std::uint64_t high, std::uint64_t low, int n, std::uint64_t& remainder) noexcept;

// What the readers inline: the tables and the integer scaling over them.

__extension__ typedef unsigned __int128 UInt128;

// The powers 10^0 to 10^5119 as a 64-bit significand (leading bit set) and
// the binary exponent of that leading bit. Made at compile time by repeated
// multiplication by ten with a 128-bit significand that is cut (never
// rounded) after each step: the powers up to 10^55 stay exact, and after 5119
// steps the cut loses less than 2^-114 of the value, far below the half unit
// of the 64th bit that decides the rounding (the tests check every power the
// format can hold against correctly rounded decimal conversion).
struct PowerOfTenTable {
  std::uint64_t Significand[MaxDecimalScale + 1];
  std::int16_t Exponent[MaxDecimalScale + 1];
};

// For each power that the integer path divides by, the reciprocal of its
// significand d that turns a division of a two-word number by d into two
// multiplications: v = floor((2^128 - 1) / d) - 2^64 (Moller and Granlund,
// "Improved division by invariant integers", 2011).
struct PowerOfTenReciprocals {
  std::uint64_t Of[LargestFinitePower + 1];
};

// Both made at compile time, in decimal_scaling.cpp.
extern const PowerOfTenTable PowersOfTen;
extern const PowerOfTenReciprocals ReciprocalsOfPowers;

// DivideByPowerOfTen, inlined into the integer scaling.
[[gnu::always_inline]] inline std::uint64_t DivideExactly(std::uint64_t high, std::uint64_t low, int n,
                                                          std::uint64_t& remainder) noexcept {
  const std::uint64_t d = PowersOfTen.Significand[n];
  const std::uint64_t v = ReciprocalsOfPowers.Of[n];
  // The estimate (v × high + high × 2^64 + low) / 2^64 + 1 is the quotient or
  // one above it; the remainder it leaves says which, and at most one more
  // correction (seldom taken) makes the remainder less than d.
  const UInt128 estimate = static_cast<UInt128>(v) * high + ((static_cast<UInt128>(high) << 64) | low);
  std::uint64_t q = static_cast<std::uint64_t>(estimate >> 64) + 1;
  std::uint64_t r = low - q * d;
  // Which way this goes depends on the digits: worked out without a branch.
  const std::uint64_t over = r > static_cast<std::uint64_t>(estimate);
  q -= over;
  r += d & (0 - over);
  if (r >= d) [[unlikely]] {
    ++q;
    r -= d;
  }
  remainder = r;
  return q;
}

// ScaleIntegerByPowerOfTen, inlined into the readers.
[[gnu::always_inline]] inline bool ScaleExactly(std::uint64_t v, std::int64_t n, ExtendedBits& result) noexcept {
  if (n < -LargestFinitePower || n > LargestFinitePower) return false;
  if (v == 0) {  // 0 × 10^n and 0 ÷ 10^n are +0
    result = {0, 0};
    return true;
  }
  // v as a significand a with its leading bit set, times 2^(exponent - 63).
  const int shift = std::countl_zero(v);
  const std::uint64_t a = v << shift;
  int exponent = 63 - shift;
  const int magnitude = static_cast<int>(n < 0 ? -n : n);
  const std::uint64_t p = PowersOfTen.Significand[magnitude];
  const int powerExponent = PowersOfTen.Exponent[magnitude];

  // The 64 leading bits q of the exact result, and whether the rest is above
  // half a unit of q's last bit (or exactly half with q odd): round to nearest,
  // ties to even, as the x87 unit does in its 64-bit precision.
  std::uint64_t q;
  std::uint64_t roundUp;
  if (n >= 0) {
    // a × p lies in [2^126, 2^128).
    const UInt128 product = static_cast<UInt128>(a) * p;
    std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t low = static_cast<std::uint64_t>(product);
    // Normalised by a shift of one or none, chosen without a branch.
    const unsigned top = static_cast<unsigned>(high >> 63);
    const unsigned shift = 1 - top;
    exponent += powerExponent + static_cast<int>(top);
    high = (high << shift) | ((low >> 63) & shift);
    low <<= shift;
    q = high;
    roundUp = (low >> 63) & (static_cast<std::uint64_t>((low << 1) != 0) | (q & 1));
  } else {
    // (a × 2^63) ÷ p or (a × 2^64) ÷ p, whichever quotient has exactly 64 bits;
    // its high word stays below p, so the quotient fits one word. Which one
    // depends on the digits, so it is chosen without a branch.
    const std::uint64_t above = a >= p;
    const std::uint64_t high = a >> above;
    const std::uint64_t low = (a << 63) & (0 - above);
    exponent -= powerExponent + 1 - static_cast<int>(above);
    std::uint64_t remainder;
    q = DivideExactly(high, low, magnitude, remainder);
    // The fraction remainder/p against one half, without forming 2 × remainder.
    const std::uint64_t rest = p - remainder;
    roundUp = (remainder > rest) | ((remainder == rest) & (q & 1));
  }
  // Whether to round up is as good as random: added, not branched on.
  q += roundUp;
  if (q == 0) [[unlikely]] {  // all 64 bits carried out
    q = std::uint64_t{1} << 63;
    ++exponent;
  }
  if (exponent + ExtendedBias < 1 || exponent + ExtendedBias > 0x7FFE) return false;
  result = {q, static_cast<std::uint16_t>(exponent + ExtendedBias)};
  return true;
}

}  // namespace brindle
