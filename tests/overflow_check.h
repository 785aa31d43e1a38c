// Brindle tests - the check of a store that refuses a finite value too large for its destination
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "brindle/exceptions.h"

namespace brindle::checks {

// Runs store(destination) on a 16-byte destination filled with 0xCC and
// expects EOverflow with its message, and not one byte of the destination written.
template <class Store>
void ExpectOverflowLeavesDestination(Store store) {
  unsigned char buffer[16];
  std::memset(buffer, 0xCC, sizeof buffer);
  EXPECT_THROW(
      {
        try {
          store(static_cast<void*>(buffer));
        } catch (const EOverflow& e) {
          EXPECT_STREQ(e.what(), "Floating point overflow");
          EXPECT_STREQ(e.ClassName(), "EOverflow");
          throw;
        }
      },
      EOverflow);
  for (unsigned char byte : buffer) EXPECT_EQ(byte, 0xCC);
}

}  // namespace brindle::checks
