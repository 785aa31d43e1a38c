// Brindle - currency amounts in the locale's layouts, read through the DeFormat engine
#include "brindle/currency.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "brindle/var_rec.h"
#include "rtl/currency_layouts.h"

namespace brindle {

namespace {

// A layout template expanded into a DeFormat pattern. Short symbols, the
// usual case, are built on the stack; a long one falls back to the heap.
class LayoutPattern {
 public:
  LayoutPattern(const char* layout, const char* symbol) {
    const std::size_t symbolLength = std::strlen(symbol);
    // Every symbol character may double, and the template adds at most 8.
    if (2 * symbolLength + 16 > sizeof inline_) {
      heap_.reserve(2 * symbolLength + 16);
      Build(layout, symbol, [this](char c) { heap_.push_back(c); });
      text_ = heap_.c_str();
      length_ = heap_.size();
    } else {
      std::size_t n = 0;
      Build(layout, symbol, [this, &n](char c) { inline_[n++] = c; });
      inline_[n] = '\0';
      text_ = inline_;
      length_ = n;
    }
  }

  const char* text() const noexcept { return text_; }
  std::int32_t length() const noexcept { return static_cast<std::int32_t>(length_); }

 private:
  // "%s" becomes the symbol and "%%m" the directive "%m". A percent sign of
  // the symbol is doubled so that it matches itself: read as the start of a
  // directive it could store text or a wider value through the Currency
  // destination.
  template <typename Put>
  static void Build(const char* layout, const char* symbol, Put put) {
    ForEachLayoutPart(
        layout,
        [&] {
          for (const char* s = symbol; *s != '\0'; ++s) {
            if (*s == '%') put('%');
            put(*s);
          }
        },
        [&] {
          put('%');
          put('m');
        },
        put);
  }

  char inline_[128];
  std::string heap_;
  const char* text_ = nullptr;
  std::size_t length_ = 0;
};

// Runs the engine once over the input with a layout's pattern. Returns the
// engine's count; atPatternEnd tells whether the whole pattern matched. The
// pattern's one directive is a lower-case m, which reads nothing but the
// two separators: no setting beyond the arguments is read.
std::int32_t RunLayout(const char*& input, std::int32_t width, Currency* destination, const char* layout,
                       const char* symbol, char decimalSeparator, char thousandSeparator, bool& atPatternEnd) {
  const LayoutPattern built(layout, symbol);
  const char* pattern = built.text();
  const TVarRec destinations[1] = {TVarRec::FromPointer(destination)};
  const std::int32_t count =
      DeFormatCore(input, width, pattern, built.length(), destinations, decimalSeparator, thousandSeparator);
  atPatternEnd = pattern == built.text() + built.length();
  return count;
}

}  // namespace

int ScanCurrencyAmount(const char*& input, std::int32_t width, Currency* destination, const char* currencySymbol,
                       int positiveLayout, int negativeLayout, char decimalSeparator, char thousandSeparator) {
  // A layout index outside the tables names no layout at all.
  if (positiveLayout < 0 || positiveLayout >= static_cast<int>(PositiveCurrencyLayouts.size()) || negativeLayout < 0 ||
      negativeLayout >= static_cast<int>(NegativeCurrencyLayouts.size())) {
    return 0;
  }
  if (currencySymbol == nullptr) currencySymbol = "";
  if (width < 0) width = 0;

  // The negative layout first.
  const char* const start = input;
  const NegativeCurrencyLayout& negative = NegativeCurrencyLayouts[static_cast<std::size_t>(negativeLayout)];
  bool atPatternEnd = false;
  if (RunLayout(input, width, destination, negative.Template, currencySymbol, decimalSeparator, thousandSeparator,
                atPatternEnd) > 0) {
    const bool negate = negative.Rule == NegativeRule::Negate ||
                        (negative.Rule == NegativeRule::NegateIfWholeMatch && atPatternEnd);
    if (negate) {
      // The smallest Currency has no positive counterpart.
      if (*destination == std::numeric_limits<Currency>::min()) throw EOverflow();
      *destination = -*destination;
    }
    return 1;
  }

  // Then the positive layout, from where the negative try stopped: a sign or
  // bracket it took is not seen again. The width still bounds the whole
  // amount, so the second try gets only what the first one left.
  const std::int32_t left = width - static_cast<std::int32_t>(input - start);
  const char* positive = PositiveCurrencyLayouts[static_cast<std::size_t>(positiveLayout)];
  return RunLayout(input, left, destination, positive, currencySymbol, decimalSeparator, thousandSeparator,
                   atPatternEnd) > 0
             ? 1
             : 0;
}

int ScanCurrencyAmount(const char*& input, std::int32_t width, Currency* destination, const TFormatSettings& settings) {
  return ScanCurrencyAmount(input, width, destination, settings.CurrencyString.c_str(), settings.CurrencyFormat,
                            settings.NegCurrFormat, settings.DecimalSeparator, settings.ThousandSeparator);
}

Currency TextToCurrency(const AnsiString& text, const TFormatSettings& settings) {
  const auto invalid = [&text] {
    AnsiString message("'");
    message += std::string_view(text);
    message += "' is not a valid floating point value";
    return EConvertError(message);
  };

  const char* cursor = text.data();
  Currency value = 0;
  int read = 0;
  try {
    read = ScanCurrencyAmount(cursor, static_cast<std::int32_t>(text.size()), &value, settings);
  } catch (const EOverflow&) {
    // An amount outside the Currency range is no valid value either.
    throw invalid();
  }
  if (read <= 0) throw invalid();
  return value;
}

Currency TextToCurrency(const AnsiString& text) { return TextToCurrency(text, FormatSettings); }

}  // namespace brindle
