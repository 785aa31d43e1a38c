// Brindle - digit scanners, the real-number reader and ScanNumber with its store rule
#include "brindle/number_scan.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "brindle/exceptions.h"
#include "rtl/extended.h"
#include "scan/store_rules.h"

namespace brindle {

namespace {

constexpr std::uint64_t NoBound = std::numeric_limits<std::uint64_t>::max();

// A width below zero sets no bound; otherwise it counts down to 0.
constexpr std::uint64_t WidthBound(std::int32_t width) noexcept {
  return width < 0 ? NoBound : static_cast<std::uint64_t>(width);
}

constexpr bool IsDecimalDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

// Digit values by character code: 0-15 for the hexadecimal digits of either
// case, 255 for every other character, so that one lookup both tests and
// converts.
struct HexDigitTable {
  std::uint8_t values[256];
};

constexpr HexDigitTable MakeHexDigitTable() {
  HexDigitTable table{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9')
      table.values[c] = static_cast<std::uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      table.values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      table.values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    else
      table.values[c] = 255;
  }
  return table;
}

constexpr HexDigitTable HexDigits = MakeHexDigitTable();

// Each radix's digit value of c, or a value of Radix or more for a non-digit.
template <unsigned Radix>
constexpr unsigned DigitValue(char c) noexcept {
  if constexpr (Radix == 16)
    return HexDigits.values[static_cast<unsigned char>(c)];
  else
    return static_cast<unsigned char>(c - '0');
}

template <unsigned Radix>
inline int ScanDigitRun(const char*& cursor, std::uint64_t* value, std::int32_t width) noexcept {
  if (width == 0 || cursor == nullptr) return 0;
  std::uint64_t remaining = WidthBound(width);
  const char* p = cursor;
  std::uint64_t accumulator = 0;
  for (unsigned digit; (digit = DigitValue<Radix>(*p)) < Radix;) {
    accumulator = accumulator * Radix + digit;  // wraps modulo 2^64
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
// seeded with the same exact number, and the mode guard is engaged for that
// arithmetic. The results are therefore identical to folding every digit in
// extended precision.
// Powers of ten that fit in 64 bits, 10^0 to 10^19.
constexpr std::uint64_t DecimalPowers[20] = {1u,
                                             10u,
                                             100u,
                                             1000u,
                                             10000u,
                                             100000u,
                                             1000000u,
                                             10000000u,
                                             100000000u,
                                             1000000000u,
                                             10000000000u,
                                             100000000000u,
                                             1000000000000u,
                                             10000000000000u,
                                             100000000000000u,
                                             1000000000000000u,
                                             10000000000000000u,
                                             100000000000000000u,
                                             1000000000000000000u,
                                             10000000000000000000u};

// How many steps V*10+d can surely take from v without passing 2^64: 19
// less the number of v's decimal digits (none counted for 0).
constexpr std::uint64_t SafeDecimalSteps(std::uint64_t v) noexcept {
  // bit_width × log10(2), less by at most one than the digit count.
  int digits = (std::bit_width(v) * 1233) >> 12;
  if (v >= DecimalPowers[digits]) ++digits;
  return digits >= 19 ? 0 : static_cast<std::uint64_t>(19 - digits);
}

class RealAccumulator {
 public:
  explicit RealAccumulator(LazyFpuModeGuard& guard) noexcept : guard_(guard) {}

  template <unsigned Multiplier>
  void Fold(unsigned digits) noexcept {
    if (!wide_) {
      constexpr std::uint64_t Limit = (NoBound - (Multiplier - 1)) / Multiplier;
      if (whole_ <= Limit) {
        whole_ = whole_ * Multiplier + digits;
        return;
      }
      guard_.Engage();
      extended_ = static_cast<Extended>(whole_);
      wide_ = true;
    }
    extended_ = extended_ * static_cast<Extended>(Multiplier) + static_cast<Extended>(digits);
  }

  // Folds the run of decimal digits at p, at most `remaining` of them, moves
  // both on and returns how many it took. The first steps run in a register
  // without the overflow test: while V has k digits, the next 19 - k steps
  // start below 10^18, where the test always passes.
  std::uint64_t FoldDigits(const char*& p, std::uint64_t& remaining) noexcept {
    const char* q = p;
    std::uint64_t left = remaining;
    if (!wide_) {
      std::uint64_t w = whole_;
      std::uint64_t safe = SafeDecimalSteps(w);
      if (safe > left) safe = left;
      std::uint64_t steps = 0;
      for (unsigned digit; steps < safe && (digit = static_cast<unsigned char>(q[steps] - '0')) < 10; ++steps)
        w = w * 10 + digit;
      whole_ = w;
      q += steps;
      left -= steps;
    }
    while (left != 0 && IsDecimalDigit(*q)) {
      Fold<10>(static_cast<unsigned>(*q - '0'));
      ++q;
      --left;
    }
    const auto taken = static_cast<std::uint64_t>(q - p);
    p = q;
    remaining = left;
    return taken;
  }

  // V × 10^n: exactly in integer arithmetic while V is still whole and the
  // result normal (no x87 flag is raised, so none needs clearing), otherwise
  // by the x87 scaling under the engaged guard; the two agree bit for bit.
  ExtendedBits Scaled(std::int64_t n) noexcept {
    ExtendedBits result;
    if (!wide_ && ScaleIntegerByPowerOfTen(whole_, n, result)) return result;
    guard_.Engage();
    return BitsOfExtended(ScaleByPowerOfTen(wide_ ? extended_ : static_cast<Extended>(whole_), n));
  }

 private:
  LazyFpuModeGuard& guard_;
  std::uint64_t whole_ = 0;
  Extended extended_ = 0;
  bool wide_ = false;
};

// The fields the plain reader below takes: at most this many characters.
constexpr std::uint64_t PlainFieldLimit = 64;

// The general reader's fast path for the plain form, digits, an optional
// decimal separator and digits, and an optional exponent, with no thousand
// groups, a width longer than PlainFieldLimit and a field of fewer than that
// many characters with no more than 19 significant digits. In such a field
// the width never binds and V stays whole, so no count needs keeping and V
// lives in a register; the result is the general reader's own. Returns false
// with nothing changed for any other field, which the general reader then
// reads from the start; otherwise true with result set as that reader's.
bool ScanPlainReal(const char*& cursor, std::int32_t scaleAdjustment, char decimalSeparator,
                   LazyFpuModeGuard& guard, ExtendedBits& value, int& result) noexcept {
  constexpr std::uint64_t Limit = (NoBound - 9) / 10;
  // The width exceeds PlainFieldLimit, so every character before that offset
  // lies inside the field; nothing at or past it is read. A field that reaches
  // it is left to the general reader.
  std::uint64_t i = 0;
  const auto at = [cursor](std::uint64_t offset) noexcept {
    return offset < PlainFieldLimit ? cursor[offset] : '\0';
  };
  std::uint64_t whole = 0;

  // Integer digits.
  for (unsigned digit; (digit = static_cast<unsigned char>(at(i) - '0')) < 10; ++i) {
    if (whole > Limit) return false;
    whole = whole * 10 + digit;
  }
  const std::int64_t integerDigits = static_cast<std::int64_t>(i);

  // Decimal separator and fraction digits.
  std::int64_t fractionDigits = 0;
  if (at(i) == decimalSeparator && decimalSeparator != '\0') {
    ++i;
    const std::uint64_t fraction = i;
    for (unsigned digit; (digit = static_cast<unsigned char>(at(i) - '0')) < 10; ++i) {
      if (whole > Limit) return false;
      whole = whole * 10 + digit;
    }
    fractionDigits = static_cast<std::int64_t>(i - fraction);
  }

  // Exponent, only after a digit.
  const bool read = integerDigits + fractionDigits != 0;
  std::uint32_t exponent = 0;
  if (read && (at(i) == 'E' || at(i) == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (at(i) == '+' || at(i) == '-') {
      negativeExponent = at(i) == '-';
      ++i;
    }
    std::uint32_t magnitude = 0;
    for (unsigned digit; (digit = static_cast<unsigned char>(at(i) - '0')) < 10; ++i)
      magnitude = magnitude * 10 + digit;
    exponent = negativeExponent ? 0u - magnitude : magnitude;
  }
  if (i >= PlainFieldLimit) return false;

  cursor += i;
  result = read ? 1 : 0;
  if (!read) return true;
  const std::int64_t n = static_cast<std::int64_t>(static_cast<std::int32_t>(exponent)) - fractionDigits +
                         scaleAdjustment;
  if (!ScaleIntegerByPowerOfTen(whole, n, value)) {
    guard.Engage();
    value = BitsOfExtended(ScaleByPowerOfTen(static_cast<Extended>(whole), n));
  }
  return true;
}

// ScanRealDigits with the caller's lazy mode guard, engaged here whenever
// x87 arithmetic is needed.
int ScanRealDigitsWith(const char*& cursor, std::int32_t width, std::int32_t scaleAdjustment,
                       char decimalSeparator, char thousandSeparator, LazyFpuModeGuard& guard,
                       ExtendedBits& value) noexcept {
  if (width == 0 || cursor == nullptr) return 0;
  std::uint64_t remaining = WidthBound(width);
  if (thousandSeparator == '\0' && remaining > PlainFieldLimit) {
    int result;
    if (ScanPlainReal(cursor, scaleAdjustment, decimalSeparator, guard, value, result)) return result;
  }
  const char* p = cursor;
  RealAccumulator accumulator(guard);
  std::int64_t integerDigits = 0;
  std::int64_t groups = 0;
  std::int64_t fractionDigits = 0;
  std::uint32_t exponent = 0;  // 32-bit, wrapping without a test

  // Steps that end the field early jump straight to the scaling; a return of
  // false is a failed scan with p where it stopped.
  const bool read = [&]() noexcept {
    // Integer digits.
    integerDigits = static_cast<std::int64_t>(accumulator.FoldDigits(p, remaining));
    if (remaining == 0) return true;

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
      fractionDigits = static_cast<std::int64_t>(accumulator.FoldDigits(p, remaining));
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
  value = accumulator.Scaled(n);
  return 1;
}

// Single and Double are narrowed without the x87 unit when the result is
// normal or zero; the rest goes through the stores under the engaged guard.
void StoreReal(ExtendedBits value, char modifier, void* destination, LazyFpuModeGuard& guard) {
  switch (modifier) {
    case 'H':
      guard.Engage();
      StoreReal48(ExtendedOfBits(value), destination);
      break;
    case 'h':
      if (TryStoreSingle(value, destination)) break;
      guard.Engage();
      StoreSingle(ExtendedOfBits(value), destination);
      break;
    case 'l':
      if (TryStoreDouble(value, destination)) break;
      guard.Engage();
      StoreDouble(ExtendedOfBits(value), destination);
      break;
    case 'L':
      StoreExtendedBits(value, destination);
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

// The width left for a field as the digit scanners take it: below zero for
// no bound.
constexpr std::int32_t FieldWidth(std::int64_t remaining) noexcept {
  return remaining > std::numeric_limits<std::int32_t>::max() ? std::int32_t{-1}
                                                              : static_cast<std::int32_t>(remaining);
}

// ScanNumber's real and currency fields after the sign, with remaining > 0
// characters of width left; destination is null when nothing is stored. Out
// of line, so that the integer path does not pay for their mode guard.
[[gnu::noinline]] int ScanRealField(const char*& cursor, std::int64_t remaining, bool negative, ConversionCode code,
                                    void* destination, char decimalSeparator, char thousandSeparator) {
  LazyFpuModeGuard guard;
  ExtendedBits value;
  const char* p = cursor;
  if (remaining >= 3 && ((p[0] == 'I' && p[1] == 'N' && p[2] == 'F') || (p[0] == 'N' && p[1] == 'A' && p[2] == 'N'))) {
    // The single-precision infinity and default quiet NaN.
    guard.Engage();
    value = BitsOfExtended(static_cast<Extended>(std::bit_cast<float>(p[0] == 'I' ? 0x7F800000u : 0x7FC00000u)));
    cursor += 3;
  } else if (!ScanRealDigitsWith(cursor, FieldWidth(remaining), 0, decimalSeparator, thousandSeparator, guard,
                                 value)) {
    return 0;
  }
  if (negative) value.SignAndExponent ^= 0x8000;  // what fchs does, with no x87 instruction
  if (destination != nullptr) StoreReal(value, ModifierOf(code), destination, guard);
  return 1;
}

[[gnu::noinline]] int ScanCurrencyField(const char*& cursor, std::int64_t remaining, bool negative, void* destination,
                                        char decimalSeparator, char thousandSeparator) {
  LazyFpuModeGuard guard;
  guard.Engage();  // the rounding to a whole count is x87 arithmetic
  ExtendedBits bits;
  if (!ScanRealDigitsWith(cursor, FieldWidth(remaining), 4, decimalSeparator, thousandSeparator, guard, bits))
    return 0;
  if (destination == nullptr) return 1;
  Extended value = ExtendedOfBits(bits);
  if (negative) value = -value;
  StoreCurrency(value, destination);
  return 1;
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
  if (width == 0 || cursor == nullptr) return 0;
  LazyFpuModeGuard guard;
  ExtendedBits bits;
  if (!ScanRealDigitsWith(cursor, width, scaleAdjustment, decimalSeparator, thousandSeparator, guard, bits)) return 0;
  value = ExtendedOfBits(bits);
  return 1;
}

int ScanNumber(const char*& cursor, std::int32_t width, ConversionCode code, void* destination,
               char decimalSeparator, char thousandSeparator) {
  if (cursor == nullptr) return 0;
  // The width left for the field; a width below zero sets no bound.
  std::int64_t remaining = width < 0 ? std::numeric_limits<std::int64_t>::max() : width;
  const bool store = code > 0 && destination != nullptr;

  // Consume sign: it stays consumed even when no number follows.
  bool negative = false;
  if (remaining > 0 && (*cursor == '+' || *cursor == '-')) {
    negative = *cursor == '-';
    ++cursor;
    --remaining;
  }

  switch (KindOf(code)) {
    case KindInteger: {
      // Choose the digit scanner: a single radix flag reads that radix and no
      // prefix; any other combination recognises $ and 0x for hexadecimal
      // and, with RadixOctal, a leading 0 for octal.
      unsigned radix = 10;
      switch (code & (RadixHex | RadixDecimal | RadixOctal)) {
        case RadixHex:
          radix = 16;
          break;
        case RadixDecimal:
          break;
        case RadixOctal:
          radix = 8;
          break;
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
      const int read = radix == 10  ? ScanDigitRun<10>(cursor, &value, FieldWidth(remaining))
                       : radix == 16 ? ScanDigitRun<16>(cursor, &value, FieldWidth(remaining))
                                     : ScanDigitRun<8>(cursor, &value, FieldWidth(remaining));
      if (!read) return 0;
      if (negative) value = 0 - value;  // two's complement
      if (store) StoreInteger(value, ModifierOf(code), destination);
      return 1;
    }

    case KindReal:
      if (remaining <= 0) return 0;
      return ScanRealField(cursor, remaining, negative, code, store ? destination : nullptr, decimalSeparator,
                           (code & Thousands) != 0 ? thousandSeparator : '\0');

    case KindCurrency:
      if (remaining <= 0) return 0;
      return ScanCurrencyField(cursor, remaining, negative, store ? destination : nullptr, decimalSeparator,
                               thousandSeparator);

    default:
      return 0;
  }
}

}  // namespace brindle
