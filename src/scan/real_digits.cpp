// Brindle - reading a real's digits: the plain-field fast path, the digit accumulator and the general reader
#include "scan/real_digits.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "rtl/extended.h"
#include "scan/decimal_scaling.h"

namespace brindle {

namespace {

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
  int digits = static_cast<int>((std::bit_width(v) * 1233) >> 12);
  if (v >= DecimalPowers[digits]) ++digits;
  return digits >= 19 ? 0 : static_cast<std::uint64_t>(19 - digits);
}

// The real accumulator V, folded as V = V × multiplier + digits with each
// operation rounded to extended precision. While V is an integer below 2^64
// both operations are exact, so it is gathered in a 64-bit integer until the
// next step could leave that range; from then on it is an extended value
// seeded with the same exact number, and the mode guard is engaged for that
// arithmetic. The results are therefore identical to folding every digit in
// extended precision.
//
// Folding every digit lets a long run drive V to infinity (past about 4933
// significant digits) and the power of ten past -5119, whatever the number
// written: "1." and 4933 zeros would read as infinity, "0.1" and 6000 ones
// as zero. The integer gathered before V went wide holds the leading 19 or
// 20 digits, a few more than a 64-bit significand resolves; the rest are
// counted, so that such a value is read again as the number cut after those
// digits, the others moving only the power of ten. That happens only where
// the full fold gives infinity or zero, so every finite non-zero result
// stays what folding every digit gives, bit for bit.
class RealAccumulator {
 public:
  explicit RealAccumulator(LazyFpuModeGuard& guard) noexcept : guard_(guard) {}

  template <unsigned Multiplier>
  void Fold(unsigned digits) noexcept {
    constexpr std::int64_t DigitsPerFold = Multiplier == 1000 ? 3 : 1;
    if (!wide_) {
      constexpr std::uint64_t Limit = (std::numeric_limits<std::uint64_t>::max() - (Multiplier - 1)) / Multiplier;
      if (whole_ <= Limit) {
        whole_ = whole_ * Multiplier + digits;
        return;
      }
      guard_.Engage();
      extended_ = static_cast<Extended>(whole_);
      wide_ = true;
    }
    dropped_ += DigitsPerFold;
    // Infinity times ten plus a digit stays infinity: no need to fold on.
    if (!infinite_) {
      extended_ = extended_ * static_cast<Extended>(Multiplier) + static_cast<Extended>(digits);
      infinite_ = extended_ > std::numeric_limits<Extended>::max();
    }
  }

  // Folds the run of decimal digits at p, at most `remaining` of them, moves
  // both on and returns how many it took. The first steps run in a register
  // without the overflow test: while V has k digits, the next 19 - k steps
  // start below 10^18, where the test always passes. Once V is infinite the
  // rest of the run is only counted.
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
    while (left != 0 && IsDecimalDigit(*q) && !infinite_) {
      Fold<10>(static_cast<unsigned>(*q - '0'));
      ++q;
      --left;
    }
    if (infinite_) {
      const char* const from = q;
      while (left != 0 && IsDecimalDigit(*q)) {
        ++q;
        --left;
      }
      dropped_ += q - from;
    }
    const auto taken = static_cast<std::uint64_t>(q - p);
    p = q;
    remaining = left;
    return taken;
  }

  // V × 10^n: exactly in integer arithmetic while V is still whole and the
  // result normal (no x87 flag is raised, so none needs clearing), otherwise
  // by the x87 scaling under the engaged guard; the two agree bit for bit.
  // A wide V whose scaled value is infinite or zero is read again from the
  // digits gathered whole, the dropped ones moving the power of ten.
  ExtendedBits Scaled(std::int64_t n) noexcept {
    ExtendedBits result;
    if (!wide_ && ScaleIntegerByPowerOfTen(whole_, n, result)) return result;
    guard_.Engage();
    if (!wide_) return BitsOfExtended(ScaleByPowerOfTen(static_cast<Extended>(whole_), n));
    const Extended folded = ScaleByPowerOfTen(extended_, n);
    if (folded != 0 && folded <= std::numeric_limits<Extended>::max()) return BitsOfExtended(folded);
    const std::int64_t kept = n + dropped_;
    if (ScaleIntegerByPowerOfTen(whole_, kept, result)) return result;
    return BitsOfExtended(ScaleByPowerOfTen(static_cast<Extended>(whole_), kept));
  }

 private:
  LazyFpuModeGuard& guard_;
  std::uint64_t whole_ = 0;  // once wide, the digits gathered exactly
  Extended extended_ = 0;
  std::int64_t dropped_ = 0;  // the digits folded since V went wide
  bool wide_ = false;
  bool infinite_ = false;
};

}  // namespace

int ScanRealDigitsWith(const char*& cursor, std::uint64_t bound, std::int32_t scaleAdjustment, char decimalSeparator,
                       char thousandSeparator, LazyFpuModeGuard& guard, ExtendedBits& value) noexcept {
  if (bound == 0 || cursor == nullptr) return 0;
  std::uint64_t remaining = bound;
  if (thousandSeparator == '\0') {
    PlainReal field;
    if (ParsePlainReal(cursor, std::min(remaining, PlainFieldLimit), decimalSeparator, field)) {
      cursor += field.Length;
      if (!field.Read) return 0;
      const std::int64_t n = field.Power + scaleAdjustment;
      if (!ScaleExactly(field.Whole, n, value)) {
        guard.Engage();
        value = BitsOfExtended(ScaleByPowerOfTen(static_cast<Extended>(field.Whole), n));
      }
      return 1;
    }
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

}  // namespace brindle
