// Tests of the x87 mode guard, the powers of ten and the narrowing stores into Single, Double and Real.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "x87_words.h"
#include "brindle/exceptions.h"
#include "rtl/extended.h"

namespace brindle {
namespace {

using x87test::ClearFlags;
using x87test::ControlWordScope;
using x87test::ControlWord;
using x87test::SetControlWord;
using x87test::StatusFlags;

constexpr std::uint16_t DefaultMode = 0x037F;
constexpr std::uint16_t PrecisionException = 0x20, ZeroDivideException = 0x04;

std::array<unsigned char, 10> BitsOf(long double value) {
  std::array<unsigned char, 10> bytes{};
  std::memcpy(bytes.data(), &value, 10);
  return bytes;
}

// Divides at run time, the quotient kept so the division cannot be dropped.
volatile long double quotient;
long double Divide(long double a, long double b) {
  volatile long double x = a, y = b;
  quotient = x / y;
  return quotient;
}

// ---------------------------------------------------------------------------
// Mode guard

TEST(FpuModeGuard, SetsExtendedModeInsideAndRestoresTheCallersControlWord) {
  const std::uint16_t callerModes[] = {0x027F /* 53-bit */, 0x0E7F /* 53-bit, toward zero */,
                                       0x007F /* 24-bit */, 0x0B7F /* up, 64-bit */, 0x037B /* zero divide unmasked */,
                                       DefaultMode};
  for (std::uint16_t caller : callerModes) {
    SCOPED_TRACE(caller);
    ControlWordScope scope(caller);
    {
      FpuModeGuard guard;
      EXPECT_EQ(ControlWord() & 0x0F3F, 0x033F);
      // One third in full extended precision, rounded to nearest.
      const long double third = Divide(1.0L, 3.0L);
      std::uint64_t significand;
      std::memcpy(&significand, &third, 8);
      EXPECT_EQ(significand, 0xAAAAAAAAAAAAAAABu);
    }
    EXPECT_EQ(ControlWord(), caller);
  }
}

TEST(FpuModeGuard, ClearsFlagsRaisedInsideAndKeepsTheCallersOwn) {
  ControlWordScope scope(DefaultMode);
  ClearFlags();
  {
    FpuModeGuard guard;
    Divide(1.0L, 3.0L);
    EXPECT_EQ(StatusFlags() & PrecisionException, PrecisionException);
  }
  EXPECT_EQ(StatusFlags(), 0);

  ClearFlags();
  Divide(1.0L, 0.0L);
  ASSERT_EQ(StatusFlags(), ZeroDivideException);
  {
    FpuModeGuard guard;
    Divide(1.0L, 3.0L);
  }
  EXPECT_EQ(StatusFlags(), ZeroDivideException);
  ClearFlags();
}

TEST(FpuModeGuard, RestoresTheCallersModeWhenAnExceptionLeavesItsScope) {
  ControlWordScope scope(0x0E7F);
  ClearFlags();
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
// Powers of ten

TEST(PowersOfTen, AreExactUpTo27) {
  ControlWordScope scope(DefaultMode);
  long double five = 1;  // 5^n is exact in 64 bits up to n = 27
  for (int n = 0; n <= 27; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(BitsOf(PowerOfTen(n)), BitsOf(std::ldexp(five, n)));
    five *= 5;
  }
}

TEST(PowersOfTen, MatchCorrectlyRoundedDecimalConversionForEveryFinitePower) {
  for (int n = 0; n <= 4932; ++n) {
    const long double expected = std::strtold(("1e" + std::to_string(n)).c_str(), nullptr);
    ASSERT_EQ(BitsOf(PowerOfTen(n)), BitsOf(expected)) << "10^" << n;
  }
  EXPECT_TRUE(std::isinf(PowerOfTen(4933)));
}

TEST(ScaleByPowerOfTen, MultipliesOrDividesOnceByThePower) {
  FpuModeGuard guard;
  // Dividing 1 once by an exact power is the correctly rounded 10^-n.
  for (int n = 1; n <= 27; ++n) {
    SCOPED_TRACE(n);
    const long double expected = std::strtold(("1e-" + std::to_string(n)).c_str(), nullptr);
    EXPECT_EQ(BitsOf(ScaleByPowerOfTen(1.0L, -n)), BitsOf(expected));
  }
  EXPECT_EQ(ScaleByPowerOfTen(3.0L, 2), 300.0L);
  EXPECT_EQ(ScaleByPowerOfTen(7.5L, 0), 7.5L);
  const long double big = 123456789.0L;
  EXPECT_EQ(BitsOf(ScaleByPowerOfTen(big, 300)), BitsOf(big * std::strtold("1e300", nullptr)));
  EXPECT_EQ(BitsOf(ScaleByPowerOfTen(big, -300)), BitsOf(big / std::strtold("1e300", nullptr)));
}

TEST(ScaleByPowerOfTen, GivesInfinityOrZeroAtTheLimitsWhateverTheValue) {
  FpuModeGuard guard;
  struct Case {
    long double value;
    std::int64_t n;
    long double expected;
  };
  constexpr long double Inf = std::numeric_limits<long double>::infinity();
  const Case cases[] = {
      {0.0L, 5120, Inf}, {1.0L, 5120, Inf},  {1e-4000L, 6000, Inf}, {1.0L, -5120, 0.0L},
      {1e4000L, -5120, 0.0L}, {0.0L, 5119, 0.0L}, {1.0L, 5000, Inf},    {1.0L, 4933, Inf},
      {0.0L, -5119, 0.0L}, {1.0L, std::numeric_limits<std::int64_t>::min(), 0.0L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(BitsOf(ScaleByPowerOfTen(c.value, c.n)), BitsOf(c.expected));
  }
}

TEST(ScaleByPowerOfTen, PowersBeyondTheFormatStillScaleValuesThatFit) {
  FpuModeGuard guard;
  // 10^4940 has no extended form, yet 10^10 / 10^4940 does.
  const long double scaled = ScaleByPowerOfTen(1e10L, -4940);
  EXPECT_NEAR(static_cast<double>(scaled / 1e-4930L), 1.0, 1e-18);
  const long double large = ScaleByPowerOfTen(1e4900L, -4935);
  EXPECT_NEAR(static_cast<double>(large / 1e-35L), 1.0, 1e-18);
  // A subnormal result keeps its order of magnitude.
  const long double tiny = ScaleByPowerOfTen(1.0L, -4945);
  EXPECT_GT(tiny, 0.0L);
  EXPECT_NEAR(static_cast<double>(tiny / 1e-4945L), 1.0, 1e-3);
}

// ---------------------------------------------------------------------------
// Single and Double stores

void ExpectOverflow(void (*store)(Extended, void*), long double value) {
  unsigned char buffer[16];
  std::memset(buffer, 0xCC, sizeof buffer);
  EXPECT_THROW(
      {
        try {
          store(value, buffer);
        } catch (const EOverflow& e) {
          EXPECT_STREQ(e.what(), "Floating point overflow");
          EXPECT_STREQ(e.ClassName(), "EOverflow");
          throw;
        }
      },
      EOverflow);
  for (unsigned char byte : buffer) EXPECT_EQ(byte, 0xCC);
}

TEST(NarrowingStores, SingleRoundsToNearestAndRefusesFiniteOverflow) {
  FpuModeGuard guard;
  struct Case {
    long double value;
    std::uint32_t bits;
  };
  const long double half = std::ldexp(1.0L, -24);  // half a unit of the last place of 1.0f
  const Case cases[] = {
      {1.0L, 0x3F800000},
      {1.0L + half, 0x3F800000},                    // tie to even: down
      {1.0L + 3 * half, 0x3F800002},                // tie to even: up
      {-2.5L, 0xC0200000},
      {std::numeric_limits<long double>::infinity(), 0x7F800000},
      {-std::numeric_limits<long double>::infinity(), 0xFF800000},
      {std::ldexp(1.0L, -149), 0x00000001},          // smallest subnormal
      {std::ldexp(1.0L, -151), 0x00000000},          // below half of it: zero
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
  ExpectOverflow(StoreSingle, std::numeric_limits<float>::max() * (1.0L + std::ldexp(1.0L, -24)));
}

TEST(NarrowingStores, DoubleRoundsToNearestAndRefusesFiniteOverflow) {
  FpuModeGuard guard;
  struct Case {
    long double value;
    std::uint64_t bits;
  };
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
  ExpectOverflow(StoreDouble, -1e4000L);
}

TEST(NarrowingStores, ExtendedWritesTenBytesOnly) {
  unsigned char buffer[16];
  std::memset(buffer, 0xCC, sizeof buffer);
  StoreExtended(-1.5L, buffer);
  EXPECT_EQ(BitsOf(-1.5L), BitsOf(*reinterpret_cast<long double*>(buffer)));
  for (int i = 10; i < 16; ++i) EXPECT_EQ(buffer[i], 0xCC);
}

// ---------------------------------------------------------------------------
// The 6-byte Real

using RealBytes = std::array<unsigned char, 6>;

TEST(Real48, StoresTheLayoutWithFortyBitsRoundedTiesAwayFromZero) {
  struct Case {
    const char* name;
    long double value;
    RealBytes bytes;
  };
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
      {"fraction bytes in order", 1.0L + std::ldexp(static_cast<long double>(0x504030201), -39),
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
    EXPECT_EQ(BitsOf(LoadReal48(c.bytes.data())), BitsOf(c.value));
  }
}

TEST(Real48, GivesBackEveryValueOfFortyBitsOrFewer) {
  const long double values[] = {3.0L, -7.25L, 123456789.0L, 1099511627775.0L, std::ldexp(1.0L, -100),
                                -std::ldexp(1099511627775.0L, 87)};
  for (long double value : values) {
    SCOPED_TRACE(static_cast<double>(value));
    unsigned char buffer[6];
    StoreReal48(value, buffer);
    EXPECT_EQ(BitsOf(LoadReal48(buffer)), BitsOf(value));
  }
}

// ---------------------------------------------------------------------------
// Integer paths: the same bits as the x87 arithmetic, without touching the unit

long double FromBits(std::uint64_t significand, int biasedExponent, bool negative) {
  unsigned char bytes[sizeof(long double)] = {};
  const auto signAndExponent = static_cast<std::uint16_t>(biasedExponent | (negative ? 0x8000 : 0));
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signAndExponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A 64-bit integer of a random bit length, with runs of ones and zeros now
// and then, so that ties and carries out of the significand come up.
std::uint64_t RandomInteger(std::mt19937_64& random) {
  const int length = static_cast<int>(random() % 64) + 1;
  std::uint64_t v = random();
  switch (random() % 4) {
    case 0: v |= ~std::uint64_t{0} >> (random() % 64); break;
    case 1: v &= ~(~std::uint64_t{0} >> (random() % 64)); break;
    default: break;
  }
  return length == 64 ? v : v & ((std::uint64_t{1} << length) - 1);
}

TEST(ScaleIntegerByPowerOfTen, GivesTheX87ResultBitForBitOverManyGeneratedInputs) {
  std::mt19937_64 random(20261222);
  const std::uint64_t special[] = {0, 1, 9, 10, 12345678901234567890u, std::uint64_t{1} << 63,
                                   ~std::uint64_t{0}, 99999999999999999u};
  int exact = 0;
  for (int i = 0; i < 400000; ++i) {
    const std::uint64_t v = i < 8 * 64 ? special[i % 8] : RandomInteger(random);
    std::int64_t n;
    switch (i % 3) {
      case 0: n = static_cast<std::int64_t>(random() % 701) - 350; break;  // the common range
      case 1: n = static_cast<std::int64_t>(random() % 9865) - 4932; break;
      default: n = static_cast<std::int64_t>(random() % 201) - 100 + ((random() & 1) ? 4900 : -4900); break;
    }
    if (i < 8 * 64) n = (i / 8) - 32;
    // Under a caller's mode that would round differently, so any x87 use shows.
    ControlWordScope callerMode(0x0F7F);  // 24-bit precision, truncation
    ClearFlags();
    long double result = -1.0L;
    const bool done = ScaleIntegerByPowerOfTen(v, n, result);
    ASSERT_EQ(ControlWord(), 0x0F7F);
    ASSERT_EQ(StatusFlags(), 0) << "the integer path raised an x87 flag";
    long double expected;
    {
      FpuModeGuard guard;
      expected = ScaleByPowerOfTen(static_cast<long double>(v), n);
    }
    if (done) {
      ++exact;
      ASSERT_EQ(BitsOf(result), BitsOf(expected)) << v << " x 10^" << n;
    } else {
      ASSERT_EQ(result, -1.0L) << "left untouched";
      ASSERT_TRUE(!std::isnormal(expected) || std::abs(n) > 4932) << v << " x 10^" << n << " refused";
    }
  }
  EXPECT_GT(exact, 300000);  // the rest lies beyond the normal range
  long double result = 0;
  EXPECT_FALSE(ScaleIntegerByPowerOfTen(1, 4933, result));
  EXPECT_FALSE(ScaleIntegerByPowerOfTen(1, -4933, result));
  EXPECT_FALSE(ScaleIntegerByPowerOfTen(1, 4000 - 10000, result));
}

template <typename Narrow>
void ExpectTryStoreMatchesTheStore(bool (*tryStore)(Extended, void*), void (*store)(Extended, void*),
                                   int normalMinExponent, int normalMaxExponent) {
  std::mt19937_64 random(sizeof(Narrow));
  int exact = 0;
  for (int i = 0; i < 400000; ++i) {
    std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    switch (random() % 4) {  // exact ties, just above and below them
      case 0: significand &= ~std::uint64_t{0} << (random() % 48); break;
      case 1: significand |= ~std::uint64_t{0} >> (random() % 63 + 1); break;
      default: break;
    }
    const int spread = normalMaxExponent - normalMinExponent + 40;
    const int exponent = normalMinExponent - 20 + static_cast<int>(random() % static_cast<unsigned>(spread));
    const long double value = FromBits(significand, exponent + 16383, (random() & 1) != 0);

    ControlWordScope callerMode(0x0F7F);
    ClearFlags();
    Narrow narrow{};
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
      ASSERT_TRUE(overflow || exponent < normalMinExponent || std::isinf(expected)) << static_cast<double>(value);
    }
  }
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
