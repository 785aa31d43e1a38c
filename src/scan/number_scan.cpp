// Brindle - digit scanners and ScanNumber: signs, radix prefixes, integer and currency fields and their stores
#include "brindle/number_scan.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "brindle/exceptions.h"
#include "rtl/extended.h"
#include "scan/real_digits.h"
#include "scan/real_field.h"
#include "scan/store_rules.h"

namespace brindle {

namespace {

// A width below zero sets no bound; otherwise it counts down to 0.
constexpr std::uint64_t NoWidthBound = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t WidthBound(std::int32_t width) noexcept {
  return width < 0 ? NoWidthBound : static_cast<std::uint64_t>(width);
}

// The width left for a field as the digit scanners take it: below zero for
// no bound.
constexpr std::int32_t FieldWidth(std::uint64_t remaining) noexcept {
  return remaining > std::numeric_limits<std::int32_t>::max() ? std::int32_t{-1} : static_cast<std::int32_t>(remaining);
}

// Digit values by character code: 0-15 for the hexadecimal digits of either
// case, 255 for every other character, so that one lookup both tests and
// converts.
struct HexDigitTable {
  std::uint8_t values[256];
};

constexpr HexDigitTable MakeHexDigitTable() {
  HexDigitTable table{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9') table.values[c] = static_cast<std::uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'F') table.values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') table.values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    else table.values[c] = 255;
  }
  return table;
}

constexpr HexDigitTable HexDigits = MakeHexDigitTable();

// Each radix's digit value of c, or a value of Radix or more for a non-digit.
template <unsigned Radix>
constexpr unsigned DigitValue(char c) noexcept {
  if constexpr (Radix == 16) return HexDigits.values[static_cast<unsigned char>(c)];
  else return static_cast<unsigned char>(c - '0');
}

// Folds the decimal digits at p, at most `bound` of them (bound > 0), into
// accumulator modulo 2^64 and returns how many it took. Two digits a step:
// V*100 + (d0*10 + d1) is (V*10 + d0)*10 + d1 modulo 2^64 with half the
// steps in the dependency chain. The second character is read only once the
// first is a digit, so never past the terminating zero.
inline std::uint64_t FoldDecimalRun(const char* p, std::uint64_t bound, std::uint64_t& accumulator) noexcept {
  std::uint64_t v = accumulator;
  const char* q = p;
  for (std::uint64_t pairs = bound >> 1; pairs != 0; --pairs, q += 2) {
    const unsigned first = DecimalValue(q[0]);
    if (first > 9) {
      accumulator = v;
      return static_cast<std::uint64_t>(q - p);
    }
    const unsigned second = DecimalValue(q[1]);
    if (second > 9) {
      accumulator = v * 10 + first;
      return static_cast<std::uint64_t>(q - p) + 1;
    }
    v = v * 100 + (first * 10 + second);
  }
  if ((bound & 1) != 0) {
    const unsigned digit = DecimalValue(*q);
    if (digit <= 9) {
      v = v * 10 + digit;
      ++q;
    }
  }
  accumulator = v;
  return static_cast<std::uint64_t>(q - p);
}

template <unsigned Radix>
inline int ScanDigitRun(const char*& cursor, std::uint64_t* value, std::int32_t width) noexcept {
  if (width == 0 || cursor == nullptr) return 0;
  std::uint64_t remaining = WidthBound(width);
  const char* p = cursor;
  std::uint64_t accumulator = 0;
  if constexpr (Radix == 10) {
    p += FoldDecimalRun(p, remaining, accumulator);
  } else {
    for (unsigned digit; (digit = DigitValue<Radix>(*p)) < Radix;) {
      accumulator = accumulator * Radix + digit;  // wraps modulo 2^64
      ++p;
      if (--remaining == 0) break;
    }
  }
  if (p == cursor) return 0;
  cursor = p;
  if (value != nullptr) *value = accumulator;
  return 1;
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

// ScanNumber's currency fields after the sign, with remaining > 0
// characters of width left; destination is null when nothing is stored. Out
// of line, so that the integer path does not pay for their mode guard.
[[gnu::noinline]] int ScanCurrencyField(const char*& cursor, std::int64_t remaining, bool negative, void* destination,
                                        char decimalSeparator, char thousandSeparator) {
  LazyFpuModeGuard guard;
  guard.Engage();  // the rounding to a whole count is x87 arithmetic
  ExtendedBits bits;
  if (!ScanRealDigitsWith(cursor, static_cast<std::uint64_t>(remaining), 4, decimalSeparator, thousandSeparator, guard,
                          bits))
    return 0;
  if (destination == nullptr) return 1;
  Extended value = ExtendedOfBits(bits);
  if (negative) value = -value;
  StoreCurrency(value, destination);
  return 1;
}

// ScanNumber for every field but those it reads itself (decimal integers)
// or hands to ScanReal (reals), and for any field of width 0.
[[gnu::noinline]] int ScanAnyNumber(const char*& cursor, std::int32_t width, ConversionCode code, void* destination,
                                    char decimalSeparator, char thousandSeparator) {
  if (cursor == nullptr) return 0;
  // The width left for the field; a width below zero sets no bound.
  std::int64_t remaining = width < 0 ? std::numeric_limits<std::int64_t>::max() : width;
  const bool store = code > 0 && destination != nullptr;

  // Consume sign: it stays consumed even when no number follows. Worked
  // out without a branch, since the signs of a run of numbers are seldom a
  // pattern the branch predictor could learn.
  const char first = remaining > 0 ? *cursor : '\0';
  const bool signed_ = (first == '+') | (first == '-');
  const bool negative = first == '-';
  cursor += signed_;
  remaining -= signed_;

  switch (KindOf(code)) {
    case KindInteger: {
      // Choose the digit scanner: a single radix flag reads that radix and no
      // prefix; any other combination recognises $ and 0x for hexadecimal
      // and, with RadixOctal, a leading 0 for octal.
      unsigned radix = 10;
      switch (code & (RadixHex | RadixDecimal | RadixOctal)) {
        case RadixHex: radix = 16; break;
        case RadixDecimal: break;
        case RadixOctal: radix = 8; break;
        default:
          // A prefix is taken only where it lies wholly inside the field, so
          // nothing past the width (for DeFormat: past the input) is read.
          if (remaining >= 1 && *cursor == '$') {
            ++cursor;
            --remaining;
            radix = 16;
          } else if (remaining >= 2 && cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) {
            cursor += 2;
            remaining -= 2;
            radix = 16;
          } else if (remaining >= 1 && cursor[0] == '0' && (code & RadixOctal) != 0) {
            radix = 8;
          }
          break;
      }
      // A field whose sign and prefix used up its width has no room for a
      // digit: it fails rather than read past its end.
      if (remaining <= 0) return 0;
      std::uint64_t value = 0;
      const int read = radix == 10   ? ScanDigitRun<10>(cursor, &value, FieldWidth(remaining))
                       : radix == 16 ? ScanDigitRun<16>(cursor, &value, FieldWidth(remaining))
                                     : ScanDigitRun<8>(cursor, &value, FieldWidth(remaining));
      if (!read) return 0;
      if (negative) value = 0 - value;  // two's complement
      if (store) StoreInteger(value, ModifierOf(code), destination);
      return 1;
    }

    case KindReal:
      // Only a field with no width comes here: ScanNumber hands every other
      // real to ScanReal.
      return 0;

    case KindCurrency:
      if (remaining <= 0) return 0;
      return ScanCurrencyField(cursor, remaining, negative, store ? destination : nullptr, decimalSeparator,
                               thousandSeparator);

    default: return 0;
  }
}

}  // namespace

int ScanHexDigits(const char*& cursor, std::uint64_t* value, std::int32_t width) {
  return ScanDigitRun<16>(cursor, value, width);
}

int ScanOctalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width) {
  return ScanDigitRun<8>(cursor, value, width);
}

int ScanDecimalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width) {
  return ScanDigitRun<10>(cursor, value, width);
}

int ScanRealDigits(const char*& cursor, std::int32_t width, std::int32_t scaleAdjustment, char decimalSeparator,
                   char thousandSeparator, Extended& value) {
  LazyFpuModeGuard guard;
  ExtendedBits bits;
  if (!ScanRealDigitsWith(cursor, WidthBound(width), scaleAdjustment, decimalSeparator, thousandSeparator, guard, bits))
    return 0;
  value = ExtendedOfBits(bits);
  return 1;
}

int ScanNumber(const char*& cursor, std::int32_t width, ConversionCode code, void* destination, char decimalSeparator,
               char thousandSeparator) {
  // Decimal integers (%d, %u), the most common field of all, are read here
  // with the fewest steps and reals by ScanReal; every other field, and a
  // width of 0, by ScanAnyNumber.
  if (width == 0 || cursor == nullptr)
    return ScanAnyNumber(cursor, width, code, destination, decimalSeparator, thousandSeparator);
  if ((code & (0xFF | RadixHex | RadixDecimal | RadixOctal)) != (KindInteger | RadixDecimal)) {
    if (KindOf(code) == KindReal)
      return ScanReal(cursor, WidthBound(width), code, destination, decimalSeparator, thousandSeparator);
    return ScanAnyNumber(cursor, width, code, destination, decimalSeparator, thousandSeparator);
  }
  const char* p = cursor;
  std::uint64_t remaining = WidthBound(width);
  // Consume sign, as ScanAnyNumber does.
  const bool signed_ = (*p == '+') | (*p == '-');
  const bool negative = *p == '-';
  p += signed_;
  remaining -= signed_;
  std::uint64_t value = 0;
  const std::uint64_t taken = remaining == 0 ? 0 : FoldDecimalRun(p, remaining, value);
  cursor = p + taken;
  if (taken == 0) return 0;
  if (negative) value = 0 - value;  // two's complement
  if (code > 0 && destination != nullptr) StoreInteger(value, ModifierOf(code), destination);
  return 1;
}

}  // namespace brindle
