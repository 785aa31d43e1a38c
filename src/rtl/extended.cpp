// Brindle - x87 flag restore, the bits of an extended value and the Single/Double/Extended narrowing stores

#include <cmath>
#include <cstring>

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
