// Brindle - currency amounts written with the locale's symbol and layouts
#pragma once

#include <cstdint>

#include "brindle/strings.h"
#include "brindle/types.h"

namespace brindle {

// Reads a currency amount written with currencySymbol in the positive layout
// positiveLayout (0-3) or the negative layout negativeLayout (0-15) at input,
// within width characters. Returns 1 and stores *destination (when not null)
// for an amount read, 0 otherwise.
int ScanCurrencyAmount(const char*& input, std::int32_t width, Currency* destination,
                       const char* currencySymbol, int positiveLayout, int negativeLayout,
                       char decimalSeparator, char thousandSeparator);

// Reads a whole text as a currency amount under FormatSettings. Throws
// EConvertError "'<text>' is not a valid floating point value" otherwise.
Currency TextToCurrency(const AnsiString& text);

}  // namespace brindle
