// Brindle - Format, the platform's formatting routine over a list of TVarRec
#pragma once

#include <initializer_list>
#include <span>

#include "brindle/api.h"
#include "brindle/format_settings.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle {

// Writes args under pattern and returns the text. A directive is
//   % [index :] [-] [width] [. precision] type
// where index, width and precision may each be `*`, taken from the list as a
// vtInteger; an index (0-based) moves the running argument position, and a
// negative `*` width or precision counts as none. Type letters, in either
// case:
//   d u x  vtInteger or vtInt64; precision = minimum digits; u and x read the
//          integer's own width unsigned, x in upper-case hexadecimal
//   e      vtExtended or vtCurrency; -d.ddddE+ddd, precision = significant
//          digits (15), exponent of at least three digits
//   f n    as e; -ddd.dd with precision decimals (2), n grouped by
//          ThousandSeparator; 10^18 and above are written as g writes them
//          with 18 digits
//   g      as e; the shorter of fixed and scientific with precision
//          significant digits (15), trailing zeros dropped ("1E20", "1E-6")
//   m      as e; the absolute amount grouped, with precision decimals
//          (CurrencyDecimals), in the layout CurrencyFormat or NegCurrFormat
//          with CurrencyString
//   p      vtPointer; upper-case hexadecimal, two digits per pointer byte
//   s      vtAnsiString, vtPChar (null: empty), vtString, vtChar; precision =
//          at most that many characters
// and %% writes a percent sign. Width pads with blanks on the left, or on the
// right after `-`. Reals are rounded to nearest at the last written digit,
// ties away from zero, from the exact value of the extended or currency
// argument; a sign is written only when a written digit is not zero;
// infinities and NaNs are INF, -INF and NAN. Separators and the currency
// settings come from FormatSettings at the time of the call. Text arguments
// are copied, never read as patterns.
// Throws EConvertError "Format '<pattern>' invalid or incompatible with
// argument" for a directive without a fitting argument (list too short,
// wrong kind, null value pointer, unknown type letter, unfinished directive),
// and EConvertError "Format result longer than 4096 characters" as soon as
// the result passes 4096 characters.
BRINDLE_API AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args);
BRINDLE_API AnsiString Format(const AnsiString& pattern, std::initializer_list<TVarRec> args);

// Format with the separators and currency settings of settings instead of
// FormatSettings, which it does not read: for a thread with settings of its
// own. Results, and the errors thrown, are those of Format with
// FormatSettings equal to settings.
BRINDLE_API AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args,
                              const TFormatSettings& settings);
BRINDLE_API AnsiString Format(const AnsiString& pattern, std::initializer_list<TVarRec> args,
                              const TFormatSettings& settings);

}  // namespace brindle
