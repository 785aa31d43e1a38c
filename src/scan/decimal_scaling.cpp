// Brindle - powers of ten: the tables made at compile time and the scaling of an extended value
#include "scan/decimal_scaling.h"

#include <cmath>
#include <limits>

#include "rtl/extended.h"

namespace brindle {

namespace {

constexpr PowerOfTenTable MakePowerTable() {
  PowerOfTenTable table{};
  std::uint64_t high = std::uint64_t{1} << 63;  // 1 as a 128-bit significand
  std::uint64_t low = 0;
  int exponent = 0;
  for (int n = 0; n <= MaxDecimalScale; ++n) {
    // Round the 128-bit significand to 64 bits, half up: no power has an
    // exact tie, since 5^n is odd and never exactly 65 bits long.
    std::uint64_t rounded = high + (low >> 63);
    int roundedExponent = exponent;
    if (rounded == 0) {  // all 64 bits carried out
      rounded = std::uint64_t{1} << 63;
      ++roundedExponent;
    }
    table.Significand[n] = rounded;
    table.Exponent[n] = static_cast<std::int16_t>(roundedExponent);

    // Multiply by ten and renormalise, cutting the bits shifted out.
    UInt128 lowProduct = static_cast<UInt128>(low) * 10;
    UInt128 highProduct = static_cast<UInt128>(high) * 10 + (lowProduct >> 64);
    int shift = 0;
    while ((highProduct >> (64 + shift)) != 0) ++shift;
    low = static_cast<std::uint64_t>((highProduct << (64 - shift)) | (static_cast<std::uint64_t>(lowProduct) >> shift));
    high = static_cast<std::uint64_t>(highProduct >> shift);
    exponent += shift;
  }
  return table;
}

constexpr PowerOfTenReciprocals MakeReciprocalTable(const PowerOfTenTable& powers) {
  PowerOfTenReciprocals table{};
  for (int n = 0; n <= LargestFinitePower; ++n)
    table.Of[n] = static_cast<std::uint64_t>(~UInt128{0} / powers.Significand[n]);  // less 2^64: the cut drops it
  return table;
}

// Builds the extended value significand × 2^(exponent - 63); exponent must
// lie in the normal range.
Extended FromParts(std::uint64_t significand, int exponent) noexcept {
  return ExtendedOfBits({significand, static_cast<std::uint16_t>(exponent + ExtendedBias)});
}

}  // namespace

constexpr PowerOfTenTable PowersOfTen = MakePowerTable();
constexpr PowerOfTenReciprocals ReciprocalsOfPowers = MakeReciprocalTable(PowersOfTen);

Extended ExtendedPowerOfTen(std::int32_t n) noexcept {
  if (n < 0) return 1.0L;
  if (n > LargestFinitePower) return std::numeric_limits<Extended>::infinity();
  return FromParts(PowersOfTen.Significand[n], PowersOfTen.Exponent[n]);
}

Extended ScaleByPowerOfTen(Extended value, std::int64_t n) noexcept {
  if (n == 0) return value;
  if (n > MaxDecimalScale) return std::numeric_limits<Extended>::infinity();
  if (n < MinDecimalScale) return 0.0L;
  const int magnitude = static_cast<int>(n < 0 ? -n : n);
  if (magnitude <= LargestFinitePower) {
    const Extended power = FromParts(PowersOfTen.Significand[magnitude], PowersOfTen.Exponent[magnitude]);
    return n > 0 ? value * power : value / power;
  }
  // The power itself has no extended form: apply its significand (in [1, 2))
  // and then its power of two, which is exact unless the result leaves the
  // normal range, so a finite result is the one a wider exponent would give.
  const Extended significand = FromParts(PowersOfTen.Significand[magnitude], 0);
  const int exponent = PowersOfTen.Exponent[magnitude];
  return n > 0 ? std::ldexp(value * significand, exponent) : std::ldexp(value / significand, -exponent);
}

std::uint64_t DivideByPowerOfTen(std::uint64_t high, std::uint64_t low, int n, std::uint64_t& remainder) noexcept {
  return DivideExactly(high, low, n, remainder);
}

bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, ExtendedBits& result) noexcept {
  return ScaleExactly(v, n, result);
}

bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, Extended& result) noexcept {
  ExtendedBits bits;
  if (!ScaleIntegerByPowerOfTen(v, n, bits)) return false;
  result = ExtendedOfBits(bits);
  return true;
}

}  // namespace brindle
