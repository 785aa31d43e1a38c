// Tests of the start-up exercise's lasting effects and of the beep it may sound.
#include <gtest/gtest.h>

#include "brindle/brindle.h"
#include "brindle/learn.h"
#include "format_settings_scope.h"

namespace brindle::learn {
namespace {

int beeps = 0;
void CountBeep() { ++beeps; }

class StartupExerciseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBeep_ = SetBeepHandler(CountBeep);
    beeps = 0;
  }
  void TearDown() override { SetBeepHandler(previousBeep_); }

 private:
  FormatSettingsScope settings_{FormatSettingsScope::FromDefaults};
  BeepHandler previousBeep_ = nullptr;
};

TEST_F(StartupExerciseTest, LeavesTheLastCurrencyLayoutsWithTheDefaultSettings) {
  FormatSettings.CurrencyFormat = 1;
  FormatSettings.NegCurrFormat = 4;
  RunStartupExercise();
  EXPECT_EQ(FormatSettings.CurrencyFormat, 3);
  EXPECT_EQ(FormatSettings.NegCurrFormat, 15);
  // Only the two layouts change.
  EXPECT_EQ(FormatSettings.DecimalSeparator, '.');
  EXPECT_EQ(FormatSettings.ThousandSeparator, ',');
  EXPECT_EQ(FormatSettings.CurrencyString, "$");
  EXPECT_EQ(FormatSettings.CurrencyDecimals, 2);
}

TEST_F(StartupExerciseTest, EveryLayoutReadsBackWithOtherSeparatorsAndSymbol) {
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  FormatSettings.CurrencyString = "EUR";
  RunStartupExercise();
  EXPECT_EQ(FormatSettings.CurrencyFormat, 3);
  EXPECT_EQ(FormatSettings.NegCurrFormat, 15);
}

// The negative layout, under the last positive one, at which an amount
// written by Format first fails to read back; 15 when none fails.
int LastLayoutTried() {
  FormatSettings.CurrencyFormat = 3;
  for (int k = 0; k <= 15; ++k) {
    FormatSettings.NegCurrFormat = static_cast<std::uint8_t>(k);
    for (Currency amount : {Currency{9876543210100}, Currency{-9876543210100}}) {
      Currency read = 0;
      const AnsiString text = Format(amount > 0 ? " %m " : "%m", {TVarRec::FromCurrency(&amount)});
      if (DeFormat(text, "%M", {TVarRec::FromPointer(&read)}) != 1 || read != amount) return k;
    }
  }
  return 15;
}

TEST_F(StartupExerciseTest, LeavesTheFirstLayoutThatDoesNotReadBack) {
  struct Case {
    const char* symbol;
    bool everyLayoutReadsBack;
  };
  // A digit for a symbol runs into the amount in the layouts that join them.
  const Case cases[] = {{"$", true}, {"kr.", true}, {"1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    FormatSettings = TFormatSettings{};
    FormatSettings.CurrencyString = c.symbol;
    const int expected = LastLayoutTried();
    EXPECT_EQ(expected == 15, c.everyLayoutReadsBack);
    FormatSettings.CurrencyFormat = 0;
    FormatSettings.NegCurrFormat = 0;
    RunStartupExercise();
    EXPECT_EQ(FormatSettings.CurrencyFormat, 3);
    EXPECT_EQ(FormatSettings.NegCurrFormat, expected);
  }
}

TEST_F(StartupExerciseTest, BeepsExactlyWhenTheOversizedAmountOverflows) {
  // Whether an amount beyond the Currency range raises is the library's
  // choice; the exercise beeps once when it does and stays silent otherwise.
  bool overflows = false;
  Currency amount = 0;
  try {
    DeFormat("$123456789123456789", "$%m", {TVarRec::FromPointer(&amount)});
  } catch (const EOverflow&) {
    overflows = true;
  }
  RunStartupExercise();
  EXPECT_EQ(beeps, overflows ? 1 : 0);
}

TEST_F(StartupExerciseTest, BeepCallsTheInstalledHandler) {
  Beep();
  Beep();
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(SetBeepHandler(nullptr), &CountBeep);
  Beep();  // the terminal bell; must not call the old handler
  EXPECT_EQ(beeps, 2);
  SetBeepHandler(CountBeep);
}

}  // namespace
}  // namespace brindle::learn
