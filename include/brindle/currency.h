// Brindle - currency amounts written with the locale's symbol and layouts
#pragma once

#include <cstdint>

#include "brindle/api.h"
#include "brindle/format_settings.h"
#include "brindle/strings.h"
#include "brindle/types.h"

namespace brindle {

// Reads a currency amount at input, within width characters (symbol, signs
// and brackets included), written with currencySymbol in the negative layout
// negativeLayout (0-15) or else the positive layout positiveLayout (0-3). The
// positive try starts where the negative one stopped. Letters of the symbol
// match in either case, a blank in it matches any run of blanks, and a
// percent sign in it is a plain character. Returns 1 and stores
// *destination for an amount read; 0 when none was read, when destination is
// null, or when a layout index is out of range. The cursor is left where the
// last try stopped. Throws EOverflow for an amount outside the Currency range
// (ScanNumber's rule), also when negating the smallest Currency.
BRINDLE_API int ScanCurrencyAmount(const char*& input, std::int32_t width, Currency* destination,
                                   const char* currencySymbol, int positiveLayout, int negativeLayout,
                                   char decimalSeparator, char thousandSeparator);

// ScanCurrencyAmount with settings' CurrencyString, CurrencyFormat,
// NegCurrFormat, DecimalSeparator and ThousandSeparator in place of the five
// arguments above; the results and the exception are the same.
BRINDLE_API int ScanCurrencyAmount(const char*& input, std::int32_t width, Currency* destination,
                                   const TFormatSettings& settings);

// Reads a currency amount from the start of text under FormatSettings'
// CurrencyString, CurrencyFormat, NegCurrFormat and separators; characters
// after the amount are ignored. Throws EConvertError
// "'<text>' is not a valid floating point value" when no amount can be read
// or the amount lies outside the Currency range.
BRINDLE_API Currency TextToCurrency(const AnsiString& text);

// TextToCurrency under settings in place of FormatSettings, which it does
// not read: for a thread with settings of its own.
BRINDLE_API Currency TextToCurrency(const AnsiString& text, const TFormatSettings& settings);

}  // namespace brindle
