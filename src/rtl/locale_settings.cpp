// Brindle - loading the locale settings from the user's locale
#include <climits>
#include <clocale>
#include <cstring>

#include <locale.h>

#include "brindle/format_settings.h"

namespace brindle {

namespace {

// A separator must be one byte; anything else (empty, or a multi-byte
// character such as the narrow no-break space of UTF-8 French) is unusable.
bool SingleByte(const char* text) { return text != nullptr && text[0] != '\0' && text[1] == '\0'; }

// The positive layouts 0 $1 · 1 1$ · 2 $ 1 · 3 1 $ from p_cs_precedes and
// p_sep_by_space. A positive amount has no sign string in practice, so
// sep_by_space 2 (a blank next to the sign) puts no blank between symbol and
// amount.
//
//                 sep 0    sep 1    sep 2
//   symbol first  0 $1     2 $ 1    0 $1
//   symbol last   1 1$     3 1 $    1 1$
constexpr std::uint8_t PositiveLayoutTable[2][3] = {
    {1, 3, 1},  // cs_precedes 0
    {0, 2, 0},  // cs_precedes 1
};

// The negative layouts from n_cs_precedes, n_sep_by_space and n_sign_posn,
// following POSIX: sign_posn 0 brackets amount and symbol, 1 puts the sign
// before both, 2 after both, 3 just before the symbol, 4 just after it;
// sep_by_space 1 puts a blank between the amount and the symbol (with the
// sign, when the two are adjacent), 2 a blank between sign and symbol when
// adjacent and otherwise between sign and amount. Where POSIX asks for a
// blank that none of the 16 layouts has (marked *), the nearest layout keeps
// the order of sign, symbol and amount and drops that blank.
//
//   symbol first  sep 0      sep 1      sep 2
//   posn 0        0 ($1)     14 ($ 1)   0 ($1)
//   posn 1        1 -$1      9 -$ 1     1 -$1   * - $1
//   posn 2        3 $1-      11 $ 1-    3 $1-   * $1 -
//   posn 3        1 -$1      9 -$ 1     1 -$1   * - $1
//   posn 4        2 $-1      2 $-1 *    12 $ -1   (* $- 1)
//
//   symbol last   sep 0      sep 1      sep 2
//   posn 0        4 (1$)     15 (1 $)   4 (1$)
//   posn 1        5 -1$      8 -1 $     5 -1$   * - 1$
//   posn 2        7 1$-      10 1 $-    7 1$-   * 1$ -
//   posn 3        6 1-$      6 1-$ *    13 1- $   (* 1 -$)
//   posn 4        7 1$-      10 1 $-    7 1$-   * 1$ -
constexpr std::uint8_t NegativeLayoutTable[2][5][3] = {
    // cs_precedes 0
    {{4, 15, 4}, {5, 8, 5}, {7, 10, 7}, {6, 6, 13}, {7, 10, 7}},
    // cs_precedes 1
    {{0, 14, 0}, {1, 9, 1}, {3, 11, 3}, {1, 9, 1}, {2, 2, 12}},
};

// True when each field is one that POSIX defines (CHAR_MAX means "not given").
bool Given(char value, int limit) { return value >= 0 && value <= limit && value != CHAR_MAX; }

}  // namespace

TFormatSettings FormatSettingsFromLocaleConventions(const std::lconv& conventions) {
  TFormatSettings settings;  // the defaults '.', ',', "$", 0, 0, 2

  if (SingleByte(conventions.decimal_point)) settings.DecimalSeparator = conventions.decimal_point[0];
  if (SingleByte(conventions.thousands_sep)) {
    settings.ThousandSeparator = conventions.thousands_sep[0];
  } else if (SingleByte(conventions.mon_thousands_sep)) {
    settings.ThousandSeparator = conventions.mon_thousands_sep[0];
  }
  // Numbers written with one character in both roles could not be read back:
  // pair the decimal comma with the full stop instead.
  if (settings.ThousandSeparator == settings.DecimalSeparator) {
    settings.ThousandSeparator = settings.DecimalSeparator == ',' ? '.' : ',';
  }

  if (conventions.currency_symbol != nullptr && conventions.currency_symbol[0] != '\0') {
    settings.CurrencyString = conventions.currency_symbol;
  }
  if (Given(conventions.frac_digits, 18))
    settings.CurrencyDecimals = static_cast<std::uint8_t>(conventions.frac_digits);

  if (Given(conventions.p_cs_precedes, 1) && Given(conventions.p_sep_by_space, 2)) {
    settings.CurrencyFormat = PositiveLayoutTable[static_cast<unsigned char>(conventions.p_cs_precedes)]
                                                 [static_cast<unsigned char>(conventions.p_sep_by_space)];
  }
  if (Given(conventions.n_cs_precedes, 1) && Given(conventions.n_sep_by_space, 2) &&
      Given(conventions.n_sign_posn, 4)) {
    settings.NegCurrFormat =
        NegativeLayoutTable[static_cast<unsigned char>(conventions.n_cs_precedes)][static_cast<unsigned char>(
            conventions.n_sign_posn)][static_cast<unsigned char>(conventions.n_sep_by_space)];
  }
  return settings;
}

void LoadFormatSettingsFromSystem() {
  // The user's locale is opened as a locale object and used by this thread
  // only while localeconv() reads it: the process's global locale never
  // changes, not even for a moment, so nothing else in the program sees it.
  locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) {
    // The environment names a locale the system does not have.
    FormatSettings = TFormatSettings{};
    return;
  }
  const locale_t previous = ::uselocale(user);
  TFormatSettings settings;
  try {
    settings = FormatSettingsFromLocaleConventions(*std::localeconv());
  } catch (...) {
    ::uselocale(previous);
    ::freelocale(user);
    throw;
  }
  ::uselocale(previous);
  ::freelocale(user);
  FormatSettings = settings;
}

}  // namespace brindle
