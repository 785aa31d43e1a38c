// Brindle - the locale settings read by Format, DeFormat and the currency reader
#pragma once

#include <clocale>
#include <cstdint>

#include "brindle/api.h"
#include "brindle/strings.h"

namespace brindle {

// The separators and currency settings that Format, DeFormat and the
// currency reader work with. A plain value: copies may be made on any thread
// (the CurrencyString's block is shared by its atomic count).
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  AnsiString CurrencyString = "$";
  std::uint8_t CurrencyFormat = 0;  // 0-3: layout of a positive amount
  std::uint8_t NegCurrFormat = 0;   // 0-15: layout of a negative amount
  std::uint8_t CurrencyDecimals = 2;
};

// The settings in force, read at call time by every routine that takes no
// TFormatSettings of its own (Format, DeFormat, DeFormatCore's upper-case M,
// TextToCurrency). They start as the defaults '.', ',', "$", 0, 0, 2; the
// library never reads the system locale by itself.
//
// Threads: any number of threads may read these settings at once, formatting
// and scanning with them. They are changed (assigned, loaded, or a field
// written) only while no other thread formats or scans, as setlocale is in
// the C library. A thread that needs other settings passes its own to the
// overload that takes a TFormatSettings last, which reads nothing of these.
extern BRINDLE_API TFormatSettings FormatSettings;

// Loads FormatSettings from the user's locale (the locale the environment
// names, as setlocale(LC_ALL, "") would choose it, read through localeconv()),
// keeping the defaults wherever the locale gives nothing usable; a locale the
// system does not have gives the defaults throughout. The process's locale is
// the same afterwards as before. It changes FormatSettings, so it is called
// while no other thread formats or scans: at start and on a change of the
// regional settings.
BRINDLE_API void LoadFormatSettingsFromSystem();

// The settings that a locale's numeric and monetary conventions give: the
// mapping LoadFormatSettingsFromSystem applies, without reading any locale.
BRINDLE_API TFormatSettings FormatSettingsFromLocaleConventions(const std::lconv& conventions);

}  // namespace brindle
