// Brindle - the 6-byte Real: reading and writing its bytes
#pragma once

#include <cstdint>

#include "brindle/api.h"
#include "brindle/types.h"

namespace brindle {

// The 6-byte Real: byte 0 the exponent biased by 129 (0 for zero, when all six
// bytes are zero), bytes 1-5 the 39 fraction bits from least significant up,
// with the sign in bit 7 of byte 5. StoreReal48 rounds the 64-bit significand
// to 40 bits, ties away from zero; it throws EOverflow "Floating point
// overflow" when the rounded exponent exceeds 255, which includes infinity
// and NaN, and stores zero for a rounded magnitude below 2^-128.
BRINDLE_API void StoreReal48(Extended value, void* destination);
// The exact value of the Real at source (every Real is exact in extended).
BRINDLE_API Extended LoadReal48(const void* source) noexcept;

// The 6-byte Real as a type of its own, the destination of %Hf (sscanf) and
// %Hf, %Hn (DeFormat) in the typed layer: six bytes in the layout above.
struct Real48 {
  std::uint8_t Bytes[6];

  // The value it holds (every Real is exact in Extended).
  Extended Value() const noexcept { return LoadReal48(Bytes); }
};
static_assert(sizeof(Real48) == 6 && alignof(Real48) == 1);

}  // namespace brindle
