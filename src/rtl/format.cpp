// Brindle - Format over a list of TVarRec: the writers of each form and the directive loop
#include "brindle/format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "rtl/currency_layouts.h"
#include "rtl/decimal_expansion.h"
#include "rtl/string_blocks.h"

namespace brindle {

namespace {

constexpr std::size_t MaxFormatResult = 4096;

// Numbers written in a pattern saturate here; anything this large overflows
// the result anyway, and saturating keeps the arithmetic below in range.
constexpr std::int32_t MaxPatternNumber = 100000000;

// f and n switch to the general form for values of 10^18 and more, as the
// platform does once the integer part has more digits than its 18-digit
// precision.
constexpr int FixedIntegerDigitsLimit = 18;

[[noreturn]] void ThrowInvalid(const AnsiString& pattern) {
  // Built by hand, not through Format: a long pattern must not turn this
  // error into the result-length one.
  std::string message = "Format '";
  message += std::string_view(pattern);
  message += "' invalid or incompatible with argument";
  throw EConvertError(AnsiString(message));
}

[[noreturn]] void ThrowTooLong() { throw EConvertError("Format result longer than 4096 characters"); }

// The result being built: one fixed buffer filled from left to right, so a
// long result costs one pass and the length limit is checked on every write.
class Output {
 public:
  void Put(char c) {
    if (size_ == MaxFormatResult) ThrowTooLong();
    buffer_[size_++] = c;
  }
  void Put(const char* text, std::size_t n) {
    if (n > MaxFormatResult - size_) ThrowTooLong();
    if (n != 0) std::memcpy(buffer_ + size_, text, n);
    size_ += n;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  void Repeat(char c, std::uint64_t n) {
    if (n > MaxFormatResult - size_) ThrowTooLong();
    std::memset(buffer_ + size_, c, static_cast<std::size_t>(n));
    size_ += static_cast<std::size_t>(n);
  }
  std::size_t Size() const noexcept { return size_; }
  const char* Data() const noexcept { return buffer_; }

  // Pads the field written since start to width characters with blanks:
  // before it, or after it when leftAlign.
  void Pad(std::size_t start, std::int32_t width, bool leftAlign) {
    const std::size_t length = size_ - start;
    if (width <= 0 || static_cast<std::size_t>(width) <= length) return;
    const std::size_t pad = static_cast<std::size_t>(width) - length;
    if (pad > MaxFormatResult - size_) ThrowTooLong();
    if (leftAlign) {
      std::memset(buffer_ + size_, ' ', pad);
    } else {
      std::memmove(buffer_ + start + pad, buffer_ + start, length);
      std::memset(buffer_ + start, ' ', pad);
    }
    size_ += pad;
  }

 private:
  char buffer_[MaxFormatResult];
  std::size_t size_ = 0;
};

// ---------------------------------------------------------------------------
// Writers of the numeric forms. Each takes the number rounded as it needs it.

void PutDigits(Output& out, const DecimalNumber& number, long long from, long long to) {
  for (long long i = from; i < to; ++i) out.Put(number.DigitAt(i));
}

// The integer part, grouped by thousandSeparator when it is not zero.
void PutIntegerPart(Output& out, const DecimalNumber& number, char thousandSeparator) {
  if (number.count == 0 || number.exponent <= 0) {
    out.Put('0');
    return;
  }
  for (long long i = 0; i < number.exponent; ++i) {
    if (thousandSeparator != '\0' && i != 0 && (number.exponent - i) % 3 == 0) out.Put(thousandSeparator);
    out.Put(number.DigitAt(i));
  }
}

// -ddd.ddd with decimals digits after the separator (number not yet rounded).
void PutFixed(Output& out, DecimalNumber& number, long long decimals, char decimalSeparator, char thousandSeparator,
              bool withSign) {
  RoundDigits(number, number.exponent + decimals);
  if (withSign && number.negative && number.count != 0) out.Put('-');
  PutIntegerPart(out, number, thousandSeparator);
  if (decimals > 0) {
    out.Put(decimalSeparator);
    PutDigits(out, number, number.exponent, number.exponent + decimals);
  }
}

void PutExponent(Output& out, long long exponent, int minimumDigits, bool plusSign) {
  if (exponent < 0) {
    out.Put('-');
    exponent = -exponent;
  } else if (plusSign) {
    out.Put('+');
  }
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent != 0);
  while (n < minimumDigits) reversed[n++] = '0';
  while (n > 0) out.Put(reversed[--n]);
}

// -d.ddddE+ddd with significant digits in all (at least 1).
void PutScientific(Output& out, DecimalNumber& number, long long significant, char decimalSeparator) {
  if (significant < 1) significant = 1;
  RoundDigits(number, significant);
  if (number.negative && number.count != 0) out.Put('-');
  out.Put(number.DigitAt(0));
  if (significant > 1) {
    out.Put(decimalSeparator);
    PutDigits(out, number, 1, significant);
  }
  out.Put('E');
  PutExponent(out, number.count == 0 ? 0 : number.exponent - 1, 3, true);
}

// The shortest of fixed and scientific with at most significant digits,
// trailing zeros dropped: fixed while the integer part has no more digits
// than that and the value is at least 0.00001.
void PutGeneral(Output& out, DecimalNumber& number, long long significant, char decimalSeparator) {
  if (significant < 1) significant = 1;
  RoundDigits(number, significant);
  if (number.count == 0) {
    out.Put('0');
    return;
  }
  if (number.negative) out.Put('-');
  const long long scientificExponent = number.exponent - 1;
  if (scientificExponent < significant && scientificExponent >= -5) {
    PutIntegerPart(out, number, '\0');
    if (number.count > number.exponent) {
      out.Put(decimalSeparator);
      PutDigits(out, number, number.exponent, number.count);
    }
  } else {
    out.Put(number.digits[0]);
    if (number.count > 1) {
      out.Put(decimalSeparator);
      PutDigits(out, number, 1, number.count);
    }
    out.Put('E');
    PutExponent(out, scientificExponent, 0, false);
  }
}

// An amount in the layout its sign selects, from the table the currency
// reader reads with.
void PutCurrency(Output& out, DecimalNumber& number, long long decimals, const TFormatSettings& settings) {
  RoundDigits(number, number.exponent + decimals);
  // An amount that rounds to zero is written as a positive one. A layout
  // index outside its range is a caller's mistake; write the first layout
  // rather than read past the table.
  const char* layout;
  bool withSign = false;
  if (number.negative && number.count != 0) {
    const NegativeCurrencyLayout& negative =
        NegativeCurrencyLayouts[settings.NegCurrFormat < NegativeCurrencyLayouts.size() ? settings.NegCurrFormat : 0];
    layout = negative.Template;
    withSign = negative.Rule == NegativeRule::Keep;
  } else {
    layout =
        PositiveCurrencyLayouts[settings.CurrencyFormat < PositiveCurrencyLayouts.size() ? settings.CurrencyFormat : 0];
  }
  ForEachLayoutPart(
      layout, [&] { out.Put(std::string_view(settings.CurrencyString)); },
      [&] { PutFixed(out, number, decimals, settings.DecimalSeparator, settings.ThousandSeparator, withSign); },
      [&](char c) { out.Put(c); });
}

void PutInfinityOrNaN(Output& out, RealKind kind) {
  out.Put(kind == RealKind::PlusInfinity ? "INF" : kind == RealKind::MinusInfinity ? "-INF" : "NAN");
}

// Digits of an unsigned integer in radix 10 or 16 (upper case), at least
// minimumDigits of them, after a minus sign when negative.
void PutInteger(Output& out, bool negative, std::uint64_t magnitude, unsigned radix, long long minimumDigits) {
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = "0123456789ABCDEF"[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  if (negative) out.Put('-');
  if (minimumDigits > n) out.Repeat('0', static_cast<std::uint64_t>(minimumDigits - n));
  while (n > 0) out.Put(reversed[--n]);
}

// ---------------------------------------------------------------------------
// The directive loop.

struct Directive {
  bool leftAlign = false;
  std::int32_t width = -1;      // negative: none
  std::int32_t precision = -1;  // negative: none
  char type = 0;                // upper case
};

class Formatter {
 public:
  Formatter(const AnsiString& pattern, std::span<const TVarRec> args, const TFormatSettings& settings)
      : pattern_(pattern), args_(args), settings_(settings) {}

  AnsiString Run() {
    const char* cursor = pattern_.data();
    const char* const end = cursor + pattern_.size();
    while (cursor < end) {
      // Copy the literal run up to the next percent sign.
      const void* found = std::memchr(cursor, '%', static_cast<std::size_t>(end - cursor));
      const char* percent = found ? static_cast<const char*>(found) : end;
      out_.Put(cursor, static_cast<std::size_t>(percent - cursor));
      if (percent == end) break;
      cursor = percent + 1;
      if (cursor < end && *cursor == '%') {
        out_.Put('%');
        ++cursor;
        continue;
      }
      FormatDirective(cursor, end);
    }
    return AnsiString(out_.Data(), out_.Size());
  }

 private:
  [[noreturn]] void Invalid() const { ThrowInvalid(pattern_); }

  const TVarRec& NextArgument() {
    if (position_ >= args_.size()) Invalid();
    return args_[position_++];
  }

  // Reads digits or '*' (an integer taken from the list); false when neither is there.
  bool ReadNumber(const char*& cursor, const char* end, std::int32_t& value) {
    if (cursor < end && *cursor == '*') {
      ++cursor;
      const TVarRec& arg = NextArgument();
      if (arg.VType != vtInteger) Invalid();
      value = arg.VInteger;
      return true;
    }
    if (cursor == end || *cursor < '0' || *cursor > '9') return false;
    std::int32_t n = 0;
    for (; cursor < end && *cursor >= '0' && *cursor <= '9'; ++cursor) {
      n = n * 10 + (*cursor - '0');
      if (n > MaxPatternNumber) n = MaxPatternNumber;
    }
    value = n;
    return true;
  }

  // cursor stands just after the '%'; leaves it after the type letter.
  void FormatDirective(const char*& cursor, const char* end) {
    Directive d;
    // Consume the index, or a width written without '-'.
    std::int32_t first = 0;
    if (ReadNumber(cursor, end, first)) {
      if (cursor < end && *cursor == ':') {
        ++cursor;
        if (first < 0) Invalid();
        position_ = static_cast<std::size_t>(first);
        ReadWidth(cursor, end, d);
      } else {
        d.width = first;
      }
    } else {
      if (cursor < end && *cursor == ':') Invalid();
      ReadWidth(cursor, end, d);
    }
    // Consume the precision; a '.' without digits means 0.
    if (cursor < end && *cursor == '.') {
      ++cursor;
      std::int32_t precision = 0;
      if (!ReadNumber(cursor, end, precision)) precision = 0;
      d.precision = precision;
    }
    // Consume the type letter.
    if (cursor == end) Invalid();
    char type = *cursor++;
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    d.type = type;
    const TVarRec& arg = NextArgument();
    const std::size_t start = out_.Size();
    FormatArgument(d, arg);
    out_.Pad(start, d.width, d.leftAlign);
  }

  void ReadWidth(const char*& cursor, const char* end, Directive& d) {
    if (cursor < end && *cursor == '-') {
      d.leftAlign = true;
      ++cursor;
    }
    std::int32_t width = -1;
    if (ReadNumber(cursor, end, width)) d.width = width;
  }

  void FormatArgument(const Directive& d, const TVarRec& arg) {
    switch (d.type) {
      case 'D':
      case 'U':
      case 'X': FormatIntegerArgument(d, arg); return;
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': FormatRealArgument(d, arg); return;
      case 'P':
        if (arg.VType != vtPointer) Invalid();
        PutInteger(out_, false, reinterpret_cast<std::uintptr_t>(arg.VPointer), 16, 2 * sizeof(void*));
        return;
      case 'S': FormatTextArgument(d, arg); return;
      default: Invalid();
    }
  }

  void FormatIntegerArgument(const Directive& d, const TVarRec& arg) {
    std::int64_t value;
    bool wide;
    if (arg.VType == vtInteger) {
      value = arg.VInteger;
      wide = false;
    } else if (arg.VType == vtInt64 && arg.VInt64 != nullptr) {
      std::memcpy(&value, arg.VInt64, sizeof value);
      wide = true;
    } else {
      Invalid();
    }
    // u and x read the integer's own width as unsigned (two's complement).
    const std::uint64_t bits = wide ? static_cast<std::uint64_t>(value)
                                    : static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
    if (d.type == 'D') {
      const bool negative = value < 0;
      const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                               : static_cast<std::uint64_t>(value);
      PutInteger(out_, negative, magnitude, 10, d.precision);
    } else {
      PutInteger(out_, false, bits, d.type == 'X' ? 16 : 10, d.precision);
    }
  }

  void FormatRealArgument(const Directive& d, const TVarRec& arg) {
    const bool hasPrecision = d.precision >= 0;
    // e and g count significant digits, f n and m places after the point.
    const bool significant = d.type == 'E' || d.type == 'G';
    long long precision = hasPrecision    ? d.precision
                          : d.type == 'M' ? settings_.CurrencyDecimals
                          : significant   ? 15
                                          : 2;
    if (significant && precision < 1) precision = 1;
    // A fraction has at most 16445 places; a fixed form writes no more than MaxUsefulDigits.
    const DigitLimits limits = significant ? DigitLimits{std::numeric_limits<long long>::max(), precision + 1}
                                           : DigitLimits{std::min(precision + 1, MaxUsefulDigits), MaxUsefulDigits};
    DecimalNumber number;
    if (arg.VType == vtExtended && arg.VExtended != nullptr) {
      const RealKind kind = DecodeExtended(arg.VExtended, number, limits);
      if (kind != RealKind::Finite) {
        PutInfinityOrNaN(out_, kind);
        return;
      }
    } else if (arg.VType == vtCurrency && arg.VCurrency != nullptr) {
      Currency value;
      std::memcpy(&value, arg.VCurrency, sizeof value);
      SetFromCurrency(number, value);
    } else {
      Invalid();
    }
    switch (d.type) {
      case 'E': PutScientific(out_, number, precision, settings_.DecimalSeparator); return;
      case 'G': PutGeneral(out_, number, precision, settings_.DecimalSeparator); return;
      case 'F':
      case 'N':
        if (number.count != 0 && number.exponent > FixedIntegerDigitsLimit) {
          PutGeneral(out_, number, FixedIntegerDigitsLimit, settings_.DecimalSeparator);
          return;
        }
        PutFixed(out_, number, precision, settings_.DecimalSeparator,
                 d.type == 'N' ? settings_.ThousandSeparator : '\0', true);
        return;
      default:  // 'M'
        PutCurrency(out_, number, precision, settings_);
        return;
    }
  }

  void FormatTextArgument(const Directive& d, const TVarRec& arg) {
    // The precision caps the characters taken; reading never goes further
    // than the result could hold.
    const std::size_t budget = MaxFormatResult - out_.Size() + 1;
    std::size_t limit = d.precision >= 0 ? static_cast<std::size_t>(d.precision) : budget;
    if (limit > budget) limit = budget;
    std::string_view text;
    switch (arg.VType) {
      case vtAnsiString:
        if (arg.VAnsiString != nullptr) {
          text = {arg.VAnsiString, static_cast<std::size_t>(HandleLength(arg.VAnsiString))};
        }
        break;
      case vtPChar:
        if (arg.VPChar != nullptr) text = {arg.VPChar, ::strnlen(arg.VPChar, limit)};
        break;
      case vtString:
        if (arg.VString == nullptr) Invalid();
        text = {arg.VString->Chars, arg.VString->Length};
        break;
      case vtChar: text = {&arg.VChar, 1}; break;
      default: Invalid();
    }
    if (text.size() > limit) text = text.substr(0, limit);
    out_.Put(text);
  }

  const AnsiString& pattern_;
  std::span<const TVarRec> args_;
  const TFormatSettings& settings_;
  std::size_t position_ = 0;
  Output out_;
};

}  // namespace

AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args, const TFormatSettings& settings) {
  Formatter formatter(pattern, args, settings);
  return formatter.Run();
}

AnsiString Format(const AnsiString& pattern, std::initializer_list<TVarRec> args, const TFormatSettings& settings) {
  return Format(pattern, std::span<const TVarRec>(args.begin(), args.size()), settings);
}

AnsiString Format(const AnsiString& pattern, std::span<const TVarRec> args) {
  return Format(pattern, args, FormatSettings);
}

AnsiString Format(const AnsiString& pattern, std::initializer_list<TVarRec> args) {
  return Format(pattern, std::span<const TVarRec>(args.begin(), args.size()), FormatSettings);
}

}  // namespace brindle
