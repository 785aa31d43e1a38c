// Brindle - tests of the Int64 decimal, hexadecimal and octal text helpers
#include "brindle/int64_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace brindle {
namespace {

struct Int64TextCase {
  std::int64_t value;
  const char* dec;
  const char* hex;
  // Octal carries a leading 0 as its prefix, so 8 is 010, but zero itself stays a single 0.
  const char* oct;
};

// 21 octal digits hold 63 bits, so a 64-bit pattern with its top bit set needs one more digit, a
// 1, in front.
const std::string Sevens21(21, '7');
const std::string Zeros21(21, '0');

TEST(Int64Text, WritesEveryValueOfTheTableInAllThreeForms) {
  // Negative values keep a sign only in decimal; the other two forms show the two's complement
  // bits, so -10 is 2^64 - 10 and ends in F6 or 66.
  const Int64TextCase cases[] = {
      {0, "0", "$0", "0"},
      {8, "8", "$8", "010"},
      {255, "255", "$FF", "0377"},
      {-1, "-1", "$FFFFFFFFFFFFFFFF", "01777777777777777777777"},
      {1, "1", "$1", "01"},
      {-10, "-10", "$FFFFFFFFFFFFFFF6", "01777777777777777777766"},
      {1000000000000000000, "1000000000000000000", "$DE0B6B3A7640000", "067405553164731000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Int64ToDecText(c.value).str(), c.dec);
    EXPECT_EQ(Int64ToHexText(c.value).str(), c.hex);
    EXPECT_EQ(Int64ToOctText(c.value).str(), c.oct);
  }
}

TEST(Int64Text, WritesBothExtremesAtTheirLongestLengths) {
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

  EXPECT_EQ(Int64ToDecText(largest).str(), "9223372036854775807");
  EXPECT_EQ(Int64ToHexText(largest).str(), "$7FFFFFFFFFFFFFFF");
  EXPECT_EQ(Int64ToOctText(largest).str(), "0" + Sevens21);

  EXPECT_EQ(Int64ToDecText(smallest).str(), "-9223372036854775808");
  EXPECT_EQ(Int64ToHexText(smallest).str(), "$8000000000000000");
  EXPECT_EQ(Int64ToOctText(smallest).str(), "01" + Zeros21);

  // The longest forms: a sign and 19 digits, $ and 16 digits, the prefix 0 and 22 digits.
  EXPECT_EQ(Int64ToDecText(smallest).size(), 20u);
  EXPECT_EQ(Int64ToHexText(-1).size(), 17u);
  EXPECT_EQ(Int64ToOctText(-1).size(), 23u);
}

// The values run 0, 1, 11, 48, 166 and on, roughly tripling, so no digit count is skipped.
TEST(Int64Text, DecimalTextMatchesTheStandardLibraryAcrossTheRange) {
  // Walk magnitudes by a growing step so every digit count and both signs are met.
  for (std::uint64_t step = 1, v = 0; v < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 3;
       v = v * 3 + step, step += 7) {
    // The loop bound keeps v below a third of the Int64 maximum, so the cast and the negation
    // below cannot overflow.
    const auto value = static_cast<std::int64_t>(v);
    EXPECT_EQ(Int64ToDecText(value).str(), std::to_string(value));
    EXPECT_EQ(Int64ToDecText(-value).str(), std::to_string(-value));
  }
}

}  // namespace
}  // namespace brindle
