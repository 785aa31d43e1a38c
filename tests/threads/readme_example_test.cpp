// Tests of the README's threads example: a thread formatting and scanning with settings of its own.
#include <gtest/gtest.h>

#include <thread>

#include "brindle/brindle.h"
#include "format_settings_scope.h"

namespace brindle {
namespace {

// The example as the README shows it, with checks after the lines whose results its comments give.
TEST(ReadmeThreadsExample, WorkerUsesItsOwnSettingsWhileTheMainThreadUsesTheGlobal) {
  const FormatSettingsScope defaults{FormatSettingsScope::FromDefaults};

  using brindle::TVarRec;
  brindle::TFormatSettings german = brindle::FormatSettings;  // a copy: the global stays as it is
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  german.CurrencyString = "EUR";
  german.CurrencyFormat = 3;  // 1 EUR
  german.NegCurrFormat = 8;   // -1 EUR

  std::thread worker([&german] {
    brindle::Currency amount = 0;
    brindle::DeFormat("Summe: -1.234,50 EUR", "Summe: %M", {TVarRec::FromCurrency(&amount)}, german);
    // 1; amount is -12345000 ten-thousandths
    EXPECT_EQ(amount, -12345000);
    EXPECT_EQ(brindle::DeFormat("Summe: -1.234,50 EUR", "Summe: %M", {TVarRec::FromCurrency(&amount)}, german), 1);
    brindle::Format("%m", {TVarRec::FromCurrency(&amount)}, german);  // "-1.234,50 EUR"
    EXPECT_EQ(brindle::Format("%m", {TVarRec::FromCurrency(&amount)}, german), "-1.234,50 EUR");
    brindle::TextToCurrency("7,25 EUR", german);  // 72500
    EXPECT_EQ(brindle::TextToCurrency("7,25 EUR", german), 72500);
  });
  brindle::Currency price = 12345000;
  brindle::Format("%m", {TVarRec::FromCurrency(&price)});  // meanwhile, with the global: "$1,234.50"
  EXPECT_EQ(brindle::Format("%m", {TVarRec::FromCurrency(&price)}), "$1,234.50");
  worker.join();

  EXPECT_EQ(FormatSettings.CurrencyString, "$");
}

}  // namespace
}  // namespace brindle
