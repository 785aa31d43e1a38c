// Brindle - the locale's currency layouts: the one table that Format writes amounts with and the currency reader reads them with
#pragma once

#include <array>
#include <cstdint>

namespace brindle {

// How a negative layout shows its sign, and so what the reader does with an
// amount that the layout's pattern has read.
enum class NegativeRule : std::uint8_t {
  Negate,              // a sign or bracket of the layout's own, matched before the amount ends
  Keep,                // no sign of the layout's own: the amount is written and read with its minus
  NegateIfWholeMatch,  // the sign or bracket follows the amount: only a full match negates
};

struct NegativeCurrencyLayout {
  const char* Template;
  NegativeRule Rule;
};

// The layouts as Format templates: "%s" is the currency symbol and "%%m" the
// amount, so that each template, formatted with the symbol, is the DeFormat
// pattern that reads the layout with one "%m". Format writes the amount
// without a sign, but with its minus in the Keep rows. Indexed by
// CurrencyFormat (0-3) and NegCurrFormat (0-15).
inline constexpr std::array<const char*, 4> PositiveCurrencyLayouts = {"%s%%m", "%%m%s", "%s %%m", "%%m %s"};
inline constexpr std::array<NegativeCurrencyLayout, 16> NegativeCurrencyLayouts = {{
    {"(%s%%m)", NegativeRule::NegateIfWholeMatch},  // 0  ($1)
    {"-%s%%m", NegativeRule::Negate},               // 1  -$1
    {"%s%%m", NegativeRule::Keep},                  // 2  $-1
    {"%s%%m-", NegativeRule::NegateIfWholeMatch},   // 3  $1-
    {"(%%m%s)", NegativeRule::Negate},              // 4  (1$)
    {"%%m%s", NegativeRule::Keep},                  // 5  -1$
    {"%%m-%s", NegativeRule::NegateIfWholeMatch},   // 6  1-$
    {"%%m%s-", NegativeRule::NegateIfWholeMatch},   // 7  1$-
    {"%%m %s", NegativeRule::Keep},                 // 8  -1 $
    {"-%s %%m", NegativeRule::Negate},              // 9  -$ 1
    {"%%m %s-", NegativeRule::NegateIfWholeMatch},  // 10 1 $-
    {"%s %%m-", NegativeRule::NegateIfWholeMatch},  // 11 $ 1-
    {"%s %%m", NegativeRule::Keep},                 // 12 $ -1
    {"%%m- %s", NegativeRule::NegateIfWholeMatch},  // 13 1- $
    {"(%s %%m)", NegativeRule::Negate},             // 14 ($ 1)
    {"(%%m %s)", NegativeRule::Negate},             // 15 (1 $)
}};

// Walks a layout template: symbol() for each "%s", amount() for each "%%m",
// literal(c) for every other character.
template <typename Symbol, typename Amount, typename Literal>
constexpr void ForEachLayoutPart(const char* layout, Symbol symbol, Amount amount, Literal literal) {
  for (const char* p = layout; *p != '\0';) {
    if (p[0] == '%' && p[1] == 's') {
      symbol();
      p += 2;
    } else if (p[0] == '%' && p[1] == '%' && p[2] == 'm') {
      amount();
      p += 3;
    } else {
      literal(*p++);
    }
  }
}

}  // namespace brindle
