// Brindle - extended values narrowed to IEEE Single and Double in integer arithmetic, and stored whole from their bits
#pragma once

#include <cstdint>
#include <cstring>

#include "brindle/types.h"
#include "rtl/extended.h"

namespace brindle {

// StoreDouble and StoreSingle without the x87 unit, for the values whose
// rounded result is a normal number or zero: they write exactly what the
// stores would and return true. Otherwise (subnormal or overflowing results,
// infinities, NaN) they write nothing and return false, and the caller uses
// the store under FpuModeGuard.
bool TryStoreDouble(ExtendedBits value, void* destination) noexcept;
bool TryStoreSingle(ExtendedBits value, void* destination) noexcept;
bool TryStoreDouble(Extended value, void* destination) noexcept;
bool TryStoreSingle(Extended value, void* destination) noexcept;
// StoreExtended of the value these bits hold.
inline void StoreExtendedBits(ExtendedBits value, void* destination) noexcept {
  auto* bytes = static_cast<unsigned char*>(destination);
  std::memcpy(bytes, &value.Significand, 8);
  std::memcpy(bytes + 8, &value.SignAndExponent, 2);
}

// The rounding those stores make, for the readers to inline.
// Rounds the significand of a normal extended value to Bits bits, to nearest
// with ties to even, and returns the IEEE encoding with ExponentBits exponent
// bits, or false where the result is not a normal number of that format (a
// value that would round as a subnormal is refused before rounding, since it
// rounds at a coarser place).
template <typename Bits, int SignificandBits, int ExponentBits>
[[gnu::always_inline]] inline bool NarrowExactly(ExtendedBits value, Bits& encoded) noexcept {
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
  kept += (rest > Half) | ((rest == Half) & (kept & 1));  // as good as random: added, not branched on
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

}  // namespace brindle
