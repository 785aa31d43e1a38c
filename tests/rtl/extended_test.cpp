// Tests of the x87 mode guard and the narrowing stores into Single, Double, Extended and Real.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "brindle/exceptions.h"
#include "overflow_check.h"
#include "rtl/extended.h"
#include "x87_words.h"

namespace brindle {
namespace {

using x87test::ClearFlags;
using x87test::ControlWord;
using x87test::ControlWordScope;
using x87test::SetControlWord;
using x87test::StatusFlags;

// In the x87 control word this is a 64-bit significand (bits 8 and 9 set), rounding to nearest
// (bits 10 and 11 clear) and all six exceptions masked.
constexpr std::uint16_t DefaultMode = 0x037F;
// Bit positions in the x87 status word. The control word masks the same exceptions at the same
// positions, so 0x037B, with bit 2 clear, is the default with zero divide unmasked.
constexpr std::uint16_t PrecisionException = 0x20, ZeroDivideException = 0x04;

// Copies only the ten value bytes, since a long double is stored with padding whose content is
// unspecified. Comparing bytes also tells -0 from +0, which == does not.
std::array<unsigned char, 10> BitsOf(long double value) {
  std::array<unsigned char, 10> bytes{};
  std::memcpy(bytes.data(), &value, 10);
  return bytes;
}

// Divides at run time, the quotient kept so the division cannot be dropped.
volatile long double quotient;
long double Divide(long double a, long double b) {
  // Volatile operands keep the division from being folded at compile time; a folded one would
  // neither follow the current control word nor raise a status flag.
  volatile long double x = a, y = b;
  quotient = x / y;
  return quotient;
}

// ---------------------------------------------------------------------------
// Mode guard

TEST(FpuModeGuard, SetsExtendedModeInsideAndRestoresTheCallersControlWord) {
  const std::uint16_t callerModes[] = {0x027F /* 53-bit */,     0x0E7F /* 53-bit, toward zero */,  0x007F /* 24-bit */,
                                       0x0B7F /* up, 64-bit */, 0x037B /* zero divide unmasked */, DefaultMode};
  for (std::uint16_t caller : callerModes) {
    SCOPED_TRACE(caller);
    ControlWordScope scope(caller);
    {
      FpuModeGuard guard;
      // The mask keeps rounding control, precision control and the six exception masks, and drops
      // the reserved bits: 0x037F & 0x0F3F = 0x033F.
      EXPECT_EQ(ControlWord() & 0x0F3F, 0x033F);
      // One third in full extended precision, rounded to nearest.
      const long double third = Divide(1.0L, 3.0L);
      std::uint64_t significand;
      std::memcpy(&significand, &third, 8);
      // One third is the bit pattern 1010... without end, so rounding to nearest at 64 bits turns
      // the last A into B. Rounding toward zero would end in A, and 53-bit precision would leave
      // the low 11 bits zero.
      EXPECT_EQ(significand, 0xAAAAAAAAAAAAAAABu);
    }
    // Read after the inner block, because the guard puts the word back in its destructor.
    EXPECT_EQ(ControlWord(), caller);
  }
}

TEST(FpuModeGuard, ClearsFlagsRaisedInsideAndKeepsTheCallersOwn) {
  ControlWordScope scope(DefaultMode);
  ClearFlags();
  {
    FpuModeGuard guard;
    Divide(1.0L, 3.0L);
    // Shows that the inexact division does raise the flag inside the guard; without this the zero
    // expected below could pass for want of any flag.
    EXPECT_EQ(StatusFlags() & PrecisionException, PrecisionException);
  }
  EXPECT_EQ(StatusFlags(), 0);

  ClearFlags();
  Divide(1.0L, 0.0L);
  // An assertion that ends the test, because the last check means something only if the caller
  // starts with exactly this flag. One divided by zero is an exact infinity, so no precision flag
  // joins it.
  ASSERT_EQ(StatusFlags(), ZeroDivideException);
  {
    FpuModeGuard guard;
    Divide(1.0L, 3.0L);
  }
  // Equality checks both halves: the caller's zero divide flag is still there, and the precision
  // flag from the division inside is gone.
  EXPECT_EQ(StatusFlags(), ZeroDivideException);
  ClearFlags();
}

TEST(FpuModeGuard, RestoresTheCallersModeWhenAnExceptionLeavesItsScope) {
  // 53-bit precision, rounding toward zero: a word unlike the guard's own, so a missed restore
  // shows.
  ControlWordScope scope(0x0E7F);
  ClearFlags();
  // Unwinding destroys the guard before the macro catches the exception, so the checks below see
  // the caller's state again.
  EXPECT_THROW(
      {
        FpuModeGuard guard;
        Divide(1.0L, 3.0L);
        throw std::runtime_error("leave");
      },
      std::runtime_error);
  EXPECT_EQ(ControlWord(), 0x0E7F);
  EXPECT_EQ(StatusFlags(), 0);
}

// ---------------------------------------------------------------------------
// Single and Double stores

void ExpectOverflow(void (*store)(Extended, void*), long double value) {
  // Binds the value to the store, so the shared check has only to supply a destination.
  checks::ExpectOverflowLeavesDestination([&](void* destination) { store(value, destination); });
}

TEST(NarrowingStores, SingleRoundsToNearestAndRefusesFiniteOverflow) {
  // Held for the whole test, so that case values computed at run time keep all 64 bits and reach
  // the store unrounded.
  FpuModeGuard guard;
  struct Case {
    long double value;
    std::uint32_t bits;
  };
  const long double half = std::ldexp(1.0L, -24);  // half a unit of the last place of 1.0f
  // The ties lie midway between neighbours: 1 + half between ...00 and ...01, 1 + 3 * half between
  // ...01 and ...02, and each goes to the even one. Infinities pass through as infinities; only
  // finite values can overflow.
  const Case cases[] = {
      {1.0L, 0x3F800000},
      {1.0L + half, 0x3F800000},      // tie to even: down
      {1.0L + 3 * half, 0x3F800002},  // tie to even: up
      {-2.5L, 0xC0200000},
      {std::numeric_limits<long double>::infinity(), 0x7F800000},
      {-std::numeric_limits<long double>::infinity(), 0xFF800000},
      {std::ldexp(1.0L, -149), 0x00000001},  // smallest subnormal
      {std::ldexp(1.0L, -151), 0x00000000},  // below half of it: zero
      {3.40282346e38L, 0x7F7FFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    std::uint32_t bits = 0;
    StoreSingle(c.value, &bits);
    EXPECT_EQ(bits, c.bits);
  }
  ExpectOverflow(StoreSingle, 1e39L);
  ExpectOverflow(StoreSingle, -1e39L);
  // The product is 2^128 - 2^80. That is below 2^128 but above the midpoint 2^128 - 2^103 between
  // the largest Single and 2^128, so rounding to nearest carries it out of range.
  ExpectOverflow(StoreSingle, std::numeric_limits<float>::max() * (1.0L + std::ldexp(1.0L, -24)));
}

TEST(NarrowingStores, DoubleRoundsToNearestAndRefusesFiniteOverflow) {
  FpuModeGuard guard;
  struct Case {
    long double value;
    std::uint64_t bits;
  };
  // Here half a unit of the last place of 1.0 is 2^-53. The bit patterns also pin the sign of
  // negative zero and the quiet NaN, which a comparison by value could not.
  const Case cases[] = {
      {1.0L, 0x3FF0000000000000},
      {1.0L + std::ldexp(1.0L, -53), 0x3FF0000000000000},
      {1.0L + std::ldexp(3.0L, -53), 0x3FF0000000000002},
      {-0.0L, 0x8000000000000000},
      {std::numeric_limits<long double>::infinity(), 0x7FF0000000000000},
      {std::ldexp(1.0L, -1074), 0x0000000000000001},
      {std::numeric_limits<long double>::quiet_NaN(), 0x7FF8000000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    std::uint64_t bits = 0;
    StoreDouble(c.value, &bits);
    EXPECT_EQ(bits, c.bits);
  }
  ExpectOverflow(StoreDouble, 1e309L);
  // Finite as an Extended, whose range reaches about 1e4932, so this is a true narrowing overflow
  // and not an infinity passed through.
  ExpectOverflow(StoreDouble, -1e4000L);
}

TEST(NarrowingStores, ExtendedWritesTenBytesOnly) {
  unsigned char buffer[16];
  std::memset(buffer, 0xCC, sizeof buffer);
  StoreExtended(-1.5L, buffer);
  EXPECT_EQ(BitsOf(-1.5L), BitsOf(*reinterpret_cast<long double*>(buffer)));
  // On x86-64 a long double takes 16 bytes, so storing a whole one would be free to change these
  // six.
  for (int i = 10; i < 16; ++i) EXPECT_EQ(buffer[i], 0xCC);
}

// ---------------------------------------------------------------------------
// The 6-byte Real

using RealBytes = std::array<unsigned char, 6>;

// Byte 0 is the exponent plus 129, with zero kept for the value 0. Bytes 1 to 5 hold 39 fraction
// bits, lowest byte first, with the sign in the top bit of byte 5. Ten is 1.25 * 2^3: exponent 3 +
// 129 = 0x84, and the fraction 0.25 is bit 0x20 of byte 5.
TEST(Real48, StoresTheLayoutWithFortyBitsRoundedTiesAwayFromZero) {
  struct Case {
    const char* name;
    long double value;
    RealBytes bytes;
  };
  // Range is judged after rounding. (1 - 2^-41) * 2^-128 is a tie that rounds up to 2^-128 and is
  // stored; (1 - 2^-40) * 2^-128 already fits 40 bits, stays below the smallest and becomes zero.
  const Case cases[] = {
      {"one", 1.0L, {0x81, 0, 0, 0, 0, 0x00}},
      {"minus one and a half", -1.5L, {0x81, 0, 0, 0, 0, 0xC0}},
      {"one half", 0.5L, {0x80, 0, 0, 0, 0, 0x00}},
      {"ten", 10.0L, {0x84, 0, 0, 0, 0, 0x20}},
      {"lowest fraction bit", 1.0L + std::ldexp(1.0L, -39), {0x81, 0x01, 0, 0, 0, 0}},
      {"tie rounds away from zero", 1.0L + std::ldexp(1.0L, -40), {0x81, 0x01, 0, 0, 0, 0}},
      {"negative tie rounds away from zero", -(1.0L + std::ldexp(1.0L, -40)), {0x81, 0x01, 0, 0, 0, 0x80}},
      {"below the tie rounds down", 1.0L + std::ldexp(1.0L, -41), {0x81, 0, 0, 0, 0, 0}},
      {"above the tie rounds up", 1.0L + std::ldexp(1.0L, -40) + std::ldexp(1.0L, -60), {0x81, 0x01, 0, 0, 0, 0}},
      {"rounding carry moves into the exponent", 2.0L - std::ldexp(1.0L, -40), {0x82, 0, 0, 0, 0, 0}},
      {"fraction bytes in order",
       1.0L + std::ldexp(static_cast<long double>(0x504030201), -39),
       {0x81, 0x01, 0x02, 0x03, 0x04, 0x05}},
      {"largest", std::ldexp(2.0L - std::ldexp(1.0L, -39), 126), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"smallest", std::ldexp(1.0L, -128), {0x01, 0, 0, 0, 0, 0}},
      {"rounds up to the smallest", std::ldexp(1.0L - std::ldexp(1.0L, -41), -128), {0x01, 0, 0, 0, 0, 0}},
      {"below the smallest is zero", std::ldexp(1.0L - std::ldexp(1.0L, -40), -128), {0, 0, 0, 0, 0, 0}},
      {"1e-40 is zero", 1e-40L, {0, 0, 0, 0, 0, 0}},
      {"extended subnormal is zero", std::ldexp(1.0L, -16440), {0, 0, 0, 0, 0, 0}},
      {"zero", 0.0L, {0, 0, 0, 0, 0, 0}},
      {"negative zero", -0.0L, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two bytes longer than a Real, so that a store running past its six bytes changes the 0xCC
    // fill.
    unsigned char buffer[8];
    std::memset(buffer, 0xCC, sizeof buffer);
    StoreReal48(c.value, buffer);
    RealBytes stored;
    std::memcpy(stored.data(), buffer, 6);
    EXPECT_EQ(stored, c.bytes);
    EXPECT_EQ(buffer[6], 0xCC);
    EXPECT_EQ(buffer[7], 0xCC);
  }
}

TEST(Real48, RaisesOverflowAboveExponent255IncludingInfinityAndNan) {
  // The top exponent byte 255 stands for 2^126, so 2^127 would need 256. The format has no
  // infinity or NaN, so these raise too, unlike in the Single and Double stores.
  const long double cases[] = {
      std::ldexp(1.0L, 127),
      -std::ldexp(1.0L, 127),
      std::ldexp(2.0L - std::ldexp(1.0L, -40), 126),  // rounds up past the largest
      1e39L,
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(),
  };
  for (long double value : cases) {
    SCOPED_TRACE(static_cast<double>(value));
    ExpectOverflow(StoreReal48, value);
  }
}

TEST(Real48, LoadsTheExactValueOfEveryLayout) {
  struct Case {
    RealBytes bytes;
    long double value;
  };
  const Case cases[] = {
      {{0x81, 0, 0, 0, 0, 0x00}, 1.0L},
      {{0x81, 0, 0, 0, 0, 0xC0}, -1.5L},
      {{0x84, 0, 0, 0, 0, 0x20}, 10.0L},
      {{0x81, 0x01, 0x02, 0x03, 0x04, 0x05}, 1.0L + std::ldexp(static_cast<long double>(0x504030201), -39)},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, std::ldexp(2.0L - std::ldexp(1.0L, -39), 126)},
      {{0x01, 0, 0, 0, 0, 0x80}, -std::ldexp(1.0L, -128)},
      {{0x00, 0x12, 0x34, 0x56, 0x78, 0xFF}, 0.0L},  // exponent zero is zero, whatever follows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    // Compared by bytes so that the exponent-zero row, whose sign bit is set, must load as +0 and
    // not -0.
    EXPECT_EQ(BitsOf(LoadReal48(c.bytes.data())), BitsOf(c.value));
  }
}

TEST(Real48, GivesBackEveryValueOfFortyBitsOrFewer) {
  // 1099511627775 is 2^40 - 1, a significand with all 40 bits in use; times 2^87 it is the largest
  // magnitude the format holds. None of these values needs rounding, so the round trip must be
  // exact.
  const long double values[] = {
      3.0L, -7.25L, 123456789.0L, 1099511627775.0L, std::ldexp(1.0L, -100), -std::ldexp(1099511627775.0L, 87)};
  for (long double value : values) {
    SCOPED_TRACE(static_cast<double>(value));
    unsigned char buffer[6];
    StoreReal48(value, buffer);
    EXPECT_EQ(BitsOf(LoadReal48(buffer)), BitsOf(value));
  }
}

}  // namespace
}  // namespace brindle
