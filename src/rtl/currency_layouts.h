// Brindle - the locale's currency layouts, one table for the writer and the reader
#pragma once

#include <array>
#include <cstdint>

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

}  // namespace brindle
