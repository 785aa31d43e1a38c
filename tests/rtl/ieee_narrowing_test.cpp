// Tests of the exact narrowing to Single and Double: what the x87 stores write, without touching the unit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "brindle/exceptions.h"
#include "rtl/extended.h"
#include "rtl/ieee_narrowing.h"
#include "x87_words.h"

namespace brindle {
namespace {

using x87test::ClearFlags;
using x87test::ControlWord;
using x87test::ControlWordScope;
using x87test::StatusFlags;

// Copies the parts into the x87 layout byte by byte, so no arithmetic can round the value or raise
// a flag. biasedExponent must fit in 15 bits, or it would run into the sign bit.
long double FromBits(std::uint64_t significand, int biasedExponent, bool negative) {
  unsigned char bytes[sizeof(long double)] = {};
  const auto signAndExponent = static_cast<std::uint16_t>(biasedExponent | (negative ? 0x8000 : 0));
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signAndExponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename Narrow>
void ExpectTryStoreMatchesTheStore(bool (*tryStore)(Extended, void*), void (*store)(Extended, void*),
                                   int normalMinExponent, int normalMaxExponent) {
  std::mt19937_64 random(sizeof(Narrow));
  int exact = 0;
  for (int i = 0; i < 400000; ++i) {
    std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    switch (random() % 4) {  // exact ties, just above and below them
      // Double drops 11 of the 64 bits, so clearing the low 10 leaves at most the half-way bit of
      // that part: a tie when it is set. Single drops 40, which shifts of up to 47 cover as well.
      case 0: significand &= ~std::uint64_t{0} << (random() % 48); break;
      case 1: significand |= ~std::uint64_t{0} >> (random() % 63 + 1); break;
      default: break;
    }
    const int spread = normalMaxExponent - normalMinExponent + 40;
    // Runs from 20 below the smallest normal exponent to 19 above the largest, so both ends of the
    // range are crossed.
    const int exponent = normalMinExponent - 20 + static_cast<int>(random() % static_cast<unsigned>(spread));
    const long double value = FromBits(significand, exponent + 16383, (random() & 1) != 0);

    ControlWordScope callerMode(0x0F7F);
    // Cleared after the caller's mode is set, so a flag found below was raised by tryStore.
    ClearFlags();
    Narrow narrow{};
    // The fill shows whether a refusing tryStore wrote to its target.
    std::memset(&narrow, 0xA5, sizeof narrow);
    const bool done = tryStore(value, &narrow);
    ASSERT_EQ(ControlWord(), 0x0F7F);
    ASSERT_EQ(StatusFlags(), 0) << "the integer path raised an x87 flag";

    FpuModeGuard guard;
    Narrow expected{};
    bool overflow = false;
    try {
      store(value, &expected);
    } catch (const EOverflow&) {
      overflow = true;
    }
    if (done) {
      ++exact;
      ASSERT_FALSE(overflow);
      ASSERT_EQ(std::memcmp(&narrow, &expected, sizeof narrow), 0) << static_cast<double>(value);
    } else {
      Narrow untouched;
      std::memset(&untouched, 0xA5, sizeof untouched);
      ASSERT_EQ(std::memcmp(&narrow, &untouched, sizeof narrow), 0);
      // Refusing is accepted for overflow and below the normal range; other values must take the
      // integer path.
      ASSERT_TRUE(overflow || exponent < normalMinExponent || std::isinf(expected)) << static_cast<double>(value);
    }
  }
  // For Single, 254 of the 293 exponents drawn are normal, about 347,000 of the 400,000 rounds, so
  // the bound leaves room for the refusals.
  EXPECT_GT(exact, 300000);
  // Zeros keep their sign; infinities, NaN and extended subnormals are left to the store.
  Narrow zero{};
  ASSERT_TRUE(tryStore(-0.0L, &zero));
  EXPECT_TRUE(std::signbit(zero));
  EXPECT_FALSE(tryStore(std::numeric_limits<long double>::infinity(), &zero));
  EXPECT_FALSE(tryStore(std::numeric_limits<long double>::quiet_NaN(), &zero));
  EXPECT_FALSE(tryStore(std::numeric_limits<long double>::denorm_min(), &zero));
}

TEST(NarrowingStores, TryStoreDoubleWritesWhatStoreDoubleWritesOrLeavesItToIt) {
  ExpectTryStoreMatchesTheStore<double>(TryStoreDouble, StoreDouble, -1022, 1023);
}

TEST(NarrowingStores, TryStoreSingleWritesWhatStoreSingleWritesOrLeavesItToIt) {
  ExpectTryStoreMatchesTheStore<float>(TryStoreSingle, StoreSingle, -126, 127);
}

}  // namespace
}  // namespace brindle
