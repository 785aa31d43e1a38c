// Brindle fuzzing - TextToCurrency and ScanCurrencyAmount under locale settings from the data
//
// Data: four setting bytes (decimal separator, thousands separator, positive
// and negative layout), the currency symbol up to a zero byte, then the text.
// Every layout is reached. TextToCurrency returns a value or throws
// EConvertError; ScanCurrencyAmount, given the text without a terminator in a
// block of exactly its length, must stay inside it and inside its destination.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "brindle/currency.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "brindle/strings.h"
#include "scanf_destinations.h"

using brindle_fuzz::ExactCopy;
using brindle_fuzz::Finding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::string_view all(reinterpret_cast<const char*>(data) + 4, size - 4);
  std::size_t split = all.find('\0');
  std::string_view symbolText = all.substr(0, split);
  std::string_view text = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  if (symbolText.size() > 16) symbolText = symbolText.substr(0, 16);

  char decimalSeparator = data[0] ? static_cast<char>(data[0]) : '.';
  char thousandSeparator = static_cast<char>(data[1]);
  int positiveLayout = data[2] % 4;
  int negativeLayout = data[3] % 16;

  brindle::TFormatSettings saved = brindle::FormatSettings;
  brindle::FormatSettings.DecimalSeparator = decimalSeparator;
  brindle::FormatSettings.ThousandSeparator = thousandSeparator;
  brindle::FormatSettings.CurrencyFormat = static_cast<std::uint8_t>(positiveLayout);
  brindle::FormatSettings.NegCurrFormat = static_cast<std::uint8_t>(negativeLayout);
  brindle::FormatSettings.CurrencyString = brindle::AnsiString(symbolText.data(), symbolText.size());

  try {
    (void)brindle::TextToCurrency(brindle::AnsiString(text.data(), text.size()));
  } catch (const brindle::EConvertError&) {
  } catch (const brindle::EOverflow&) {
    // An amount outside the Currency range may be reported this way.
  }

  auto symbol = ExactCopy(symbolText);
  std::unique_ptr<char[]> input(new char[text.size() ? text.size() : 1]);
  if (!text.empty()) std::memcpy(input.get(), text.data(), text.size());
  auto amount = std::make_unique<brindle::Currency>(0);
  const char* cursor = input.get();
  int result = 0;
  try {
    result = brindle::ScanCurrencyAmount(cursor, static_cast<std::int32_t>(text.size()), amount.get(), symbol.get(),
                                         positiveLayout, negativeLayout, decimalSeparator, thousandSeparator);
  } catch (const brindle::EOverflow&) {
    result = 0;
    cursor = input.get();
  }
  if (result < 0) Finding("ScanCurrencyAmount returned a negative result");
  if (cursor < input.get() || cursor > input.get() + text.size()) Finding("cursor outside the text");

  brindle::FormatSettings = saved;
  return 0;
}
