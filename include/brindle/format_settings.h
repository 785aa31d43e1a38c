// Brindle - the locale settings read by Format, DeFormat and the currency reader
#pragma once

#include <cstdint>

#include "brindle/strings.h"

namespace brindle {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  AnsiString CurrencyString = "$";
  std::uint8_t CurrencyFormat = 0;  // 0-3: layout of a positive amount
  std::uint8_t NegCurrFormat = 0;   // 0-15: layout of a negative amount
  std::uint8_t CurrencyDecimals = 2;
};

// The settings in force, read at call time. They start as the defaults
// '.', ',', "$", 0, 0, 2; the library never reads the system locale by itself.
extern TFormatSettings FormatSettings;

// Loads FormatSettings from the user's locale (setlocale(LC_ALL, "") then
// localeconv()), keeping the defaults wherever the locale gives nothing
// usable, and restores the process's locale afterwards.
void LoadFormatSettingsFromSystem();

}  // namespace brindle
