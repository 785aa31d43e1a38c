// Brindle tests - two locales' settings and a decoy, for the tests of the routines that take settings
#pragma once

#include <cstdint>

#include "brindle/format_settings.h"

namespace brindle::test {

inline TFormatSettings MakeSettings(char decimalSeparator, char thousandSeparator, const char* currencyString,
                                    std::uint8_t currencyFormat, std::uint8_t negCurrFormat,
                                    std::uint8_t currencyDecimals = 2) {
  TFormatSettings settings;
  settings.DecimalSeparator = decimalSeparator;
  settings.ThousandSeparator = thousandSeparator;
  settings.CurrencyString = currencyString;
  settings.CurrencyFormat = currencyFormat;
  settings.NegCurrFormat = negCurrFormat;
  settings.CurrencyDecimals = currencyDecimals;
  return settings;
}

// Decimal comma, the symbol after the amount: 1.234,50 EUR and -1.234,50 EUR.
inline TFormatSettings EuroSettings() { return MakeSettings(',', '.', "EUR", 3, 8); }

// Decimal point, apostrophes between thousands, the symbol first and apart:
// Fr. 1'234.50 and Fr. -1'234.50.
inline TFormatSettings FrancSettings() { return MakeSettings('.', '\'', "Fr.", 2, 12); }

// Every field unlike both locales': what the global holds while a test
// passes settings of its own, so that a read of the global shows.
inline TFormatSettings DecoySettings() { return MakeSettings(';', '_', "XX", 1, 4, 5); }

}  // namespace brindle::test
