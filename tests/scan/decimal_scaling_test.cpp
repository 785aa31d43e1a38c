// Tests of the powers of ten and the scaling by one: the x87 path and the integer paths that give its result.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "rtl/extended.h"
#include "scan/decimal_scaling.h"
#include "x87_words.h"

namespace brindle {
namespace {

using x87test::ClearFlags;
using x87test::ControlWord;
using x87test::ControlWordScope;
using x87test::StatusFlags;

constexpr std::uint16_t DefaultMode = 0x037F;

std::array<unsigned char, 10> BitsOf(long double value) {
  std::array<unsigned char, 10> bytes{};
  std::memcpy(bytes.data(), &value, 10);
  return bytes;
}

// ---------------------------------------------------------------------------
// Powers of ten

TEST(PowersOfTen, AreExactUpTo27) {
  ControlWordScope scope(DefaultMode);
  long double five = 1;  // 5^n is exact in 64 bits up to n = 27
  for (int n = 0; n <= 27; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(BitsOf(ExtendedPowerOfTen(n)), BitsOf(std::ldexp(five, n)));
    five *= 5;
  }
}

TEST(PowersOfTen, MatchCorrectlyRoundedDecimalConversionForEveryFinitePower) {
  for (int n = 0; n <= 4932; ++n) {
    const long double expected = std::strtold(("1e" + std::to_string(n)).c_str(), nullptr);
    ASSERT_EQ(BitsOf(ExtendedPowerOfTen(n)), BitsOf(expected)) << "10^" << n;
  }
  EXPECT_TRUE(std::isinf(ExtendedPowerOfTen(4933)));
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
      {0.0L, 5120, Inf},      {1.0L, 5120, Inf},
      {1e-4000L, 6000, Inf},  {1.0L, -5120, 0.0L},
      {1e4000L, -5120, 0.0L}, {0.0L, 5119, 0.0L},
      {1.0L, 5000, Inf},      {1.0L, 4933, Inf},
      {0.0L, -5119, 0.0L},    {1.0L, std::numeric_limits<std::int64_t>::min(), 0.0L},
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
// Integer paths: the same bits as the x87 arithmetic, without touching the unit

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
  const std::uint64_t special[] = {
      0, 1, 9, 10, 12345678901234567890u, std::uint64_t{1} << 63, ~std::uint64_t{0}, 99999999999999999u};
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

TEST(DivideByPowerOfTen, GivesTheQuotientAndRemainderOfTheHardwareDivisionForEveryPower) {
  __extension__ typedef unsigned __int128 Wide;
  std::mt19937_64 random(4932);
  for (int n = 0; n <= 4932; ++n) {
    // The divisor: the power's significand, as the scaling divides by it.
    long double power = 0;
    {
      FpuModeGuard guard;
      power = ScaleByPowerOfTen(1.0L, n);
    }
    std::uint64_t d;
    std::memcpy(&d, &power, 8);
    // Numerators at the edges (the largest high word, the smallest and
    // largest low words) and at random, each with high < d.
    const std::uint64_t highs[] = {0, 1, d - 1, d >> 1, (d >> 1) + 1, random() % d, random() % d};
    const std::uint64_t lows[] = {0, 1, ~std::uint64_t{0}, std::uint64_t{1} << 63, random(), random()};
    for (const std::uint64_t high : highs) {
      for (const std::uint64_t low : lows) {
        const Wide numerator = (static_cast<Wide>(high) << 64) | low;
        std::uint64_t remainder = 0;
        const std::uint64_t quotient = DivideByPowerOfTen(high, low, n, remainder);
        ASSERT_EQ(quotient, static_cast<std::uint64_t>(numerator / d)) << "10^" << n;
        ASSERT_EQ(remainder, static_cast<std::uint64_t>(numerator % d)) << "10^" << n;
      }
    }
  }
}

}  // namespace
}  // namespace brindle
