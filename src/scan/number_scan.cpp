// Brindle - digit scanners, the real-number reader and ScanNumber with its store rule
#include "brindle/number_scan.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "brindle/exceptions.h"
#include "brindle/extended.h"

namespace brindle {

namespace {

constexpr std::uint64_t NoBound = std::numeric_limits<std::uint64_t>::max();

// A width below zero sets no bound; otherwise it counts down to 0.
constexpr std::uint64_t WidthBound(std::int32_t width) noexcept {
  return width < 0 ? NoBound : static_cast<std::uint64_t>(width);
}

constexpr bool IsDecimalDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

struct DecimalDigit {
  static int Of(char c) noexcept { return IsDecimalDigit(c) ? c - '0' : -1; }
};
struct OctalDigit {
  static int Of(char c) noexcept { return static_cast<unsigned char>(c - '0') < 8 ? c - '0' : -1; }
};
struct HexDigit {
  static int Of(char c) noexcept {
    if (IsDecimalDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }
};

template <unsigned Radix, typename Digit>
int ScanDigitRun(const char*& cursor, std::uint64_t* value, std::int32_t width) noexcept {
  if (width == 0 || cursor == nullptr) return 0;
  std::uint64_t remaining = WidthBound(width);
  const char* p = cursor;
  std::uint64_t accumulator = 0;
  for (int digit; (digit = Digit::Of(*p)) >= 0;) {
    accumulator = accumulator * Radix + static_cast<unsigned>(digit);  // wraps modulo 2^64
    ++p;
    if (--remaining == 0) break;
  }
  if (p == cursor) return 0;
  cursor = p;
  if (value != nullptr) *value = accumulator;
  return 1;
}

// The real accumulator V, folded as V = V × multiplier + digits with each
// operation rounded to extended precision. While V is an integer below 2^64
// both operations are exact, so it is gathered in a 64-bit integer until the
// next step could leave that range; from then on it is an extended value
// seeded with the same exact number. The results are therefore identical to
// folding every digit in extended precision.
class RealAccumulator {
 public:
  template <unsigned Multiplier>
  void Fold(unsigned digits) noexcept {
    if (!wide_) {
      constexpr std::uint64_t Limit = (NoBound - (Multiplier - 1)) / Multiplier;
      if (whole_ <= Limit) {
        whole_ = whole_ * Multiplier + digits;
        return;
      }
      extended_ = static_cast<Extended>(whole_);
      wide_ = true;
    }
    extended_ = extended_ * static_cast<Extended>(Multiplier) + static_cast<Extended>(digits);
  }

  Extended Value() const noexcept { return wide_ ? extended_ : static_cast<Extended>(whole_); }

 private:
  std::uint64_t whole_ = 0;
  Extended extended_ = 0;
  bool wide_ = false;
};

// ScanRealDigits without its own mode guard: the caller holds one.
int ScanRealDigitsInMode(const char*& cursor, std::int32_t width, std::int32_t scaleAdjustment,
                         char decimalSeparator, char thousandSeparator, Extended& value) noexcept {
  if (width == 0 || cursor == nullptr) return 0;
  const char* p = cursor;
  std::uint64_t remaining = WidthBound(width);
  RealAccumulator accumulator;
  std::int64_t integerDigits = 0;
  std::int64_t groups = 0;
  std::int64_t fractionDigits = 0;
  std::uint32_t exponent = 0;  // 32-bit, wrapping without a test

  // Steps that end the field early jump straight to the scaling; a return of
  // false is a failed scan with p where it stopped.
  const bool read = [&]() noexcept {
    // Integer digits.
    while (IsDecimalDigit(*p)) {
      accumulator.Fold<10>(static_cast<unsigned>(*p - '0'));
      ++integerDigits;
      ++p;
      if (--remaining == 0) return true;
    }

    // Thousand groups: only after one to three integer digits, and each group
    // is the separator and exactly three digits.
    if (thousandSeparator != '\0' && integerDigits >= 1 && integerDigits <= 3 && remaining >= 4) {
      while (*p == thousandSeparator) {
        ++p;
        unsigned group = 0;
        for (int i = 0; i < 3; ++i, ++p) {
          if (!IsDecimalDigit(*p)) return false;
          group = group * 10 + static_cast<unsigned>(*p - '0');
        }
        accumulator.Fold<1000>(group);
        ++groups;
        remaining -= 4;
        if (remaining < 4) break;
      }
    }

    // Decimal separator and fraction digits. A zero separator would match the
    // terminating zero, so it is never taken.
    if (remaining == 0) return true;
    if (*p == decimalSeparator && decimalSeparator != '\0') {
      ++p;
      // A lone separator that fills the field holds no digit: no number.
      if (--remaining == 0) return integerDigits > 0;
      while (remaining != 0 && IsDecimalDigit(*p)) {
        accumulator.Fold<10>(static_cast<unsigned>(*p - '0'));
        ++fractionDigits;
        ++p;
        --remaining;
      }
    }

    // A number written with thousand groups takes no exponent.
    if (groups > 0) return true;
    if (integerDigits + fractionDigits == 0) return false;

    // Exponent: the letter and sign count as consumed even without digits.
    // A field that the fraction filled has no room for one.
    if (remaining != 0 && (*p == 'E' || *p == 'e')) {
      ++p;
      if (--remaining == 0) return true;
      bool negativeExponent = false;
      if (*p == '+' || *p == '-') {
        negativeExponent = *p == '-';
        ++p;
        if (--remaining == 0) return true;
      }
      std::uint32_t magnitude = 0;
      while (remaining != 0 && IsDecimalDigit(*p)) {
        magnitude = magnitude * 10 + static_cast<std::uint32_t>(*p - '0');
        ++p;
        --remaining;
      }
      exponent = negativeExponent ? 0u - magnitude : magnitude;
    }
    return true;
  }();

  cursor = p;
  if (!read) return 0;

  // Scaling: one multiplication or division by the power of ten. The power is
  // taken in 64 bits so that a wrapped exponent cannot wrap again here.
  const std::int64_t n = static_cast<std::int64_t>(static_cast<std::int32_t>(exponent)) - fractionDigits +
                         scaleAdjustment;
  value = ScaleByPowerOfTen(accumulator.Value(), n);
  return 1;
}

void StoreInteger(std::uint64_t value, char modifier, void* destination) noexcept {
  switch (modifier) {
    case 'H': {
      const auto narrow = static_cast<std::uint8_t>(value);
      std::memcpy(destination, &narrow, sizeof narrow);
      break;
    }
    case 'h': {
      const auto narrow = static_cast<std::uint16_t>(value);
      std::memcpy(destination, &narrow, sizeof narrow);
      break;
    }
    case 'L':
      std::memcpy(destination, &value, sizeof value);
      break;
    default: {  // no modifier and 'l'
      const auto narrow = static_cast<std::uint32_t>(value);
      std::memcpy(destination, &narrow, sizeof narrow);
      break;
    }
  }
}

void StoreReal(Extended value, char modifier, void* destination) {
  switch (modifier) {
    case 'H':
      StoreReal48(value, destination);
      break;
    case 'h':
      StoreSingle(value, destination);
      break;
    case 'l':
      StoreDouble(value, destination);
      break;
    case 'L':
      StoreExtended(value, destination);
      break;
    default:  // a real without a size stores nothing
      break;
  }
}

// Rounds to the nearest integer, ties to even (the guard's rounding mode),
// and stores it as a Currency; an amount outside the 64-bit range (infinity
// included) is refused with the overflow error rather than left unwritten
// while the caller counts it as stored.
void StoreCurrency(Extended value, void* destination) {
  const Extended rounded = std::rint(value);
  constexpr Extended Limit = 9223372036854775808.0L;  // 2^63
  if (!(rounded >= -Limit && rounded < Limit)) throw EOverflow();
  const auto amount = static_cast<Currency>(rounded);
  std::memcpy(destination, &amount, sizeof amount);
}

}  // namespace

int ScanHexDigits(const char*& cursor, std::uint64_t* value, std::int32_t width) {
  return ScanDigitRun<16, HexDigit>(cursor, value, width);
}

int ScanOctalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width) {
  return ScanDigitRun<8, OctalDigit>(cursor, value, width);
}

int ScanDecimalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width) {
  return ScanDigitRun<10, DecimalDigit>(cursor, value, width);
}

int ScanRealDigits(const char*& cursor, std::int32_t width, std::int32_t scaleAdjustment, char decimalSeparator,
                   char thousandSeparator, Extended& value) {
  if (width == 0 || cursor == nullptr) return 0;
  FpuModeGuard guard;
  return ScanRealDigitsInMode(cursor, width, scaleAdjustment, decimalSeparator, thousandSeparator, value);
}

int ScanNumber(const char*& cursor, std::int32_t width, ConversionCode code, void* destination,
               char decimalSeparator, char thousandSeparator) {
  if (cursor == nullptr) return 0;
  // The width left for the field; a width below zero sets no bound.
  std::int64_t remaining = width < 0 ? std::numeric_limits<std::int64_t>::max() : width;
  const auto fieldWidth = [&remaining]() noexcept {
    return remaining > std::numeric_limits<std::int32_t>::max() ? std::int32_t{-1}
                                                                : static_cast<std::int32_t>(remaining);
  };
  const bool store = code > 0 && destination != nullptr;

  // Consume sign: it stays consumed even when no number follows.
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') {
    negative = *cursor == '-';
    ++cursor;
    --remaining;
  }

  switch (KindOf(code)) {
    case KindInteger: {
      // Choose the digit scanner: a single radix flag reads that radix and no
      // prefix; any other combination recognises $ and 0x for hexadecimal
      // and, with RadixOctal, a leading 0 for octal.
      int (*scanner)(const char*&, std::uint64_t*, std::int32_t) = ScanDecimalDigits;
      switch (code & (RadixHex | RadixDecimal | RadixOctal)) {
        case RadixHex:
          scanner = ScanHexDigits;
          break;
        case RadixDecimal:
          break;
        case RadixOctal:
          scanner = ScanOctalDigits;
          break;
        default:
          if (*cursor == '$') {
            ++cursor;
            --remaining;
            scanner = ScanHexDigits;
          } else if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) {
            cursor += 2;
            remaining -= 2;
            scanner = ScanHexDigits;
          } else if (cursor[0] == '0' && (code & RadixOctal) != 0) {
            scanner = ScanOctalDigits;
          }
          break;
      }
      // A field whose sign and prefix used up its width has no room for a
      // digit: it fails rather than read past its end.
      if (remaining <= 0) return 0;
      std::uint64_t value = 0;
      if (!scanner(cursor, &value, fieldWidth())) return 0;
      if (negative) value = 0 - value;  // two's complement
      if (store) StoreInteger(value, ModifierOf(code), destination);
      return 1;
    }

    case KindReal: {
      if (remaining <= 0) return 0;
      FpuModeGuard guard;
      Extended value;
      const char* p = cursor;
      if (remaining >= 3 && ((p[0] == 'I' && p[1] == 'N' && p[2] == 'F') || (p[0] == 'N' && p[1] == 'A' && p[2] == 'N'))) {
        // The single-precision infinity and default quiet NaN.
        value = static_cast<Extended>(std::bit_cast<float>(p[0] == 'I' ? 0x7F800000u : 0x7FC00000u));
        cursor += 3;
      } else if (!ScanRealDigitsInMode(cursor, fieldWidth(), 0, decimalSeparator,
                                       (code & Thousands) != 0 ? thousandSeparator : '\0', value)) {
        return 0;
      }
      if (negative) value = -value;
      if (store) StoreReal(value, ModifierOf(code), destination);
      return 1;
    }

    case KindCurrency: {
      if (remaining <= 0) return 0;
      FpuModeGuard guard;
      Extended value;
      if (!ScanRealDigitsInMode(cursor, fieldWidth(), 4, decimalSeparator, thousandSeparator, value)) return 0;
      if (!store) return 1;
      if (negative) value = -value;
      StoreCurrency(value, destination);
      return 1;
    }

    default:
      return 0;
  }
}

}  // namespace brindle
