// Brindle - the 6-byte Real: narrowing an extended value into it and widening it back
#include <cmath>
#include <cstring>

#include "brindle/exceptions.h"
#include "brindle/real48.h"
#include "rtl/extended.h"

namespace brindle {

namespace {

constexpr int RealBias = 129;
constexpr std::uint64_t RealFractionMask = (std::uint64_t{1} << 39) - 1;

}  // namespace

void StoreReal48(Extended value, void* destination) {
  if (std::isnan(value) || std::isinf(value)) throw EOverflow();
  unsigned char real[6] = {};
  if (value != 0) {
    unsigned char bytes[sizeof(Extended)];
    std::memcpy(bytes, &value, sizeof bytes);
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signAndExponent, bytes + 8, 2);
    const bool negative = (signAndExponent & 0x8000) != 0;
    // Unbiased exponent of the significand's bit 63; an extended subnormal
    // (far below the Real's range) is brought to the same form.
    int exponent = (signAndExponent & 0x7FFF) == 0 ? 1 - ExtendedBias : (signAndExponent & 0x7FFF) - ExtendedBias;
    while ((significand >> 63) == 0) {
      significand <<= 1;
      --exponent;
    }
    // Keep 40 of the 64 bits and add the highest dropped one: round to
    // nearest with ties away from zero. A carry out of the top makes the
    // significand a power of two one binade up.
    std::uint64_t kept = (significand >> 24) + ((significand >> 23) & 1);
    if ((kept >> 40) != 0) {
      kept >>= 1;
      ++exponent;
    }
    const int biased = exponent + RealBias;
    if (biased > 255) throw EOverflow();
    if (biased >= 1) {
      const std::uint64_t fraction = kept & RealFractionMask;
      real[0] = static_cast<unsigned char>(biased);
      for (int i = 0; i < 4; ++i) real[1 + i] = static_cast<unsigned char>(fraction >> (8 * i));
      real[5] = static_cast<unsigned char>(((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0));
    }
  }
  std::memcpy(destination, real, sizeof real);
}

Extended LoadReal48(const void* source) noexcept {
  unsigned char real[6];
  std::memcpy(real, source, sizeof real);
  if (real[0] == 0) return 0.0L;
  std::uint64_t fraction = static_cast<std::uint64_t>(real[5] & 0x7F) << 32;
  for (int i = 0; i < 4; ++i) fraction |= static_cast<std::uint64_t>(real[1 + i]) << (8 * i);
  const std::uint64_t significand = ((std::uint64_t{1} << 39) | fraction) << 24;
  const std::uint16_t signAndExponent =
      static_cast<std::uint16_t>((real[0] - RealBias + ExtendedBias) | ((real[5] & 0x80) ? 0x8000 : 0));
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signAndExponent, 2);
  Extended value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace brindle
