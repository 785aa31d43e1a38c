// Tests of the shortest round-trip real text: every value written exactly as std::to_chars writes it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <brindle/brindle.h>

#include "cli/shortest_real.h"

namespace brindle::cli {
namespace {

template <class Real>
std::string Ours(Real value) {
  char text[64];
  return std::string(text, WriteShortestReal(text, value));
}

template <class Real>
std::string Theirs(Real value) {
  char text[128];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <class Real>
Real Parse(const std::string& text) {
  Real value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(ShortestReal, WritesTheTableOfEdgeValuesAsToCharsDoes) {
  // clang-format off
  const char* const texts[] = {
      "0.0042", "1.5", "200", "5123", "0.1", "0.3", "0.30000000000000004", "1e-13", "9.99e-14", "1e-05",
      "0.00042", "0.000042", "123456789012345", "999999999999999", "999999999999999.9", "1e15", "1e+22",
      "123456789012345680000", "2.2250738585072014e-308", "4.9e-324", "1.7976931348623157e308", "3.14159",
      "0.000001", "100", "1000000", "1e21", "12300", "0.5", "0.25", "0.125", "1.0000000000000002",
      "9007199254740993", "4503599627370496", "0.1e-5", "65536", "2.5e-10", "7.0e-3", "99999.99999999999"};
  // clang-format on
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    for (const double v : {Parse<double>(text), -Parse<double>(text)}) EXPECT_EQ(Ours(v), Theirs(v));
    for (const float v : {Parse<float>(text), -Parse<float>(text)}) EXPECT_EQ(Ours(v), Theirs(v));
    for (const long double v : {Parse<long double>(text), -Parse<long double>(text)}) EXPECT_EQ(Ours(v), Theirs(v));
  }
}

TEST(ShortestReal, WritesShortDecimalsOfEveryScaleAsToCharsDoes) {
  // Values a log holds: a few digits at a power of ten, the kind the fast path is for.
  std::mt19937_64 random(20261223);
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t digits = random() % 10000000000000000ull >> (random() % 50);
    const int exponent = static_cast<int>(random() % 40) - 25;
    const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
    SCOPED_TRACE(text);
    const double d = Parse<double>(text);
    ASSERT_EQ(Ours(d), Theirs(d));
    const float f = Parse<float>(text);
    ASSERT_EQ(Ours(f), Theirs(f));
    const long double e = Parse<long double>(text);
    ASSERT_EQ(Ours(e), Theirs(e));
  }
}

TEST(ShortestReal, WritesValuesOfRandomBitsAsToCharsDoes) {
  std::mt19937_64 random(7);
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    const auto low = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    if (std::isfinite(d)) {
      ASSERT_EQ(Ours(d), Theirs(d)) << bits;
    }
    if (std::isfinite(f)) {
      ASSERT_EQ(Ours(f), Theirs(f)) << low;
    }
    // Near one, where most of the range's values have few digits to spare.
    const double near = 1 + static_cast<double>(bits >> 11) * 0x1p-53 * 1e3;
    ASSERT_EQ(Ours(near), Theirs(near));
  }
}

// A 6-byte Real: its bytes, as the library's %Hf reads a text into them.
struct Real48Bytes {
  unsigned char Bytes[6] = {};
  bool operator==(const Real48Bytes&) const = default;
};

Real48Bytes ReadReal48(const std::string& text) {
  Real48Bytes r;
  EXPECT_EQ(brindle::sscanf(text.c_str(), "%Hf", {r.Bytes}), 1) << text;
  return r;
}

std::string WrittenReal48(const Real48Bytes& r) {
  char text[64];
  return std::string(text, WriteShortestReal48(text, static_cast<double>(LoadReal48(r.Bytes))));
}

// How many significant digits a text holds.
int SignificantDigits(const std::string& text) {
  std::string digits;
  for (const char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  digits.erase(digits.find_last_not_of('0') + 1);
  return static_cast<int>(digits.size());
}

TEST(ShortestReal, WritesA6ByteRealAsTheShortestTextThatReadsBackToTheSameReal) {
  // The Double that holds a Real exactly is not what the Real reads back from:
  // 1.1 is stored as 1.1000000000003638, which has 17 digits to the Real's 12.
  struct Case {
    const char* read;
    const char* written;
  };
  // clang-format off
  const Case cases[] = {
      {"1.1", "1.1"}, {"-1.1", "-1.1"}, {"0.1", "0.1"}, {"0.0042", "0.0042"}, {"3.14159", "3.14159"},
      {"100", "100"}, {"123456789012", "123456789012"}, {"2.5e-10", "2.5e-10"}, {"1e-30", "1e-30"},
      {"1.7e38", "1.7e+38"}, {"0", "0"}, {"3e-04", "3e-04"}, {"0.3333333333333", "0.3333333333335"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(WrittenReal48(ReadReal48(c.read)), c.written);
  }
}

TEST(ShortestReal, WritesRandomRealsSoThatTheyReadBackAndOneDigitLessWouldNot) {
  std::mt19937_64 random(48);
  for (int k = 0; k < 20000; ++k) {
    Real48Bytes r;
    const std::uint64_t bits = random();
    std::memcpy(r.Bytes, &bits, 6);
    if (r.Bytes[0] == 0) r.Bytes[0] = 1;  // an exponent of 0 is zero, whatever the fraction
    const std::string text = WrittenReal48(r);
    SCOPED_TRACE(text);
    ASSERT_TRUE(ReadReal48(text) == r);
    const int n = SignificantDigits(text);
    ASSERT_LE(n, 13);
    if (n > 1) {
      // The nearest text of one digit less reads back to another Real.
      char shorter[64];
      const double value = static_cast<double>(LoadReal48(r.Bytes));
      char* end = std::to_chars(shorter, shorter + sizeof shorter, value, std::chars_format::scientific, n - 2).ptr;
      bool same = false;
      try {
        same = ReadReal48(std::string(shorter, end)) == r;
      } catch (const EOverflow&) {
        // Rounded up beyond the largest Real: not the same either.
      }
      ASSERT_FALSE(same) << std::string(shorter, end);
    }
  }
}

}  // namespace
}  // namespace brindle::cli
