// Brindle - currency amounts written with the locale's symbol and layouts
#pragma once

#include <array>
#include <cstdint>

#include "brindle/strings.h"
#include "brindle/types.h"

namespace brindle {

// What happens to an amount that a negative layout's pattern has read.
enum class NegativeRule : std::uint8_t {
  Negate,              // the layout's sign or bracket came before the amount
  Keep,                // the amount carries its own sign
  NegateIfWholeMatch,  // the sign or bracket follows the amount: only a full match negates
};

struct NegativeCurrencyLayout {
  const char* Template;
  NegativeRule Rule;
};

// The layouts as Format templates: "%s" is the currency symbol and "%%" a
// percent sign, so each becomes a DeFormat pattern with one "%m". Indexed by
// CurrencyFormat (0-3) and NegCurrFormat (0-15).
inline constexpr std::array<const char*, 4> PositiveCurrencyLayouts = {"%s%%m", "%%m%s", "%s %%m", "%%m %s"};
inline constexpr std::array<NegativeCurrencyLayout, 16> NegativeCurrencyLayouts = {{
    {"(%s%%m)", NegativeRule::NegateIfWholeMatch},   // 0  ($1)
    {"-%s%%m", NegativeRule::Negate},                // 1  -$1
    {"%s%%m", NegativeRule::Keep},                   // 2  $-1
    {"%s%%m-", NegativeRule::NegateIfWholeMatch},    // 3  $1-
    {"(%%m%s)", NegativeRule::Negate},               // 4  (1$)
    {"%%m%s", NegativeRule::Keep},                   // 5  -1$
    {"%%m-%s", NegativeRule::NegateIfWholeMatch},    // 6  1-$
    {"%%m%s-", NegativeRule::NegateIfWholeMatch},    // 7  1$-
    {"%%m %s", NegativeRule::Keep},                  // 8  -1 $
    {"-%s %%m", NegativeRule::Negate},               // 9  -$ 1
    {"%%m %s-", NegativeRule::NegateIfWholeMatch},   // 10 1 $-
    {"%s%%m-", NegativeRule::NegateIfWholeMatch},    // 11 $ 1- (the engine skips the blank itself)
    {"%s %%m", NegativeRule::Keep},                  // 12 $ -1
    {"%%m- %s", NegativeRule::NegateIfWholeMatch},   // 13 1- $
    {"(%s %%m)", NegativeRule::Negate},              // 14 ($ 1)
    {"(%%m %s)", NegativeRule::Negate},              // 15 (1 $)
}};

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
int ScanCurrencyAmount(const char*& input, std::int32_t width, Currency* destination,
                       const char* currencySymbol, int positiveLayout, int negativeLayout,
                       char decimalSeparator, char thousandSeparator);

// Reads a currency amount from the start of text under FormatSettings'
// CurrencyString, CurrencyFormat, NegCurrFormat and separators; characters
// after the amount are ignored. Throws EConvertError
// "'<text>' is not a valid floating point value" when no amount can be read
// or the amount lies outside the Currency range.
Currency TextToCurrency(const AnsiString& text);

}  // namespace brindle
