// Tests of currency amounts in the locale's layouts: ScanCurrencyAmount, TextToCurrency and the Format round trip.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "brindle/currency.h"
#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/format.h"
#include "brindle/format_settings.h"
#include "format_settings_scope.h"
#include "rtl/currency_layouts.h"
#include "threads/sample_settings.h"

namespace brindle {
namespace {

// Exercises the reading of currency amounts, from the scanner called with explicit layout indexes
// up to TextToCurrency and the round trip through Format and DeFormat. An amount is an integer
// count of ten-thousandths, so 1.5 is 15000. Most scanner tests go through ScanAmount, which
// presets the value with this marker and returns result, value and cursor offset together, so a
// read that stores nothing shows as result 0 with the marker intact. The later tests run under the
// CurrencySettings fixture, because those routines take symbol, layouts and separators from the
// global FormatSettings unless settings are passed in.
constexpr Currency Untouched = 0x5A5A5A5A5A5A5A5A;

struct Read {
  int result;
  Currency value;
  std::ptrdiff_t stop;
};

// Reads from an input held in a block of exactly its own size, so that the
// sanitizers catch any read past it.
Read ScanAmount(std::string_view input, int positive, int negative, const char* symbol = "Cr",
                std::int32_t width = -1) {
  // No terminator is added, so a scanner that relied on a trailing zero would read outside the
  // block. A size of 0 is fine: new char[0] gives a valid pointer that must not be dereferenced.
  std::unique_ptr<char[]> exact(new char[input.size()]);
  // An empty string_view may carry a null data pointer, which memcpy must not receive even for
  // zero bytes.
  if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
  const char* cursor = exact.get();
  Currency value = Untouched;
  // A negative width stands for the whole input; a given width can be shorter, as 3 over the six
  // characters of "-12345".
  const int result = ScanCurrencyAmount(cursor, width < 0 ? static_cast<std::int32_t>(input.size()) : width, &value,
                                        symbol, positive, negative, '.', ',');
  // The offset is computed here because the block is freed on return, after which the moved cursor
  // would dangle.
  return {result, value, cursor - exact.get()};
}

struct AmountCase {
  int positive, negative;
  std::string_view input;
  int result;
  Currency value;       // Untouched where nothing is stored
  std::ptrdiff_t stop;  // where the input cursor is left
};

TEST(ScanCurrencyAmount, ReadsTheLayoutsWithTheirSignRules) {
  // The sign rule depends on the negative layout. Layout 0 negates just when its whole template
  // matched, so "(Cr5)" gives -50000 but "(Cr5" gives 50000; layout 4 negates "(5Cr" although the
  // closing parenthesis is absent. When the negative try yields no amount, the positive layout is
  // tried from where it stopped. The symbol matches in either letter case.
  const AmountCase cases[] = {
      {0, 1, "Cr1,234.50", 1, 12345000, 10},
      {0, 1, "-Cr1,234.50", 1, -12345000, 11},
      {0, 1, "cr5", 1, 50000, 3},
      {0, 0, "(Cr5)", 1, -50000, 5},
      {0, 0, "(Cr5", 1, 50000, 4},
      {0, 4, "(5Cr", 1, -50000, 4},
      {0, 3, "Cr5-", 1, -50000, 4},
      {0, 3, "Cr5", 1, 50000, 3},
      {0, 3, "Cr5 -", 1, 50000, 3},  // the blank before the minus ends the match
      {0, 2, "Cr-5", 1, -50000, 4},
      {3, 8, "-5 Cr", 1, -50000, 5},
      {0, 12, "Cr-5", 1, -50000, 4},
      {1, 1, "-5Cr", 1, 50000, 4},  // the failed negative try used up the minus
      {0, 1, "Cr", 0, Untouched, 2},
      {0, 1, "5", 0, Untouched, 0},
      {0, 1, "", 0, Untouched, 0},
      {0, 11, "Cr 5-", 1, -50000, 5},
      {0, 11, "Cr5-", 1, -50000, 4},
      {0, 1, "CR 5", 1, 50000, 4},
      {2, 1, "CR    5", 1, 50000, 7},
      // A group needs three digits while four characters of width remain at it.
      {0, 1, "Cr1,23", 1, 10000, 3},
      {0, 1, "Cr1,23x", 0, Untouched, 6},
      // With no amount in either layout, the cursor stays past what matched.
      {0, 0, "(Cr", 0, Untouched, 3},
      {0, 1, "-Crx", 0, Untouched, 3},
      {1, 0, "(x", 0, Untouched, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layouts " << c.positive << "/" << c.negative << " input '" << c.input << "'");
    const Read read = ScanAmount(c.input, c.positive, c.negative);
    EXPECT_EQ(read.result, c.result);
    // For the rows with result 0 this proves that the failed read left the destination alone.
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.stop, c.stop);
  }
}

TEST(ScanCurrencyAmount, ReadsANegativeAmountWrittenInEachOfTheSixteenLayouts) {
  // The position in this array is the negative layout's index, so written[8], "-1.5 Cr", is the
  // form of layout 8.
  const std::string_view written[16] = {
      "(Cr1.5)", "-Cr1.5",  "Cr-1.5",  "Cr1.5-",  "(1.5Cr)", "-1.5Cr",  "1.5-Cr",   "1.5Cr-",
      "-1.5 Cr", "-Cr 1.5", "1.5 Cr-", "Cr 1.5-", "Cr -1.5", "1.5- Cr", "(Cr 1.5)", "(1.5 Cr)",
  };
  for (int negative = 0; negative < 16; ++negative) {
    // The negative layout is tried first and matches each of these texts, so the positive index
    // must make no difference.
    for (int positive = 0; positive < 4; ++positive) {
      SCOPED_TRACE(::testing::Message() << "layouts " << positive << "/" << negative);
      const Read read = ScanAmount(written[negative], positive, negative);
      EXPECT_EQ(read.result, 1);
      EXPECT_EQ(read.value, -15000);
      // Stopping at the full size shows that a trailing minus, symbol or parenthesis was consumed
      // too, not just the digits.
      EXPECT_EQ(read.stop, static_cast<std::ptrdiff_t>(written[negative].size()));
    }
  }
}

TEST(ScanCurrencyAmount, ReadsAPositiveAmountWrittenInEachOfTheFourLayoutsWhateverTheNegativeOne) {
  const std::string_view written[4] = {"Cr1.5", "1.5Cr", "Cr 1.5", "1.5 Cr"};
  for (int positive = 0; positive < 4; ++positive) {
    for (int negative = 0; negative < 16; ++negative) {
      SCOPED_TRACE(::testing::Message() << "layouts " << positive << "/" << negative);
      // A negative layout can match part of a positive text: layout 3 finds symbol and digits in
      // "Cr1.5" but no trailing minus. The amount must still come out positive.
      const Read read = ScanAmount(written[positive], positive, negative);
      EXPECT_EQ(read.result, 1);
      EXPECT_EQ(read.value, 15000);
    }
  }
}

TEST(ScanCurrencyAmount, StartsThePositiveTryWhereTheNegativeOneStoppedWithinTheSameWidth) {
  // The failed negative try takes the minus; the positive try gets the two
  // characters left of the width of three, never the third digit.
  const Read read = ScanAmount("-12345", 1, 1, "Cr", 3);
  EXPECT_EQ(read.result, 1);
  // The digits 1 and 2 fit in what is left of the width, and 12 x 10000 is 120000.
  EXPECT_EQ(read.value, 120000);
  EXPECT_EQ(read.stop, 3);

  // A leading blank is passed by a failed negative try that starts with the amount.
  const Read blank = ScanAmount(" Cr12.5", 0, 5);
  EXPECT_EQ(blank.result, 1);
  EXPECT_EQ(blank.value, 125000);
}

TEST(ScanCurrencyAmount, StoresNothingAndReturnsZeroWithoutADestination) {
  const char* const text = "-Cr5";
  const char* cursor = text;
  // The text matches negative layout 1 completely, so the 0 comes from the null destination and
  // not from a mismatch.
  EXPECT_EQ(ScanCurrencyAmount(cursor, 4, nullptr, "Cr", 0, 1, '.', ','), 0);
}

TEST(ScanCurrencyAmount, RefusesALayoutIndexOutsideTheTables) {
  // Valid indexes run from 0 to 3 and from 0 to 15. The first four pairs step just outside one end
  // of one range, and the last is outside both.
  const struct { int positive, negative; } cases[] = {{4, 0}, {-1, 0}, {0, 16}, {0, -1}, {255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.positive << "/" << c.negative);
    const Read read = ScanAmount("Cr5", c.positive, c.negative);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.value, Untouched);
    // The cursor has not moved, so the index is refused before any input is taken.
    EXPECT_EQ(read.stop, 0);
  }
}

TEST(ScanCurrencyAmount, MatchesAPercentSignInTheSymbolAsAPlainCharacter) {
  // Read as directives, "%s" or "%Lf" in the symbol would write a text or a
  // 10-byte real through the 8-byte destination.
  const struct {
    const char* symbol;
    std::string_view input;
    Currency value;
  } cases[] = {
      {"%", "%5", 50000},
      {"%s", "%S5", 50000},
      {"%Lf", "-%lf2.5", -25000},
      {"%%", "%%1", 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    // The guard follows the 8-byte value directly, so a store wider than a Currency would change
    // its bytes. ScanAmount is not used here because its destination has no such guard.
    struct {
      Currency value;
      unsigned char guard[16];
    } destination;
    std::memset(&destination, 0x33, sizeof destination);
    std::unique_ptr<char[]> exact(new char[c.input.size()]);
    std::memcpy(exact.get(), c.input.data(), c.input.size());
    const char* cursor = exact.get();
    EXPECT_EQ(ScanCurrencyAmount(cursor, static_cast<std::int32_t>(c.input.size()), &destination.value, c.symbol, 0, 1,
                                 '.', ','),
              1);
    EXPECT_EQ(destination.value, c.value);
    for (unsigned char g : destination.guard) EXPECT_EQ(g, 0x33);
  }
  // Not a directive: "%s5" is no amount when the text lacks the symbol.
  EXPECT_EQ(ScanAmount("x5", 0, 1, "%s").result, 0);
}

TEST(ScanCurrencyAmount, ReadsASymbolLongerThanItsStackPattern) {
  // With 200 characters of symbol, a minus and one digit, the text is 202 characters long and
  // still has to match as a whole.
  const std::string symbol(200, 'Q');
  const std::string text = "-" + symbol + "7";
  const Read read = ScanAmount(text, 0, 1, symbol.c_str());
  EXPECT_EQ(read.result, 1);
  EXPECT_EQ(read.value, -70000);
}

TEST(CurrencyLayouts, AreConstantTablesOfFourAndSixteenTemplates) {
  // These checks run at compile time, so they also require the tables to stay usable in constant
  // expressions.
  static_assert(PositiveCurrencyLayouts.size() == 4);
  static_assert(NegativeCurrencyLayouts.size() == 16);
  static_assert(NegativeCurrencyLayouts[0].Rule == NegativeRule::NegateIfWholeMatch);
  // Layout 14 negates without asking for its closing parenthesis, unlike layout 0, though both are
  // written with parentheses.
  static_assert(NegativeCurrencyLayouts[14].Rule == NegativeRule::Negate);
  // In layout 12, as in "Cr -1.5", the minus stands directly before the digits and is read as part
  // of the amount. Negating again would turn the result positive.
  static_assert(NegativeCurrencyLayouts[12].Rule == NegativeRule::Keep);
  // A doubled percent sign in a Format template yields a single one, so "%%m" survives as the
  // directive "%m" once the symbol has been put in for "%s".
  for (const char* layout : PositiveCurrencyLayouts) EXPECT_NE(std::strstr(layout, "%%m"), nullptr) << layout;
  for (const auto& layout : NegativeCurrencyLayouts) {
    EXPECT_NE(std::strstr(layout.Template, "%%m"), nullptr) << layout.Template;
    EXPECT_NE(std::strstr(layout.Template, "%s"), nullptr) << layout.Template;
  }
}

TEST(ScanCurrencyAmount, RaisesOverflowForAnAmountOutsideTheCurrencyRange) {
  const struct {
    std::string_view input;
    int negative;
  } cases[] = {
      {"Cr123456789123456789", 1},
      {"-Cr922337203685477.5808", 1},   // read as positive, one past the largest
      {"Cr-922337203685477.5808-", 3},  // the smallest, negated by its trailing minus
      {"(Cr-922337203685477.5808)", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The exception leaves through ScanAmount, whose unique_ptr frees the input block on the way.
    EXPECT_THROW(ScanAmount(c.input, 0, c.negative), EOverflow);
  }
  // The smallest amount itself is in range.
  const Read smallest = ScanAmount("Cr-922337203685477.5808", 0, 2);
  EXPECT_EQ(smallest.result, 1);
  // Layout 2 takes the minus with the amount, so the smallest value is reached directly. Reading
  // 922337203685477.5808 as positive first would need one more than the largest Currency.
  EXPECT_EQ(smallest.value, std::numeric_limits<Currency>::min());
}

TEST(DeFormat, PassesTheCurrencyOverflowThroughAndLeavesTheCursorsUntouched) {
  Currency amount = Untouched;
  const TVarRec args[] = {TVarRec::FromPointer(&amount)};
  const std::string input = "$123456789123456789";
  const char* in = input.c_str();
  const char* const pattern = "$%m";
  const char* pat = pattern;
  EXPECT_THROW(DeFormatCore(in, static_cast<std::int32_t>(input.size()), pat, 3, args, '.', ','), EOverflow);
  // The literal "$" had already matched when the amount overflowed, yet the caller sees neither
  // cursor moved.
  EXPECT_EQ(in, input.c_str());
  EXPECT_EQ(pat, pattern);
  EXPECT_EQ(amount, Untouched);
}

// ---------------------------------------------------------------------------
// TextToCurrency and the round trip through Format, under chosen settings

class CurrencySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ThousandSeparator = ',';
    FormatSettings.CurrencyString = "Cr";
    FormatSettings.CurrencyFormat = 0;
    FormatSettings.NegCurrFormat = 1;
    FormatSettings.CurrencyDecimals = 2;
  }

 private:
  // gtest builds a new fixture object for each test and calls SetUp after its constructor, so this
  // scope begins before the settings are assigned and ends after the test body.
  FormatSettingsScope settings_;
};

TEST_F(CurrencySettings, TextToCurrencyReadsAnAmountFromTheStartAndIgnoresTheRest) {
  const struct {
    const char* text;
    // Digits beyond the fourth decimal round to nearest with ties to even: 0.00005 is half a unit
    // and gives 0, while 0.00015 is one and a half units and gives 2.
    Currency value;
  } cases[] = {
      {"Cr12.5xyz", 125000}, {"-Cr12.5", -125000}, {"Cr1,234,567.8901", 12345678901},
      {"Cr1,23", 10000},     {"cr0.00005", 0},     {"Cr0.00015", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToCurrency(c.text), c.value);
  }
}

TEST_F(CurrencySettings, TextToCurrencyReadsTheSettingsAtTheCall) {
  FormatSettings.CurrencyString = "EUR";
  FormatSettings.CurrencyFormat = 3;
  FormatSettings.NegCurrFormat = 8;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  // Layout 8 puts the minus first and the symbol last after a blank. With the separators
  // exchanged, "1.234,5" is 1234.5, stored as 12345000 before the sign.
  EXPECT_EQ(TextToCurrency("-1.234,5 EUR"), -12345000);
  EXPECT_EQ(TextToCurrency("7 EUR"), 70000);
}

TEST_F(CurrencySettings, TextToCurrencyRaisesConvertErrorQuotingTheWholeText) {
  // The fixture's layouts are 0 and 1, so "(Cr5)" matches neither. A leading blank is refused
  // here, though the scanner itself can pass one. The two amounts out of range must also surface
  // as EConvertError, not as the EOverflow that the scanner raises.
  const char* const cases[] = {"",
                               " Cr12.5",
                               "Cr",
                               "12",
                               "Cr1,23x",
                               "(Cr5)",
                               "Crx5 and more",
                               "Cr123456789123456789",
                               "-Cr-922337203685477.5808"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      TextToCurrency(text);
      ADD_FAILURE() << "expected EConvertError";
    } catch (const EConvertError& e) {
      // The message holds the text from its first character, even where a symbol had matched
      // before the failure, as in "Crx5 and more".
      EXPECT_EQ(e.Message().str(), "'" + std::string(text) + "' is not a valid floating point value");
      EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
  }
}

TEST_F(CurrencySettings, FormattedAmountsReadBackInEveryLayout) {
  // With CurrencyDecimals at 2, Format writes two decimals, so each amount is a multiple of 100
  // units; 150 units (0.015) would be rounded and could not read back. The value 100 is 0.01, the
  // smallest step that survives.
  const Currency amounts[] = {12345678900, -12345678900, 15000, -15000, 0, 100};
  for (const char* symbol : {"Cr", "$"}) {
    FormatSettings.CurrencyString = symbol;
    for (int positive = 0; positive < 4; ++positive) {
      for (int negative = 0; negative < 16; ++negative) {
        FormatSettings.CurrencyFormat = static_cast<std::uint8_t>(positive);
        FormatSettings.NegCurrFormat = static_cast<std::uint8_t>(negative);
        for (Currency amount : amounts) {
          const AnsiString text = Format("%m", {TVarRec::FromCurrency(&amount)});
          SCOPED_TRACE(::testing::Message() << "layouts " << positive << "/" << negative << " text '" << text << "'");
          Currency back = Untouched;
          EXPECT_EQ(DeFormat(text, "%M", {TVarRec::FromPointer(&back)}), 1);
          EXPECT_EQ(back, amount);
          EXPECT_EQ(TextToCurrency(text), amount);
        }
      }
    }
  }
}

TEST_F(CurrencySettings, SettingsPassedInReadWhatTheSameGlobalSettingsReadAndTheGlobalIsNotRead) {
  const TFormatSettings euro = test::EuroSettings();
  const TFormatSettings cruzeiro = test::MakeSettings('.', ',', "Cr", 0, 1);  // the fixture's settings
  const TFormatSettings decoy = test::DecoySettings();

  // A text written for one locale may be refused under the other. Those pairs are kept on purpose,
  // since both routes must fail alike.
  const char* const texts[] = {"-1.234,5 EUR", "7 EUR", "Cr12.5xyz", "-Cr1,234.5", "(Cr5)", "", "EUR", "12,5"};
  for (const TFormatSettings& settings : {euro, cruzeiro}) {
    for (const char* text : texts) {
      SCOPED_TRACE(::testing::Message() << "'" << text << "' with " << settings.CurrencyString);
      FormatSettings = settings;
      // Holds either the amount in digits or the error message, so one string comparison covers
      // success and failure.
      std::string expected;
      try {
        expected = std::to_string(TextToCurrency(text));
      } catch (const EConvertError& e) {
        expected = e.Message().str();
      }
      const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
      const char* globalCursor = text;
      Currency globalValue = Untouched;
      const int globalResult = ScanCurrencyAmount(globalCursor, length, &globalValue, settings.CurrencyString.c_str(),
                                                  settings.CurrencyFormat, settings.NegCurrFormat,
                                                  settings.DecimalSeparator, settings.ThousandSeparator);

      // From here the global differs from the settings passed in, so a routine that still
      // consulted it could give another result than the one recorded above.
      FormatSettings = decoy;
      std::string got;
      try {
        got = std::to_string(TextToCurrency(text, settings));
      } catch (const EConvertError& e) {
        got = e.Message().str();
      }
      EXPECT_EQ(got, expected);
      const char* cursor = text;
      Currency value = Untouched;
      EXPECT_EQ(ScanCurrencyAmount(cursor, length, &value, settings), globalResult);
      EXPECT_EQ(value, globalValue);
      EXPECT_EQ(cursor, globalCursor);
    }
  }
  FormatSettings = decoy;
  // Fixed expected values are needed as well, because the loop compares two routes with each other
  // and would pass if both were wrong in the same way.
  EXPECT_EQ(TextToCurrency("-1.234,5 EUR", euro), -12345000);
  EXPECT_EQ(TextToCurrency("-Cr1,234.5", cruzeiro), -12345000);
}

}  // namespace
}  // namespace brindle
