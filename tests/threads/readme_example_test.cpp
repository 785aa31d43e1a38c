// Tests of the README's threads example: a thread formatting and scanning with settings of its own.
#include <gtest/gtest.h>

#include <thread>

#include "brindle/brindle.h"
#include "format_settings_scope.h"

namespace brindle {
namespace {

// The example as the README shows it, with its comments turned into checks.
TEST(ReadmeThreadsExample, WorkerUsesItsOwnSettingsWhileTheMainThreadUsesTheGlobal) {
  const FormatSettingsScope defaults{FormatSettingsScope::FromDefaults};

  using brindle::TVarRec;
  brindle::TFormatSettings german = brindle::FormatSettings;   // a copy: the global stays as it is
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  german.CurrencyString = "EUR";
  german.CurrencyFormat = 3;   // 1 EUR
  german.NegCurrFormat = 8;    // -1 EUR

  std::int32_t read = 0;
  brindle::Currency readBack = 0;
  AnsiString written;
  brindle::Currency fromText = 0;
  std::thread worker([&german, &read, &readBack, &written, &fromText] {
    brindle::Currency amount = 0;
    read = brindle::DeFormat("Summe: -1.234,50 EUR", "Summe: %M", {TVarRec::FromCurrency(&amount)}, german);
    readBack = amount;
    written = brindle::Format("%m", {TVarRec::FromCurrency(&amount)}, german);
    fromText = brindle::TextToCurrency("7,25 EUR", german);
  });
  brindle::Currency price = 12345000;
  const AnsiString meanwhile = brindle::Format("%m", {TVarRec::FromCurrency(&price)});
  worker.join();

  EXPECT_EQ(read, 1);
  EXPECT_EQ(readBack, -12345000);
  EXPECT_EQ(written, "-1.234,50 EUR");
  EXPECT_EQ(fromText, 72500);
  EXPECT_EQ(meanwhile, "$1,234.50");
  EXPECT_EQ(FormatSettings.CurrencyString, "$");
}

}  // namespace
}  // namespace brindle
