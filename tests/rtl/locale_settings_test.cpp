// Tests of the locale settings: the mapping of a locale's conventions and loading the user's locale.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <locale.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "brindle/format.h"
#include "brindle/format_settings.h"
#include "format_settings_scope.h"

namespace brindle {
namespace {

// Saves and restores the settings and the variables that name the user's
// locale and where locales are found.
class LocaleSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Variable& v : variables_) {
      const char* value = std::getenv(v.name);
      v.was = value != nullptr;
      if (v.was) v.value = value;
    }
  }
  void TearDown() override {
    for (const Variable& v : variables_) {
      if (v.was) {
        ::setenv(v.name, v.value.c_str(), 1);
      } else {
        ::unsetenv(v.name);
      }
    }
  }

  // Conventions as the C locale gives them.
  static std::lconv CConventions() {
    std::lconv c{};
    c.decimal_point = const_cast<char*>(".");
    c.thousands_sep = const_cast<char*>("");
    c.mon_thousands_sep = const_cast<char*>("");
    c.currency_symbol = const_cast<char*>("");
    c.frac_digits = CHAR_MAX;
    c.p_cs_precedes = c.p_sep_by_space = c.n_cs_precedes = c.n_sep_by_space = CHAR_MAX;
    c.p_sign_posn = c.n_sign_posn = CHAR_MAX;
    return c;
  }

 private:
  struct Variable {
    const char* name;
    bool was = false;
    std::string value;
  };
  FormatSettingsScope settings_;
  Variable variables_[2] = {{"LC_ALL", false, {}}, {"LOCPATH", false, {}}};
};

void ExpectSettings(const TFormatSettings& s, char decimal, char thousand, const char* symbol, int positive,
                    int negative, int decimals) {
  EXPECT_EQ(s.DecimalSeparator, decimal);
  EXPECT_EQ(s.ThousandSeparator, thousand);
  EXPECT_EQ(s.CurrencyString, symbol);
  EXPECT_EQ(s.CurrencyFormat, positive);
  EXPECT_EQ(s.NegCurrFormat, negative);
  EXPECT_EQ(s.CurrencyDecimals, decimals);
}

TEST_F(LocaleSettingsTest, CLocaleConventionsGiveTheDefaults) {
  ExpectSettings(FormatSettingsFromLocaleConventions(CConventions()), '.', ',', "$", 0, 0, 2);
}

TEST_F(LocaleSettingsTest, SeparatorsAreTakenWhenTheyAreOneByteAndDistinct) {
  struct Row {
    const char* decimal;
    const char* thousands;
    const char* monetaryThousands;
    char expectedDecimal;
    char expectedThousand;
  };
  const Row rows[] = {
      {",", ".", ".", ',', '.'},
      {".", ",", ",", '.', ','},
      {".", "'", "'", '.', '\''},
      {".", "", "", '.', ','},
      {",", "", ".", ',', '.'},                         // the monetary one when the numeric one is missing
      {",", "\xE2\x80\xAF", "\xE2\x80\xAF", ',', '.'},  // narrow no-break space in UTF-8: unusable
      {"\xD9\xAB", ",", ",", '.', ','},                 // a multi-byte decimal separator: unusable
      {"", "", "", '.', ','},
      {",", ",", ",", ',', '.'},  // one character in both roles
  };
  for (const Row& row : rows) {
    std::lconv c = CConventions();
    c.decimal_point = const_cast<char*>(row.decimal);
    c.thousands_sep = const_cast<char*>(row.thousands);
    c.mon_thousands_sep = const_cast<char*>(row.monetaryThousands);
    const TFormatSettings s = FormatSettingsFromLocaleConventions(c);
    EXPECT_EQ(s.DecimalSeparator, row.expectedDecimal) << "decimal " << row.decimal;
    EXPECT_EQ(s.ThousandSeparator, row.expectedThousand) << "thousands " << row.thousands;
  }
  // Null texts read as missing ones; zero positions are real positions.
  std::lconv missing{};
  ExpectSettings(FormatSettingsFromLocaleConventions(missing), '.', ',', "$", 1, 4, 0);
}

TEST_F(LocaleSettingsTest, CurrencySymbolAndDecimalsAreTakenWhenGiven) {
  std::lconv c = CConventions();
  c.currency_symbol = const_cast<char*>("\xE2\x82\xAC");  // the euro sign in UTF-8
  c.frac_digits = 0;
  TFormatSettings s = FormatSettingsFromLocaleConventions(c);
  EXPECT_EQ(s.CurrencyString, "\xE2\x82\xAC");
  EXPECT_EQ(s.CurrencyDecimals, 0);
  c.currency_symbol = const_cast<char*>("Kr");
  c.frac_digits = 3;
  s = FormatSettingsFromLocaleConventions(c);
  EXPECT_EQ(s.CurrencyString, "Kr");
  EXPECT_EQ(s.CurrencyDecimals, 3);
}

// How POSIX writes the amount 1 with the symbol $ and, for a negative amount,
// the sign -, from cs_precedes, sep_by_space and sign_posn.
std::string PosixPositive(int csPrecedes, int sep) {
  const std::string gap = sep == 1 ? " " : "";
  return csPrecedes ? "$" + gap + "1" : "1" + gap + "$";
}

std::string PosixNegative(int csPrecedes, int sep, int posn) {
  const std::string symbolGap = sep == 1 ? " " : "";
  const std::string signGap = sep == 2 ? " " : "";
  if (posn == 0) return "(" + PosixPositive(csPrecedes, sep) + ")";
  const bool adjacent = posn >= 3 || (posn == 1) == (csPrecedes == 1);
  if (!adjacent) {
    return posn == 1 ? "-" + signGap + "1" + symbolGap + "$"   // -1$ family
                     : "$" + symbolGap + "1" + signGap + "-";  // $1- family
  }
  // Sign and symbol side by side: the blank of sep 2 between them, that of
  // sep 1 between them and the amount.
  const bool signFirst = posn == 1 || posn == 3;
  const std::string unit = signFirst ? "-" + signGap + "$" : "$" + signGap + "-";
  return csPrecedes ? unit + symbolGap + "1" : "1" + symbolGap + unit;
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

TEST_F(LocaleSettingsTest, SymbolAndSignPositionsMapOntoTheLayoutThatWritesTheAmountAlike) {
  FormatSettings = TFormatSettings{};
  FormatSettings.CurrencyDecimals = 0;
  Currency one = 10000;
  Currency minusOne = -10000;
  // Every amount the 16 negative layouts write.
  std::string negativeLayouts[16];
  for (int k = 0; k < 16; ++k) {
    FormatSettings.NegCurrFormat = static_cast<std::uint8_t>(k);
    negativeLayouts[k] = std::string(std::string_view(Format("%m", {TVarRec::FromCurrency(&minusOne)})));
  }
  for (int cs = 0; cs <= 1; ++cs) {
    for (int sep = 0; sep <= 2; ++sep) {
      std::lconv c = CConventions();
      c.p_cs_precedes = c.n_cs_precedes = static_cast<char>(cs);
      c.p_sep_by_space = c.n_sep_by_space = static_cast<char>(sep);
      // Positive: POSIX's form, except that sep 2 has no sign to set apart.
      c.n_sign_posn = 1;
      FormatSettings.CurrencyFormat = FormatSettingsFromLocaleConventions(c).CurrencyFormat;
      EXPECT_EQ(std::string_view(Format("%m", {TVarRec::FromCurrency(&one)})), PosixPositive(cs, sep == 1 ? 1 : 0))
          << "cs " << cs << " sep " << sep;
      for (int posn = 0; posn <= 4; ++posn) {
        c.n_sign_posn = static_cast<char>(posn);
        FormatSettings.NegCurrFormat = FormatSettingsFromLocaleConventions(c).NegCurrFormat;
        const std::string posix = PosixNegative(cs, sep, posn);
        bool available = false;
        for (const std::string& layout : negativeLayouts) available = available || layout == posix;
        // POSIX's form where a layout has it; otherwise the same order without the blank.
        EXPECT_EQ(std::string_view(Format("%m", {TVarRec::FromCurrency(&minusOne)})),
                  available ? posix : WithoutBlanks(posix))
            << "cs " << cs << " sep " << sep << " posn " << posn << " posix " << posix;
      }
    }
  }
}

TEST_F(LocaleSettingsTest, UnspecifiedPositionsKeepTheDefaultLayouts) {
  std::lconv c = CConventions();
  c.p_cs_precedes = 0;  // p_sep_by_space stays unspecified
  c.n_cs_precedes = 0;
  c.n_sep_by_space = 1;  // n_sign_posn stays unspecified
  const TFormatSettings s = FormatSettingsFromLocaleConventions(c);
  EXPECT_EQ(s.CurrencyFormat, 0);
  EXPECT_EQ(s.NegCurrFormat, 0);
}

TEST_F(LocaleSettingsTest, LoadingTheCLocaleGivesTheDefaultsAndLeavesTheProcessLocaleAlone) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the C.UTF-8 locale is part of glibc";
  FormatSettings.DecimalSeparator = ';';
  FormatSettings.CurrencyString = "Kr";
  FormatSettings.NegCurrFormat = 15;
  ::setenv("LC_ALL", "C", 1);
  LoadFormatSettingsFromSystem();
  ExpectSettings(FormatSettings, '.', ',', "$", 0, 0, 2);
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
  EXPECT_EQ(::uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
  std::setlocale(LC_ALL, "C");
}

TEST_F(LocaleSettingsTest, LoadingALocaleTheSystemLacksGivesTheDefaults) {
  FormatSettings.ThousandSeparator = '.';
  FormatSettings.CurrencyFormat = 3;
  ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  LoadFormatSettingsFromSystem();
  ExpectSettings(FormatSettings, '.', ',', "$", 0, 0, 2);
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

bool LocaleLoads(const std::string& name) {
  locale_t probe = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (probe == static_cast<locale_t>(nullptr)) return false;
  ::freelocale(probe);
  return true;
}

// Makes language.UTF-8 loadable: installed already, or compiled with
// localedef from the system's locale sources into a folder of the tests'
// own, which LOCPATH then names. Several test processes may do this at once,
// so each compiles aside and renames the result into place.
bool MakeLocaleAvailable(const std::string& language) {
  namespace fs = std::filesystem;
  const std::string name = language + ".UTF-8";
  if (LocaleLoads(name)) return true;
  if (!fs::exists("/usr/share/i18n/locales/" + language)) return false;
  const char* tmp = std::getenv("TMPDIR");
  const fs::path root = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "brindle-locales";
  std::error_code error;
  fs::create_directories(root, error);
  if (!fs::exists(root / name)) {
    std::string staging = (root / "staging-XXXXXX").string();
    if (::mkdtemp(staging.data()) == nullptr) return false;
    const std::string command = "localedef -i " + language + " -f UTF-8 '" + staging + "/" + name + "' >/dev/null 2>&1";
    // localedef exits with 1 after mere warnings; the compiled folder is what counts.
    (void)std::system(command.c_str());
    fs::rename(fs::path(staging) / name, root / name, error);
    fs::remove_all(staging, error);
  }
  ::setenv("LOCPATH", root.c_str(), 1);
  return LocaleLoads(name);
}

// Loads language.UTF-8 as the user's locale; false when it cannot be had.
bool LoadUserLocale(const std::string& language) {
#if defined(__SANITIZE_ADDRESS__)
  // glibc's newlocale() keeps a copy of LOCPATH on every call while that
  // variable is set; the leak is the C library's, not ours.
  __lsan::ScopedDisabler glibcKeepsLocPath;
#endif
  if (!MakeLocaleAvailable(language)) return false;
  ::setenv("LC_ALL", (language + ".UTF-8").c_str(), 1);
  LoadFormatSettingsFromSystem();
  return true;
}

#define SKIP_UNLESS_LOCALE(language)                                                       \
  if (!LoadUserLocale(language))                                                           \
  GTEST_SKIP() << "the locale " language ".UTF-8 is neither installed nor buildable here " \
                  "(Debian's locales-all package provides it, locales its sources)"

TEST_F(LocaleSettingsTest, UnitedStatesLocaleWritesDollarsBeforeTheAmount) {
  SKIP_UNLESS_LOCALE("en_US");
  ExpectSettings(FormatSettings, '.', ',', "$", 0, 1, 2);
}

TEST_F(LocaleSettingsTest, GermanLocaleWritesEurosAfterTheAmountWithADecimalComma) {
  SKIP_UNLESS_LOCALE("de_DE");
  ExpectSettings(FormatSettings, ',', '.', "\xE2\x82\xAC", 3, 8, 2);
}

TEST_F(LocaleSettingsTest, FrenchLocaleReplacesItsMultiByteThousandSeparator) {
  SKIP_UNLESS_LOCALE("fr_FR");
  // Its thousands separator is the narrow no-break space, three bytes in UTF-8.
  ExpectSettings(FormatSettings, ',', '.', "\xE2\x82\xAC", 3, 8, 2);
}

TEST_F(LocaleSettingsTest, BritishLocaleWritesPoundsBeforeTheAmount) {
  SKIP_UNLESS_LOCALE("en_GB");
  ExpectSettings(FormatSettings, '.', ',', "\xC2\xA3", 0, 1, 2);
}

TEST_F(LocaleSettingsTest, JapaneseLocaleWritesWholeYenWithTheSignAfterTheSymbol) {
  SKIP_UNLESS_LOCALE("ja_JP");
  ExpectSettings(FormatSettings, '.', ',', "\xEF\xBF\xA5", 0, 2, 0);  // the fullwidth yen sign
}

TEST_F(LocaleSettingsTest, DutchLocaleSetsTheSymbolApartAndTheSignBeforeTheAmount) {
  SKIP_UNLESS_LOCALE("nl_NL");
  ExpectSettings(FormatSettings, ',', '.', "\xE2\x82\xAC", 2, 12, 2);
}

}  // namespace
}  // namespace brindle
