// Brindle - x87 flag restore, powers of ten and the Single/Double/Extended narrowing stores
#include "brindle/extended.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "brindle/exceptions.h"

namespace brindle {

void RestoreX87Flags(std::uint16_t flags) noexcept {
  // The 28-byte protected-mode image: control word at offset 0, status word
  // at offset 4. fnstenv also masks every exception, and fldenv puts the
  // image back whole, so the control word we saved in it survives.
  std::uint16_t image[14];
  asm volatile("fnstenv %0" : "=m"(image) : : "memory");
  image[2] = static_cast<std::uint16_t>((image[2] & ~X87FlagMask) | (flags & X87FlagMask));
  asm volatile("fldenv %0" : : "m"(image) : "memory");
}

namespace {

// The powers 10^0 to 10^5119 as a 64-bit significand (leading bit set) and
// the binary exponent of that leading bit. Made at compile time by repeated
// multiplication by ten with a 128-bit significand that is cut (never
// rounded) after each step: the powers up to 10^55 stay exact, and after 5119
// steps the cut loses less than 2^-114 of the value, far below the half unit
// of the 64th bit that decides the rounding (the tests check every power the
// format can hold against correctly rounded decimal conversion).
struct PowerTable {
  std::uint64_t Significand[MaxDecimalScale + 1];
  std::int16_t Exponent[MaxDecimalScale + 1];
};

__extension__ typedef unsigned __int128 Wide;

constexpr PowerTable MakePowerTable() {
  PowerTable table{};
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
    Wide lowProduct = static_cast<Wide>(low) * 10;
    Wide highProduct = static_cast<Wide>(high) * 10 + (lowProduct >> 64);
    int shift = 0;
    while ((highProduct >> (64 + shift)) != 0) ++shift;
    low = static_cast<std::uint64_t>((highProduct << (64 - shift)) |
                                     (static_cast<std::uint64_t>(lowProduct) >> shift));
    high = static_cast<std::uint64_t>(highProduct >> shift);
    exponent += shift;
  }
  return table;
}

constexpr PowerTable Powers = MakePowerTable();

constexpr int ExtendedBias = 16383;
constexpr int LargestFinitePower = 4932;  // 10^4933 exceeds the largest extended value

// Builds the extended value significand × 2^(exponent - 63); exponent must
// lie in the normal range.
Extended FromParts(std::uint64_t significand, int exponent) noexcept {
  unsigned char bytes[sizeof(Extended)] = {};
  const std::uint16_t signAndExponent = static_cast<std::uint16_t>(exponent + ExtendedBias);
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signAndExponent, 2);
  Extended value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

Extended PowerOfTen(std::int32_t n) noexcept {
  if (n < 0) return 1.0L;
  if (n > LargestFinitePower) return std::numeric_limits<Extended>::infinity();
  return FromParts(Powers.Significand[n], Powers.Exponent[n]);
}

Extended ScaleByPowerOfTen(Extended value, std::int64_t n) noexcept {
  if (n == 0) return value;
  if (n > MaxDecimalScale) return std::numeric_limits<Extended>::infinity();
  if (n < MinDecimalScale) return 0.0L;
  const int magnitude = static_cast<int>(n < 0 ? -n : n);
  if (magnitude <= LargestFinitePower) {
    const Extended power = FromParts(Powers.Significand[magnitude], Powers.Exponent[magnitude]);
    return n > 0 ? value * power : value / power;
  }
  // The power itself has no extended form: apply its significand (in [1, 2))
  // and then its power of two, which is exact unless the result leaves the
  // normal range, so a finite result is the one a wider exponent would give.
  const Extended significand = FromParts(Powers.Significand[magnitude], 0);
  const int exponent = Powers.Exponent[magnitude];
  return n > 0 ? std::ldexp(value * significand, exponent) : std::ldexp(value / significand, -exponent);
}

void StoreSingle(Extended value, void* destination) {
  const float narrow = static_cast<float>(value);
  if (std::isinf(narrow) && !std::isinf(value)) throw EOverflow();
  std::memcpy(destination, &narrow, sizeof narrow);
}

void StoreDouble(Extended value, void* destination) {
  const double narrow = static_cast<double>(value);
  if (std::isinf(narrow) && !std::isinf(value)) throw EOverflow();
  std::memcpy(destination, &narrow, sizeof narrow);
}

void StoreExtended(Extended value, void* destination) noexcept { std::memcpy(destination, &value, 10); }

}  // namespace brindle
