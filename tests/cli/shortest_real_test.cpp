// Tests of the shortest round-trip real text: std::to_chars's digits in ECMAScript's notation, read back to the same value.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include <brindle/brindle.h>

#include "cli/shortest_real.h"

namespace brindle::cli {
namespace {

// Compares WriteShortestReal with std::to_chars, character for character, for double, float and
// long double. Decimal text goes through Parse to become a value, then Ours and Theirs each turn
// that value into a string. The inputs are a table of edge values, then short decimals, then raw
// bit patterns; the last two come from generators with fixed seeds, so a failure repeats on the
// next run.
template <class Real>
std::string Ours(Real value) {
  char text[64];
  return std::string(text, WriteShortestReal(text, value));
}

template <class Real>
Real Parse(const std::string& text) {
  // Starts at zero because from_chars leaves the value alone when the text is out of range:
  // 4.9e-324 read as a float stays 0, so that row tests 0 and -0.
  Real value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// ECMAScript's Number-to-String, step by step as it is written, over the
// shortest digits std::to_chars finds: k digits, the value 0.digits * 10^n.
template <class Real>
std::string EcmaScriptText(Real value) {
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  char text[128];
  const char* end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific).ptr;
  const std::string scientific(text, static_cast<std::size_t>(end - text));
  const std::size_t e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int k = static_cast<int>(digits.size());
  const int n = std::stoi(scientific.substr(e + 1)) + 1;
  std::string s;
  if (k <= n && n <= 21) {
    s = digits + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    s = digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    s = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    s = digits.substr(0, 1) + (k > 1 ? "." + digits.substr(1) : "") + "e" + (n - 1 < 0 ? "-" : "+") +
        std::to_string(std::abs(n - 1));
  }
  return (std::signbit(value) ? "-" : "") + s;
}

// Whether text reads back, whole, to value itself (a zero with its sign).
template <class Real>
bool ReadsBack(const std::string& text, Real value) {
  Real back{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
  return error == std::errc() && end == text.data() + text.size() && back == value &&
         std::signbit(back) == std::signbit(value);
}

template <class Real>
void ExpectTexts(std::initializer_list<std::pair<const char*, const char*>> cases) {
  for (const auto& [read, written] : cases) {
    SCOPED_TRACE(read);
    const Real value = Parse<Real>(read);
    EXPECT_EQ(Ours(value), written);
    EXPECT_TRUE(ReadsBack(Ours(value), value));
  }
}

TEST(ShortestReal, WritesTheTableOfValuesInEcmaScriptNotation) {
  // clang-format off
  ExpectTexts<double>({
      {"0.0003", "0.0003"}, {"3e-04", "0.0003"}, {"-0.0003", "-0.0003"}, {"123456789012", "123456789012"},
      {"1e-7", "1e-7"}, {"1.5e-7", "1.5e-7"}, {"0.000001", "0.000001"}, {"0.0000015", "0.0000015"},
      {"9.99e-7", "9.99e-7"}, {"1e21", "1e+21"}, {"-1e21", "-1e+21"}, {"1.5e21", "1.5e+21"},
      {"1e20", "100000000000000000000"}, {"123456789012345680000", "123456789012345680000"},
      {"999999999999999999999", "1e+21"}, {"1e15", "1000000000000000"}, {"0.1", "0.1"},
      {"0.30000000000000004", "0.30000000000000004"}, {"1.5", "1.5"}, {"200", "200"}, {"12300", "12300"},
      {"0.0042", "0.0042"}, {"1e-13", "1e-13"}, {"9.99e-14", "9.99e-14"}, {"1e100", "1e+100"},
      {"4.9e-324", "5e-324"}, {"2.2250738585072014e-308", "2.2250738585072014e-308"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"}, {"9007199254740993", "9007199254740992"},
      {"99999.99999999999", "99999.99999999999"}, {"0", "0"}, {"-0", "-0"},
  });
  ExpectTexts<float>({
      {"0.0003", "0.0003"}, {"1e-7", "1e-7"}, {"1e21", "1e+21"}, {"1e20", "100000000000000000000"},
      {"0.1", "0.1"}, {"0.30000000000000004", "0.3"}, {"123456789012", "123456790000"},
      {"16777217", "16777216"}, {"3.4028235e38", "3.4028235e+38"}, {"1e-45", "1e-45"}, {"-0", "-0"},
  });
  ExpectTexts<long double>({
      {"0.0003", "0.0003"}, {"1e-7", "1e-7"}, {"1e21", "1e+21"}, {"0.1", "0.1"},
      {"0.30000000000000004", "0.30000000000000004"}, {"1e4000", "1e+4000"}, {"1e-4000", "1e-4000"},
      {"1.18973149535723176502e4932", "1.189731495357231765e+4932"}, {"-0", "-0"},
  });
  // clang-format on
}

template <class Real>
void ExpectEcmaScriptText(Real value) {
  const std::string text = Ours(value);
  ASSERT_EQ(text, EcmaScriptText(value));
  ASSERT_TRUE(ReadsBack(text, value)) << text;
}

TEST(ShortestReal, WritesShortDecimalsOfEveryScaleInEcmaScriptNotationAndTheyReadBack) {
  // Values a log holds: a few digits at a power of ten, the kind the fast path is for.
  std::mt19937_64 random(20261223);
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t digits = random() % 10000000000000000ull >> (random() % 50);
    const int exponent = static_cast<int>(random() % 40) - 25;
    const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
    SCOPED_TRACE(text);
    ExpectEcmaScriptText(Parse<double>(text));
    ExpectEcmaScriptText(-Parse<double>(text));
    ExpectEcmaScriptText(Parse<float>(text));
    ExpectEcmaScriptText(Parse<long double>(text));
  }
}

TEST(ShortestReal, WritesValuesOfRandomBitsInEcmaScriptNotationAndTheyReadBack) {
  std::mt19937_64 random(7);
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t bits = random();
    SCOPED_TRACE(bits);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    const auto low = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    if (std::isfinite(d)) ExpectEcmaScriptText(d);
    if (std::isfinite(f)) ExpectEcmaScriptText(f);
    // An extended of a random significand (its integer bit set) and exponent.
    const long double e = std::ldexp(static_cast<long double>(bits | (std::uint64_t{1} << 63)),
                                     static_cast<int>(random() % 32000) - 16000 - 63);
    if (std::isfinite(e) && e != 0) ExpectEcmaScriptText(e);
    // Near one, where most of the range's values have few digits to spare.
    ExpectEcmaScriptText(1 + static_cast<double>(bits >> 11) * 0x1p-53 * 1e3);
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
      {"1.7e38", "1.7e+38"}, {"0", "0"}, {"3e-04", "0.0003"}, {"0.3333333333333", "0.3333333333335"},
      {"1e-7", "1e-7"}, {"1.5e-7", "1.5e-7"}, {"0.000001", "0.000001"}, {"1e21", "1e+21"}, {"-1e21", "-1e+21"},
      {"1e20", "100000000000000000000"},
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
