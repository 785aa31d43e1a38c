// Brindle - extended values narrowed to IEEE Single and Double in integer arithmetic, and stored whole from their bits
#include "rtl/ieee_narrowing.h"

#include <cstring>

namespace brindle {

bool TryStoreDouble(Extended value, void* destination) noexcept {
  return TryStoreDouble(BitsOfExtended(value), destination);
}

bool TryStoreSingle(Extended value, void* destination) noexcept {
  return TryStoreSingle(BitsOfExtended(value), destination);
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

}  // namespace brindle
