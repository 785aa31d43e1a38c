// Brindle - x87 flag restore, powers of ten and the Single/Double/Extended narrowing stores

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "brindle/exceptions.h"
#include "rtl/extended.h"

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

ExtendedBits BitsOfExtended(Extended value) noexcept {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &value, sizeof bytes);
  ExtendedBits bits;
  std::memcpy(&bits.Significand, bytes, 8);
  std::memcpy(&bits.SignAndExponent, bytes + 8, 2);
  return bits;
}

Extended ExtendedOfBits(ExtendedBits bits) noexcept {
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &bits.Significand, 8);
  std::memcpy(bytes + 8, &bits.SignAndExponent, 2);
  Extended value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, Extended& result) noexcept {
  ExtendedBits bits;
  if (!ScaleIntegerByPowerOfTen(v, n, bits)) return false;
  result = ExtendedOfBits(bits);
  return true;
}

bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, ExtendedBits& result) noexcept {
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
  const std::uint64_t p = Powers.Significand[magnitude];
  const int powerExponent = Powers.Exponent[magnitude];

  // The 64 leading bits q of the exact result, and whether the rest is above
  // half a unit of q's last bit (or exactly half with q odd): round to nearest,
  // ties to even, as the x87 unit does in its 64-bit precision.
  std::uint64_t q;
  bool roundUp;
  if (n >= 0) {
    // a × p lies in [2^126, 2^128).
    const Wide product = static_cast<Wide>(a) * p;
    std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t low = static_cast<std::uint64_t>(product);
    exponent += powerExponent;
    if ((high >> 63) == 0) {
      high = (high << 1) | (low >> 63);
      low <<= 1;
    } else {
      ++exponent;
    }
    q = high;
    roundUp = (low >> 63) != 0 && ((low << 1) != 0 || (q & 1) != 0);
  } else {
    // (a × 2^63) ÷ p or (a × 2^64) ÷ p, whichever quotient has exactly 64 bits;
    // its high word stays below p, so the hardware division cannot overflow.
    std::uint64_t high = a;
    std::uint64_t low = 0;
    exponent -= powerExponent;
    if (a >= p) {
      high = a >> 1;
      low = a << 63;
    } else {
      --exponent;
    }
    std::uint64_t remainder;
    asm("divq %4" : "=a"(q), "=d"(remainder) : "a"(low), "d"(high), "rm"(p) : "cc");
    // The fraction remainder/p against one half, without forming 2 × remainder.
    roundUp = remainder > p - remainder || (remainder == p - remainder && (q & 1) != 0);
  }
  if (roundUp && ++q == 0) {
    q = std::uint64_t{1} << 63;
    ++exponent;
  }
  if (exponent + ExtendedBias < 1 || exponent + ExtendedBias > 0x7FFE) return false;
  result = {q, static_cast<std::uint16_t>(exponent + ExtendedBias)};
  return true;
}

namespace {

// Rounds the significand of a normal extended value to Bits bits, to nearest
// with ties to even, and returns the IEEE encoding with ExponentBits exponent
// bits, or false where the result is not a normal number of that format (a
// value that would round as a subnormal is refused before rounding, since it
// rounds at a coarser place).
template <typename Bits, int SignificandBits, int ExponentBits>
bool NarrowExactly(ExtendedBits value, Bits& encoded) noexcept {
  const std::uint64_t significand = value.Significand;
  const std::uint16_t signAndExponent = value.SignAndExponent;
  const Bits sign = static_cast<Bits>(signAndExponent >> 15) << (sizeof(Bits) * 8 - 1);
  const int biased = signAndExponent & 0x7FFF;
  if (biased == 0 && significand == 0) {  // ±0
    encoded = sign;
    return true;
  }
  if (biased == 0 || biased == 0x7FFF || (significand >> 63) == 0) return false;
  constexpr int Bias = (1 << (ExponentBits - 1)) - 1;
  int exponent = biased - ExtendedBias;
  if (exponent < 1 - Bias) return false;
  constexpr int Dropped = 64 - SignificandBits;
  std::uint64_t kept = significand >> Dropped;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << Dropped) - 1);
  constexpr std::uint64_t Half = std::uint64_t{1} << (Dropped - 1);
  if (rest > Half || (rest == Half && (kept & 1) != 0)) ++kept;
  if ((kept >> SignificandBits) != 0) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent > Bias) return false;
  constexpr std::uint64_t FractionMask = (std::uint64_t{1} << (SignificandBits - 1)) - 1;
  encoded = static_cast<Bits>(sign | (static_cast<Bits>(exponent + Bias) << (SignificandBits - 1)) |
                              static_cast<Bits>(kept & FractionMask));
  return true;
}

}  // namespace

bool TryStoreDouble(Extended value, void* destination) noexcept {
  return TryStoreDouble(BitsOfExtended(value), destination);
}

bool TryStoreSingle(Extended value, void* destination) noexcept {
  return TryStoreSingle(BitsOfExtended(value), destination);
}

void StoreExtendedBits(ExtendedBits value, void* destination) noexcept {
  auto* bytes = static_cast<unsigned char*>(destination);
  std::memcpy(bytes, &value.Significand, 8);
  std::memcpy(bytes + 8, &value.SignAndExponent, 2);
}

bool TryStoreDouble(ExtendedBits value, void* destination) noexcept {
  std::uint64_t encoded;
  if (!NarrowExactly<std::uint64_t, 53, 11>(value, encoded)) return false;
  std::memcpy(destination, &encoded, sizeof encoded);
  return true;
}

bool TryStoreSingle(ExtendedBits value, void* destination) noexcept {
  std::uint32_t encoded;
  if (!NarrowExactly<std::uint32_t, 24, 8>(value, encoded)) return false;
  std::memcpy(destination, &encoded, sizeof encoded);
  return true;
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
