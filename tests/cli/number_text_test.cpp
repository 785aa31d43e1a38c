// Tests of numbers as record text: integers at their limits, reals, currency amounts, the spelling of INF and NAN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cli/number_text.h"

namespace brindle::cli {
namespace {

// WriteNumber returns the length it wrote, and the string is built from that length, so no
// terminating zero is needed. The buffer has to be MaxNumberText long, whatever the value.
std::string Text(const FieldValue& value) {
  char text[MaxNumberText];
  return std::string(text, WriteNumber(text, value));
}

TEST(NumberText, WritesEachKindOfNumber) {
  struct Case {
    FieldValue value;
    const char* text;
  };
  const long double inf = std::numeric_limits<long double>::infinity();
  // Currency is an integer count of ten-thousandths: 12345600 is written as 1234.56 and -10000 as
  // -1, with trailing zeros dropped. The smallest 64-bit integer has its own rows because its
  // magnitude does not fit the signed type, so negating it first would overflow. Reals keep the
  // sign of zero and of NAN.
  const Case cases[] = {
      {FieldValue::OfSigned(0), "0"},
      {FieldValue::OfSigned(-42), "-42"},
      {FieldValue::OfSigned(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {FieldValue::OfUnsigned(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {FieldValue::OfCurrency(0), "0"},
      {FieldValue::OfCurrency(12345600), "1234.56"},
      {FieldValue::OfCurrency(-10000), "-1"},
      {FieldValue::OfCurrency(1), "0.0001"},
      {FieldValue::OfCurrency(-1005), "-0.1005"},
      {FieldValue::OfCurrency(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808"},
      {FieldValue::OfCurrency(std::numeric_limits<std::int64_t>::max()), "922337203685477.5807"},
      {FieldValue::OfDouble(-0.0), "-0"},
      {FieldValue::OfDouble(1e300), "1e+300"},
      {FieldValue::OfDouble(0.0003), "0.0003"},
      {FieldValue::OfDouble(-1e-7), "-1e-7"},
      {FieldValue::OfSingle(1e21f), "1e+21"},
      {FieldValue::OfExtended(123456789012.0L), "123456789012"},
      {FieldValue::OfSingle(3.4028235e38f), "3.4028235e+38"},
      {FieldValue::OfExtended(1.18973149535723176502e+4932L), "1.189731495357231765e+4932"},
      {FieldValue::OfExtended(inf), "INF"},
      {FieldValue::OfExtended(-inf), "-INF"},
      {FieldValue::OfSingle(std::numeric_limits<float>::quiet_NaN()), "NAN"},
      {FieldValue::OfDouble(-std::numeric_limits<double>::quiet_NaN()), "-NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text);
}

// Text to number and back must give the very same value. 1e-4000L lies far below the range of
// double, so a conversion that went through double would turn it into zero and fail here.
TEST(NumberText, ReadsBackEveryExtendedItWrites) {
  // The shortest form of a long double keeps all 64 bits of its significand.
  for (const long double v : {0.1L, 1.0L / 3, 2.718281828459045235360287L, 1e-4000L, 123456789.123456789L}) {
    const std::string text = Text(FieldValue::OfExtended(v));
    EXPECT_EQ(std::strtold(text.c_str(), nullptr), v) << text;
  }
}

}  // namespace
}  // namespace brindle::cli
