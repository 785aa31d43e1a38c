// Brindle - decimal to binary: a real field read, scaled to an extended value and stored, with the exact paths it takes
#include "scan/decimal_to_binary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "rtl/extended.h"

namespace brindle {

namespace {

// The powers 10^0 to 10^5119 as a 64-bit significand (leading bit set) and
// the binary exponent of that leading bit. Made at compile time by repeated
// multiplication by ten with a 128-bit significand that is cut (never
// rounded) after each step: the powers up to 10^55 stay exact, and after 5119
// steps the cut loses less than 2^-114 of the value, far below the half unit
// of the 64th bit that decides the rounding (the tests check every power the
// format can hold against correctly rounded decimal conversion).
struct PowerTable {
  std::uint64_t Significand[MaxDecimalScale + 1];
  std::int16_t Exponent[MaxDecimalScale + 1];
};

__extension__ typedef unsigned __int128 Wide;

constexpr PowerTable MakePowerTable() {
  PowerTable table{};
  std::uint64_t high = std::uint64_t{1} << 63;  // 1 as a 128-bit significand
  std::uint64_t low = 0;
  int exponent = 0;
  for (int n = 0; n <= MaxDecimalScale; ++n) {
    // Round the 128-bit significand to 64 bits, half up: no power has an
    // exact tie, since 5^n is odd and never exactly 65 bits long.
    std::uint64_t rounded = high + (low >> 63);
    int roundedExponent = exponent;
    if (rounded == 0) {  // all 64 bits carried out
      rounded = std::uint64_t{1} << 63;
      ++roundedExponent;
    }
    table.Significand[n] = rounded;
    table.Exponent[n] = static_cast<std::int16_t>(roundedExponent);

    // Multiply by ten and renormalise, cutting the bits shifted out.
    Wide lowProduct = static_cast<Wide>(low) * 10;
    Wide highProduct = static_cast<Wide>(high) * 10 + (lowProduct >> 64);
    int shift = 0;
    while ((highProduct >> (64 + shift)) != 0) ++shift;
    low = static_cast<std::uint64_t>((highProduct << (64 - shift)) |
                                     (static_cast<std::uint64_t>(lowProduct) >> shift));
    high = static_cast<std::uint64_t>(highProduct >> shift);
    exponent += shift;
  }
  return table;
}

constexpr PowerTable Powers = MakePowerTable();

constexpr int LargestFinitePower = 4932;  // 10^4933 exceeds the largest extended value

// For each power that the integer path divides by, the reciprocal of its
// significand d that turns a division of a two-word number by d into two
// multiplications: v = floor((2^128 - 1) / d) - 2^64 (Moller and Granlund,
// "Improved division by invariant integers", 2011).
struct ReciprocalTable {
  std::uint64_t Of[LargestFinitePower + 1];
};

constexpr ReciprocalTable MakeReciprocalTable() {
  ReciprocalTable table{};
  for (int n = 0; n <= LargestFinitePower; ++n)
    table.Of[n] = static_cast<std::uint64_t>(~Wide{0} / Powers.Significand[n]);  // less 2^64: the cut drops it
  return table;
}

constexpr ReciprocalTable Reciprocals = MakeReciprocalTable();

constexpr int ExtendedBias = 16383;

// Builds the extended value significand × 2^(exponent - 63); exponent must
// lie in the normal range.
Extended FromParts(std::uint64_t significand, int exponent) noexcept {
  return ExtendedOfBits({significand, static_cast<std::uint16_t>(exponent + ExtendedBias)});
}

}  // namespace

Extended PowerOfTen(std::int32_t n) noexcept {
  if (n < 0) return 1.0L;
  if (n > LargestFinitePower) return std::numeric_limits<Extended>::infinity();
  return FromParts(Powers.Significand[n], Powers.Exponent[n]);
}

Extended ScaleByPowerOfTen(Extended value, std::int64_t n) noexcept {
  if (n == 0) return value;
  if (n > MaxDecimalScale) return std::numeric_limits<Extended>::infinity();
  if (n < MinDecimalScale) return 0.0L;
  const int magnitude = static_cast<int>(n < 0 ? -n : n);
  if (magnitude <= LargestFinitePower) {
    const Extended power = FromParts(Powers.Significand[magnitude], Powers.Exponent[magnitude]);
    return n > 0 ? value * power : value / power;
  }
  // The power itself has no extended form: apply its significand (in [1, 2))
  // and then its power of two, which is exact unless the result leaves the
  // normal range, so a finite result is the one a wider exponent would give.
  const Extended significand = FromParts(Powers.Significand[magnitude], 0);
  const int exponent = Powers.Exponent[magnitude];
  return n > 0 ? std::ldexp(value * significand, exponent) : std::ldexp(value / significand, -exponent);
}

namespace {

// DivideByPowerOfTen, inlined into the integer scaling.
[[gnu::always_inline]] inline std::uint64_t DivideExactly(std::uint64_t high, std::uint64_t low, int n,
                                                          std::uint64_t& remainder) noexcept {
  const std::uint64_t d = Powers.Significand[n];
  const std::uint64_t v = Reciprocals.Of[n];
  // The estimate (v × high + high × 2^64 + low) / 2^64 + 1 is the quotient or
  // one above it; the remainder it leaves says which, and at most one more
  // correction (seldom taken) makes the remainder less than d.
  const Wide estimate = static_cast<Wide>(v) * high + ((static_cast<Wide>(high) << 64) | low);
  std::uint64_t q = static_cast<std::uint64_t>(estimate >> 64) + 1;
  std::uint64_t r = low - q * d;
  // Which way this goes depends on the digits: worked out without a branch.
  const std::uint64_t over = r > static_cast<std::uint64_t>(estimate);
  q -= over;
  r += d & (0 - over);
  if (r >= d) [[unlikely]] {
    ++q;
    r -= d;
  }
  remainder = r;
  return q;
}

// ScaleIntegerByPowerOfTen, inlined into the readers.
[[gnu::always_inline]] inline bool ScaleExactly(std::uint64_t v, std::int64_t n, ExtendedBits& result) noexcept {
  if (n < -LargestFinitePower || n > LargestFinitePower) return false;
  if (v == 0) {  // 0 × 10^n and 0 ÷ 10^n are +0
    result = {0, 0};
    return true;
  }
  // v as a significand a with its leading bit set, times 2^(exponent - 63).
  const int shift = std::countl_zero(v);
  const std::uint64_t a = v << shift;
  int exponent = 63 - shift;
  const int magnitude = static_cast<int>(n < 0 ? -n : n);
  const std::uint64_t p = Powers.Significand[magnitude];
  const int powerExponent = Powers.Exponent[magnitude];

  // The 64 leading bits q of the exact result, and whether the rest is above
  // half a unit of q's last bit (or exactly half with q odd): round to nearest,
  // ties to even, as the x87 unit does in its 64-bit precision.
  std::uint64_t q;
  std::uint64_t roundUp;
  if (n >= 0) {
    // a × p lies in [2^126, 2^128).
    const Wide product = static_cast<Wide>(a) * p;
    std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t low = static_cast<std::uint64_t>(product);
    // Normalised by a shift of one or none, chosen without a branch.
    const unsigned top = static_cast<unsigned>(high >> 63);
    const unsigned shift = 1 - top;
    exponent += powerExponent + static_cast<int>(top);
    high = (high << shift) | ((low >> 63) & shift);
    low <<= shift;
    q = high;
    roundUp = (low >> 63) & (static_cast<std::uint64_t>((low << 1) != 0) | (q & 1));
  } else {
    // (a × 2^63) ÷ p or (a × 2^64) ÷ p, whichever quotient has exactly 64 bits;
    // its high word stays below p, so the quotient fits one word. Which one
    // depends on the digits, so it is chosen without a branch.
    const std::uint64_t above = a >= p;
    const std::uint64_t high = a >> above;
    const std::uint64_t low = (a << 63) & (0 - above);
    exponent -= powerExponent + 1 - static_cast<int>(above);
    std::uint64_t remainder;
    q = DivideExactly(high, low, magnitude, remainder);
    // The fraction remainder/p against one half, without forming 2 × remainder.
    const std::uint64_t rest = p - remainder;
    roundUp = (remainder > rest) | ((remainder == rest) & (q & 1));
  }
  // Whether to round up is as good as random: added, not branched on.
  q += roundUp;
  if (q == 0) [[unlikely]] {  // all 64 bits carried out
    q = std::uint64_t{1} << 63;
    ++exponent;
  }
  if (exponent + ExtendedBias < 1 || exponent + ExtendedBias > 0x7FFE) return false;
  result = {q, static_cast<std::uint16_t>(exponent + ExtendedBias)};
  return true;
}

}  // namespace

std::uint64_t DivideByPowerOfTen(std::uint64_t high, std::uint64_t low, int n, std::uint64_t& remainder) noexcept {
  return DivideExactly(high, low, n, remainder);
}

bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, ExtendedBits& result) noexcept {
  return ScaleExactly(v, n, result);
}

bool ScaleIntegerByPowerOfTen(std::uint64_t v, std::int64_t n, Extended& result) noexcept {
  ExtendedBits bits;
  if (!ScaleIntegerByPowerOfTen(v, n, bits)) return false;
  result = ExtendedOfBits(bits);
  return true;
}

namespace {

// Rounds the significand of a normal extended value to Bits bits, to nearest
// with ties to even, and returns the IEEE encoding with ExponentBits exponent
// bits, or false where the result is not a normal number of that format (a
// value that would round as a subnormal is refused before rounding, since it
// rounds at a coarser place).
template <typename Bits, int SignificandBits, int ExponentBits>
[[gnu::always_inline]] inline bool NarrowExactly(ExtendedBits value, Bits& encoded) noexcept {
  const std::uint64_t significand = value.Significand;
  const std::uint16_t signAndExponent = value.SignAndExponent;
  const Bits sign = static_cast<Bits>(signAndExponent >> 15) << (sizeof(Bits) * 8 - 1);
  const int biased = signAndExponent & 0x7FFF;
  if (biased == 0 && significand == 0) {  // ±0
    encoded = sign;
    return true;
  }
  if (biased == 0 || biased == 0x7FFF || (significand >> 63) == 0) return false;
  constexpr int Bias = (1 << (ExponentBits - 1)) - 1;
  int exponent = biased - ExtendedBias;
  if (exponent < 1 - Bias) return false;
  constexpr int Dropped = 64 - SignificandBits;
  std::uint64_t kept = significand >> Dropped;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << Dropped) - 1);
  constexpr std::uint64_t Half = std::uint64_t{1} << (Dropped - 1);
  kept += (rest > Half) | ((rest == Half) & (kept & 1));  // as good as random: added, not branched on
  if ((kept >> SignificandBits) != 0) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent > Bias) return false;
  constexpr std::uint64_t FractionMask = (std::uint64_t{1} << (SignificandBits - 1)) - 1;
  encoded = static_cast<Bits>(sign | (static_cast<Bits>(exponent + Bias) << (SignificandBits - 1)) |
                              static_cast<Bits>(kept & FractionMask));
  return true;
}

}  // namespace

bool TryStoreDouble(Extended value, void* destination) noexcept {
  return TryStoreDouble(BitsOfExtended(value), destination);
}

bool TryStoreSingle(Extended value, void* destination) noexcept {
  return TryStoreSingle(BitsOfExtended(value), destination);
}

void StoreExtendedBits(ExtendedBits value, void* destination) noexcept {
  auto* bytes = static_cast<unsigned char*>(destination);
  std::memcpy(bytes, &value.Significand, 8);
  std::memcpy(bytes + 8, &value.SignAndExponent, 2);
}

bool TryStoreDouble(ExtendedBits value, void* destination) noexcept {
  std::uint64_t encoded;
  if (!NarrowExactly<std::uint64_t, 53, 11>(value, encoded)) return false;
  std::memcpy(destination, &encoded, sizeof encoded);
  return true;
}

bool TryStoreSingle(ExtendedBits value, void* destination) noexcept {
  std::uint32_t encoded;
  if (!NarrowExactly<std::uint32_t, 24, 8>(value, encoded)) return false;
  std::memcpy(destination, &encoded, sizeof encoded);
  return true;
}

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
      constexpr std::uint64_t Limit = (NoWidthBound - (Multiplier - 1)) / Multiplier;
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

// The fields the plain reader below takes: fewer than this many characters,
// and at most 19 significant digits, which always fit a 64-bit integer.
constexpr std::uint64_t PlainFieldLimit = 64;
constexpr std::uint64_t PlainDigitLimit = 19;

// Folds the decimal digits at p, at most `bound` of them, into v (which has
// room for them all) and returns how many it took. Four digits a step while
// four fit: the chunk's value is made apart from v, so v's chain of
// dependent steps is a quarter as long. The rest go one at a time, in a loop
// with a single way out, which the branch predictor learns better than the
// two of a loop taking pairs. Each character is read only once the one
// before it is a digit, so never past the terminating zero.
[[gnu::always_inline]] inline std::uint64_t FoldShortRun(const char* p, std::uint64_t bound, std::uint64_t& v) noexcept {
  std::uint64_t i = 0;
  std::uint64_t w = v;
  for (; i + 4 <= bound; i += 4) {
    const unsigned d0 = DecimalValue(p[i]);
    if (d0 > 9) break;
    const unsigned d1 = DecimalValue(p[i + 1]);
    if (d1 > 9) break;
    const unsigned d2 = DecimalValue(p[i + 2]);
    if (d2 > 9) break;
    const unsigned d3 = DecimalValue(p[i + 3]);
    if (d3 > 9) break;
    w = w * 10000 + ((d0 * 10 + d1) * 100 + (d2 * 10 + d3));
  }
  for (unsigned digit; i < bound && (digit = DecimalValue(p[i])) <= 9; ++i) w = w * 10 + digit;
  v = w;
  return i;
}

// A plain field as ParsePlainReal reads it.
struct PlainReal {
  std::uint64_t Whole = 0;   // the digits, gathered exactly
  std::int64_t Power = 0;    // the exponent less the fraction digits
  std::uint64_t Length = 0;  // the characters consumed
  bool Read = false;         // whether any digit was read
};

// The general reader's fast path for the plain form: digits, an optional
// decimal separator and digits, and an optional exponent, with no thousand
// groups and no more than 19 significant digits, read within limit
// characters, the width left or PlainFieldLimit, whichever is less. In such
// a field V stays whole, so it lives in a register and only the counts that
// the scaling needs are kept; where the width ends the field the reader
// stops there, as the general one does, and the result is the general
// reader's own. Returns false for any other field (one with more
// significant digits, or one that reaches PlainFieldLimit), which the
// general reader then reads from the start. Reads nothing at or past
// cursor[limit], and nothing after the character that ends the field.
inline bool ParsePlainReal(const char* cursor, std::uint64_t limit, char decimalSeparator, PlainReal& field) noexcept {
  std::uint64_t i = 0;
  std::uint64_t whole = 0;

  // Integer digits: leading zeros carry no weight, the rest are folded until
  // the bound of significant digits or the limit.
  while (i < limit && cursor[i] == '0') ++i;
  std::uint64_t bound = std::min(i + PlainDigitLimit, limit);
  const std::uint64_t significant = FoldShortRun(cursor + i, bound - i, whole);
  i += significant;
  if (i == bound && bound < limit && IsDecimalDigit(cursor[i])) return false;
  const std::uint64_t integerDigits = i;

  // Decimal separator and fraction digits; while no significant digit has
  // come, zeros count as fraction digits only.
  std::uint64_t fractionDigits = 0;
  if (i < limit && cursor[i] == decimalSeparator && decimalSeparator != '\0') {
    const std::uint64_t fraction = ++i;
    if (significant == 0)
      while (i < limit && cursor[i] == '0') ++i;
    bound = std::min(i + (PlainDigitLimit - significant), limit);
    i += FoldShortRun(cursor + i, bound - i, whole);
    if (i == bound && bound < limit && IsDecimalDigit(cursor[i])) return false;
    fractionDigits = i - fraction;
  }

  // Exponent, only after a digit: the letter and sign count as consumed even
  // without digits, and the digits wrap in 32 bits without a test.
  field.Read = integerDigits + fractionDigits != 0;
  std::uint32_t exponent = 0;
  if (field.Read && i < limit && (cursor[i] == 'E' || cursor[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < limit && (cursor[i] == '+' || cursor[i] == '-')) {
      negativeExponent = cursor[i] == '-';
      ++i;
    }
    std::uint32_t magnitude = 0;
    for (unsigned digit; i < limit && (digit = DecimalValue(cursor[i])) <= 9; ++i) magnitude = magnitude * 10 + digit;
    exponent = negativeExponent ? 0u - magnitude : magnitude;
  }
  // A field that reaches PlainFieldLimit may go on past it.
  if (i == PlainFieldLimit) return false;

  field.Whole = whole;
  field.Power = static_cast<std::int64_t>(static_cast<std::int32_t>(exponent)) - static_cast<std::int64_t>(fractionDigits);
  field.Length = i;
  return true;
}

}  // namespace

int ScanRealDigitsWith(const char*& cursor, std::int32_t width, std::int32_t scaleAdjustment,
                       char decimalSeparator, char thousandSeparator, LazyFpuModeGuard& guard,
                       ExtendedBits& value) noexcept {
  if (width == 0 || cursor == nullptr) return 0;
  std::uint64_t remaining = WidthBound(width);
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

namespace {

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

// The real field by the general reader: "INF", "NAN" or the digits, then the
// store. Out of line, so that the fast path below keeps its few values in
// registers.
[[gnu::noinline]] int ScanRealFieldGenerally(const char*& cursor, std::uint64_t remaining, bool negative,
                                             ConversionCode code, void* destination, char decimalSeparator,
                                             char thousandSeparator) {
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

}  // namespace

int ScanReal(const char*& cursor, std::int32_t width, ConversionCode code, void* destination, char decimalSeparator,
             char thousandSeparator) {
  // Consume sign, without a branch: the signs of a run of numbers are seldom
  // a pattern the branch predictor could learn. It stays consumed even when
  // no number follows.
  const char* const start = cursor;
  const bool signed_ = (*start == '+') | (*start == '-');
  const bool negative = *start == '-';
  const char* const p = start + signed_;
  const std::uint64_t remaining = WidthBound(width) - signed_;
  if (remaining == 0) {
    cursor = p;
    return 0;
  }
  if ((code & Thousands) == 0) thousandSeparator = '\0';
  if (code <= 0) destination = nullptr;

  // Fast path: a plain field (it starts with a digit or the separator, so
  // it is no INF or NAN) whose value the integer arithmetic gives and whose
  // store needs no x87 unit. Anything else, the general reader reads from
  // the start.
  if (thousandSeparator == '\0' &&
      (IsDecimalDigit(p[0]) || (p[0] == decimalSeparator && decimalSeparator != '\0'))) {
    PlainReal field;
    if (ParsePlainReal(p, std::min(remaining, PlainFieldLimit), decimalSeparator, field)) {
      if (!field.Read || destination == nullptr) {
        cursor = p + field.Length;
        return field.Read;
      }
      ExtendedBits value;
      if (ScaleExactly(field.Whole, field.Power, value)) {
        value.SignAndExponent |= static_cast<std::uint16_t>(negative) << 15;
        bool stored = false;
        switch (ModifierOf(code)) {
          case 'l': {
            std::uint64_t encoded;
            stored = NarrowExactly<std::uint64_t, 53, 11>(value, encoded);
            if (stored) std::memcpy(destination, &encoded, sizeof encoded);
            break;
          }
          case 'L':
            StoreExtendedBits(value, destination);
            stored = true;
            break;
          case 'h': {
            std::uint32_t encoded;
            stored = NarrowExactly<std::uint32_t, 24, 8>(value, encoded);
            if (stored) std::memcpy(destination, &encoded, sizeof encoded);
            break;
          }
          default:
            break;
        }
        if (stored) {
          cursor = p + field.Length;
          return 1;
        }
      }
    }
  }
  cursor = p;
  return ScanRealFieldGenerally(cursor, remaining, negative, code, destination, decimalSeparator, thousandSeparator);
}

}  // namespace brindle
