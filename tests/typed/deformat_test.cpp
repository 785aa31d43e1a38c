// Tests of brindle::deformat: the DeFormat engine's results through typed arguments, indexes, asterisks and settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "brindle/deformat.h"
#include "brindle/scan.h"
#include "engine_stop.h"
#include "format_settings_scope.h"

namespace brindle {
namespace {

// Runs the engine without the typed layer, as the reference for deformat. The engine moves in and
// pat forward, so their distances from the starting pointers are where it stopped. The separators
// come from the global settings, which the caller must have set.
EngineStop Untyped(std::string_view input, const char* pattern, std::initializer_list<TVarRec> list) {
  const char* in = input.data();
  const char* pat = pattern;
  const std::int32_t count = DeFormatCore(in, static_cast<std::int32_t>(input.size()), pat,
                                          static_cast<std::int32_t>(std::strlen(pattern)),
                                          std::span<const TVarRec>(list.begin(), list.size()),
                                          FormatSettings.DecimalSeparator, FormatSettings.ThousandSeparator);
  return {count, static_cast<std::size_t>(in - input.data()), static_cast<std::size_t>(pat - pattern)};
}

struct Case {
  const char* pattern;  // over an int32_t and an Extended, in that order
  const char* input;
};

// Patterns over (int32_t, Extended).
const Case kTwoValueCases[] = {
    {"%d %f", "12 3.5"},      {"%d %f", "12"},       {"%d%f", "12   "},   {"%d %f", ""},     {"%d abc %f", "1 ABC 2"},
    {"%i %n", "$1F 1,234.5"}, {"%u/%g", "7/-0.5e1"}, {"%3d%f", "12345"},  {"%0d %f", "9 8"}, {"%-5.2d %e", "42 1"},
    {"%1:f %0:d", "2.5 4"},   {"%d %f%%", "1 2%"},   {"%d %f%%", "1 2x"}, {"%x %f", "ff 1"}, {"%o %f", "017 1"},
};

TEST(Deformat, GivesTheDeFormatEnginesResultsCursorsAndValues) {
  FormatSettingsScope scope(FormatSettingsScope::FromDefaults);
  for (const Case& c : kTwoValueCases) {
    SCOPED_TRACE(std::string(c.pattern) + " on '" + c.input + "'");
    // Both sides start with the same values, so a directive that stores nothing leaves them equal,
    // as with "12" for "%d %f", where the real keeps 0.5.
    std::int32_t typedInt = 11, engineInt = 11;
    Extended typedReal = 0.5, engineReal = 0.5;
    const EngineStop engine =
        Untyped(c.input, c.pattern, {TVarRec::FromPointer(&engineInt), TVarRec::FromPointer(&engineReal)});
    // The pattern comes from a table and is not a literal, so it is checked when the call runs.
    const ScanResult r = deformat(c.input, runtime_pattern(c.pattern), typedInt, typedReal);
    ExpectSameStop(r, engine);
    EXPECT_EQ(typedInt, engineInt);
    // The 80-bit value fills 10 bytes; the padding behind it has no defined content and is left
    // out.
    EXPECT_EQ(std::memcmp(&typedReal, &engineReal, 10), 0);
    EXPECT_EQ(r.stored, r.count);
    // Counts the storing directives in the pattern, so it is 2 even where the input ends early.
    EXPECT_EQ(r.storing, 2);
  }
}

TEST(Deformat, ReadsAnAsteriskWidthAndPrecisionFromIntArguments) {
  std::int32_t value = 0;
  // The asterisk uses up the argument 3 and value is the next one: three digits are read, giving
  // 123 and a stop at 3.
  ScanResult r = deformat("12345", "%*d", 3, value);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(r.input_stop, 3u);
  const int precision = 9;
  r = deformat("678", "%.*d", precision, value);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(value, 678);
  // An index moves the argument index; the asterisk reads the argument there.
  std::int32_t first = 0, second = 0;
  // %2:d selects first, which takes 1. %0:*d goes back to argument 0, reads the width 2 there and
  // stores into argument 1, so second takes 23 of "2345".
  r = deformat("1 2345", "%2:d %0:*d", 2, second, first);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 23);
}

TEST(Deformat, KeepsAnAsteriskWidthForACharArrayWithinTheArray) {
  // Room for five characters and the terminator, so 5 is the largest width that fits.
  char text[6];
  std::memset(text, '#', sizeof text);
  // No width (0 or below) reads as much as the array holds.
  ScanResult r = deformat("abcdefghij", "%*s", 0, text);
  EXPECT_EQ(r.count, 1);
  EXPECT_STREQ(text, "abcde");
  EXPECT_EQ(r.input_stop, 5u);
  r = deformat("abcdefghij", "%*s", -4, text);
  EXPECT_STREQ(text, "abcde");
  r = deformat("abcdefghij", "%*s", 2, text);
  EXPECT_STREQ(text, "ab");
  // A larger one is refused before anything is read or stored.
  std::memset(text, '#', sizeof text);
  try {
    (void)deformat("abcdefghij", "%*s", 6, text);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    // Width 6 needs seven bytes with the terminator. Arguments are counted from 1 here and the
    // asterisk's is the first, so the array is argument 2.
    EXPECT_STREQ(e.what(),
                 "Pattern \"%*s\": directive 1 \"%*s\" expects char[7] or larger, or std::string, but argument 2 is "
                 "char [6]");
  }
  EXPECT_EQ(text[0], '#');
  char one = '#';
  // A single char has room for one character: width 2 is refused, while 0 counts as no width and
  // reads one.
  EXPECT_THROW((void)deformat("ab", "%*c", 2, one), EConvertError);
  EXPECT_EQ(deformat("ab", "%*c", 0, one).count, 1);
  EXPECT_EQ(one, 'a');
}

TEST(Deformat, GivesACharArrayTheWidthThatFitsItWhenThePatternGivesNone) {
  char text[4];
  EXPECT_EQ(deformat("abcdef", "%s", text).count, 1);
  EXPECT_STREQ(text, "abc");
  char letters[3];
  // The 0 in %0c counts as no width. %c writes no terminator, so letters takes all three of "abc",
  // while text keeps a byte for its terminator and takes "def".
  ScanResult r = deformat("abcdef", "%0c%s", letters, text);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(std::string_view(letters, 3), "abc");
  EXPECT_STREQ(text, "def");
  EXPECT_EQ(r.pattern_stop, 5u);  // the pattern as written: its end
  r = deformat("ab cd", "%-s", text);
  EXPECT_STREQ(text, "ab");
}

TEST(Deformat, TakesATextWholeIntoAStdStringZerosIncluded) {
  std::string text;
  // 500 characters are more than the 255 a ShortString can hold, so the text must go through a
  // long string.
  const std::string input = std::string(500, 'x') + " tail";
  EXPECT_EQ(deformat(input, "%s", text).count, 1);
  EXPECT_EQ(text, std::string(500, 'x'));
  // DeFormat's scan sets match a zero inside the input; the string keeps it.
  EXPECT_EQ(deformat(std::string_view("a\0b!", 4), "%[^!]", text).count, 1);
  EXPECT_EQ(text, std::string_view("a\0b", 3));
  EXPECT_EQ(deformat("word", "%ls", text).count, 1);
  EXPECT_EQ(text, "word");
}

TEST(Deformat, StoresEachTypeItsDirectivesSelect) {
  FormatSettingsScope scope(FormatSettingsScope::FromDefaults);
  Currency amount = 0, symbol = 0;
  Real48 real{};
  double dbl = 0;
  float single = 0;
  std::int16_t half = 0;
  // Each modifier has to match its destination's type: %Hf a Real48, %ln a double, %hf a float and
  // %hd a 16-bit integer. Currency counts ten-thousandths, so 1.5 is stored as 15000.
  const ScanResult r =
      deformat("1.5 $2.25 0.5 1,234.5 7 9", "%m %M %Hf %ln %hf %hd", amount, symbol, real, dbl, single, half);
  EXPECT_EQ(r.count, 6);
  EXPECT_TRUE(r.all_stored());
  EXPECT_EQ(amount, 15000);
  EXPECT_EQ(symbol, 22500);
  EXPECT_EQ(real.Value(), 0.5L);
  EXPECT_EQ(dbl, 1234.5);
  EXPECT_EQ(single, 7.0f);
  EXPECT_EQ(half, 9);
}

TEST(Deformat, ReadsTheSeparatorsOfSettingsGivenFirst) {
  FormatSettingsScope scope(FormatSettingsScope::FromDefaults);
  TFormatSettings settings;
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  Extended value = 0;
  ScanResult r = deformat(settings, "1.234,5", "%n", value);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(value, 1234.5L);
  // The global settings are not read, and not changed.
  r = deformat("1.234,5", "%n", value);
  // With the default separators the point is the decimal one and the comma after it ends the
  // number, so the same text gives 1.234.
  EXPECT_EQ(value, 1.234L);
  EXPECT_EQ(FormatSettings.DecimalSeparator, '.');
  // With the types given as template arguments, the values come back beside the result instead of
  // through references.
  auto [result, half] = deformat<Extended>(settings, "0,5", "%f");
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(half, 0.5L);
}

TEST(Deformat, ReturnsValuesWithTheResult) {
  auto [r, day, month] = deformat<std::int32_t, std::string>("12 March", "%d %s");
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(day, 12);
  EXPECT_EQ(month, "March");
}

TEST(Deformat, NeverGivesMinusOne) {
  std::int32_t value = 5;
  // Where sscanf returns EOF for an empty input, the count here is 0 and the destination keeps its
  // value.
  const ScanResult r = deformat("", "%d", value);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(value, 5);
  // The text matches in full, but no directive stores anything, so the count is 0 here too.
  EXPECT_EQ(deformat("abc", "abc").count, 0);
}

}  // namespace
}  // namespace brindle
