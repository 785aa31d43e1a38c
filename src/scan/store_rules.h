// Brindle - the integer store rule and the %n count store of the C-style engines
#pragma once

#include <cstdint>
#include <cstring>

namespace brindle {

// The integer store rule: the low 8 bits for the modifier H, 16 for h, 64
// for L, and 32 for l or no modifier. Writes only those bytes.
inline void StoreInteger(std::uint64_t value, char modifier, void* destination) noexcept {
  switch (modifier) {
    case 'H': {
      const auto narrow = static_cast<std::uint8_t>(value);
      std::memcpy(destination, &narrow, sizeof narrow);
      break;
    }
    case 'h': {
      const auto narrow = static_cast<std::uint16_t>(value);
      std::memcpy(destination, &narrow, sizeof narrow);
      break;
    }
    case 'L': std::memcpy(destination, &value, sizeof value); break;
    default: {
      const auto narrow = static_cast<std::uint32_t>(value);
      std::memcpy(destination, &narrow, sizeof narrow);
      break;
    }
  }
}

// The %n store of the C-style engines: the count under the integer store
// rule, sign-extended to 64 bits for L.
inline void StoreCount(char modifier, void* destination, std::int32_t count) noexcept {
  StoreInteger(static_cast<std::uint64_t>(static_cast<std::int64_t>(count)), modifier, destination);
}

}  // namespace brindle
