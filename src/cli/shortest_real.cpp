// brindle-scan - the shortest round-trip text of a real, fast for the short decimals logs are full of
#include "cli/shortest_real.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <brindle/brindle.h>

namespace brindle::cli {

namespace {

// A GNU extension, as every compiler this builds with has it.
__extension__ typedef unsigned __int128 u128;

// The powers of five that fit in 64 bits, 5^0 to 5^27.
constexpr auto PowersOfFive = [] {
  struct Table {
    std::uint64_t Values[28];
  } t{};
  std::uint64_t p = 1;
  for (auto& v : t.Values) {
    v = p;
    p *= 5;
  }
  return t;
}();

constexpr std::uint64_t IntegerPowerOfTen(int n) noexcept {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Trailing zeros go in halving steps: a short value rounded to 15 digits
// has a dozen of them, and one division a digit is what makes Ryu slow.
template <int MaxDigits>
int DropTrailingZeros(std::uint64_t& n) noexcept {
  int dropped = 0;
  const auto step = [&](int digits, std::uint64_t power) {
    if (digits < MaxDigits && n % power == 0) {
      n /= power;
      dropped += digits;
    }
  };
  step(16, 10000000000000000ull);
  step(8, 100000000);
  step(4, 10000);
  step(2, 100);
  step(1, 10);
  return dropped;
}

// The significand m (hidden bit included) and exponent q of a finite,
// positive value = m * 2^q, read from its bits; false for zero,
// subnormals, infinities and NaN, which the fast path leaves alone.
bool Decompose(float value, std::uint64_t& m, int& q) noexcept {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int e = static_cast<int>((bits >> 23) & 0xFF);
  if (e == 0 || e == 0xFF) return false;
  m = (bits & 0x7FFFFF) | 0x800000;
  q = e - 127 - 23;
  return true;
}

bool Decompose(double value, std::uint64_t& m, int& q) noexcept {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  if (e == 0 || e == 0x7FF) return false;
  m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  q = e - 1023 - 52;
  return true;
}

bool Decompose(long double value, std::uint64_t& m, int& q) noexcept {
  // The x87 format: a 64-bit significand with its integer bit, then 15 bits
  // of exponent and the sign.
  std::uint16_t signAndExponent;
  std::memcpy(&m, &value, 8);
  std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  const int e = signAndExponent & 0x7FFF;
  if (e == 0 || e == 0x7FFF || (m >> 63) == 0) return false;
  q = e - 16383 - 63;
  return true;
}

// The shortest decimal digits of value, when they are at most MaxDigits:
// value reads back from digits * 10^exponent. The argument:
//  - Let N be value rounded to MaxDigits significant digits, N * 10^-s. The
//    gap between neighbours of Real is below the spacing of a MaxDigits
//    grid (for double, 2^-52 relative against 10^-14), so a shorter text
//    that reads back to value lies within half a gap of it, hence is the
//    nearest grid point: it is N with its trailing zeros dropped. And no
//    two texts of that length read back to value, so it is the one
//    std::to_chars chooses.
//  - N reads back to value exactly when |N * 10^-s - value| is below half
//    the gap at value. With value = m * 2^q and P = m * 5^s, value * 10^s
//    = P / 2^r for r = -(q + s); N is P / 2^r rounded, R the remainder
//    P - N * 2^r, and the test reduces to 2|R| < 5^s (4|R| < 5^s below a
//    power of two, where the gap below is half as wide). All of it is
//    exact in 128 bits for s <= 27 and the values in range.
template <class Real, int MaxDigits>
bool ShortDigits(Real value, std::uint64_t& digits, int& exponent) noexcept {
  std::uint64_t m;
  int q;
  if (!Decompose(value, m, q)) return false;
  constexpr std::uint64_t Low = IntegerPowerOfTen(MaxDigits - 1), High = IntegerPowerOfTen(MaxDigits);

  // s makes value * 10^s hold MaxDigits digits; the estimate from the
  // binary exponent is off by at most one either way.
  const int binaryExponent = q + std::numeric_limits<Real>::digits - 1;  // floor(log2(value))
  // floor(binaryExponent * log10(2)), as 78913 / 2^18 gives it for |binaryExponent| < 2600.
  int s = MaxDigits - 1 - ((binaryExponent * 78913) >> 18);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (s < 0 || s > 27) return false;
    const u128 p = static_cast<u128>(m) * PowersOfFive.Values[s];
    const int r = -(q + s);
    if (r < 0 || r >= 127) return false;  // beyond the range this path covers
    const u128 n128 = r == 0 ? p : (p + (static_cast<u128>(1) << (r - 1))) >> r;
    if (n128 >= High) {
      --s;
      continue;
    }
    if (n128 < Low) {
      ++s;
      continue;
    }
    std::uint64_t n = static_cast<std::uint64_t>(n128);
    const u128 back = static_cast<u128>(n) << r;
    const u128 remainder = back > p ? back - p : p - back;
    const bool belowPowerOfTwo = back < p && m == (std::uint64_t{1} << (std::numeric_limits<Real>::digits - 1));
    const u128 five = PowersOfFive.Values[s];
    if ((belowPowerOfTwo ? 4 * remainder : 2 * remainder) >= five) return false;
    s -= DropTrailingZeros<MaxDigits>(n);
    digits = n;
    exponent = -s;
    return true;
  }
  return false;
}

// The significant digits of a real's text and the power of ten they scale
// by: the value is Text[0..Count) * 10^Exponent. Count is at most 21 (a long
// double's shortest text); the rest of Text is zeros, room for the 24-byte
// moves of LayOut.
struct DecimalDigits {
  char Text[48] = {};
  int Count = 0;
  int Exponent = 0;
};

// The digits of std::to_chars's scientific text of a positive value,
// "d.ddde+xx" or "de-xx", without the trailing zeros a precision may leave.
DecimalDigits DigitsOfScientific(const char* text, const char* end) noexcept {
  DecimalDigits d;
  const char* p = text;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') d.Text[d.Count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  while (d.Count > 1 && d.Text[d.Count - 1] == '0') d.Text[--d.Count] = '\0';
  d.Exponent = exponent - (d.Count - 1);
  return d;
}

// Lays out the digits as ECMAScript's Number-to-String does (the JSON
// canonical form of RFC 8785). With k digits and the value 0.digits * 10^n:
// for n from k to 21 the digits and n - k zeros (123456789012; 1e21 has
// n = 22); for n from 1 to 21 but below k the digits with the point after
// the n-th (1.5 has n = 1); for n from -5 to 0 "0.", -n zeros and the digits
// (0.5 has n = 0, 0.000001 n = -5, 1e-7 n = -6); otherwise one digit, the
// rest after a point, 'e', the sign and n - 1 with no leading zeros (1e+21,
// 1.5e-7). Runs
// of digits and zeros are moved 24 bytes at a time (out has room for 64),
// more than any run here holds: at most 21 digits, at most 20 zeros.
char* LayOut(char* out, bool negative, const DecimalDigits& d) noexcept {
  const int k = d.Count;
  const int n = k + d.Exponent;
  if (negative) *out++ = '-';
  if (n >= k && n <= 21) {
    std::memcpy(out, d.Text, 24);
    std::memset(out + k, '0', 24);
    return out + n;
  }
  if (n > 0 && n <= 21) {
    std::memcpy(out, d.Text, 24);
    out[n] = '.';
    std::memcpy(out + n + 1, d.Text + n, 24);
    return out + k + 1;
  }
  if (n > -6 && n <= 0) {
    out[0] = '0';
    out[1] = '.';
    std::memset(out + 2, '0', 8);
    std::memcpy(out + 2 - n, d.Text, 24);
    return out + 2 - n + k;
  }
  *out++ = d.Text[0];
  if (k > 1) {
    *out++ = '.';
    std::memcpy(out, d.Text + 1, 24);
    out += k - 1;
  }
  *out++ = 'e';
  *out++ = n - 1 < 0 ? '-' : '+';
  return std::to_chars(out, out + 8, std::abs(n - 1)).ptr;
}

// The same for the value digits * 10^exponent.
char* LayOut(char* out, bool negative, std::uint64_t digits, int exponent) noexcept {
  DecimalDigits d;
  d.Count = static_cast<int>(std::to_chars(d.Text, d.Text + 24, digits).ptr - d.Text);
  d.Exponent = exponent;
  return LayOut(out, negative, d);
}

// Zero keeps its sign: -0 reads back as the negative zero it is.
char* WriteZero(char* out, bool negative) noexcept {
  if (negative) *out++ = '-';
  *out++ = '0';
  return out;
}

template <class Real, int MaxDigits>
char* Write(char* out, Real value) noexcept {
  if (value == 0) return WriteZero(out, std::signbit(value));
  const Real magnitude = std::fabs(value);
  std::uint64_t digits;
  int exponent;
  if (ShortDigits<Real, MaxDigits>(magnitude, digits, exponent)) {
    return LayOut(out, std::signbit(value), digits, exponent);
  }
  // std::to_chars's shortest digits, in its scientific form, laid out here.
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  return LayOut(out, std::signbit(value), DigitsOfScientific(text, end));
}

}  // namespace

char* WriteShortestReal(char* out, float value) noexcept { return Write<float, 6>(out, value); }
char* WriteShortestReal(char* out, double value) noexcept { return Write<double, 15>(out, value); }
char* WriteShortestReal(char* out, long double value) noexcept { return Write<long double, 18>(out, value); }
char* WriteShortestReal48(char* out, double value) noexcept {
  // The Real as the library stores it, to compare the read-backs with.
  unsigned char target[6], back[6];
  try {
    StoreReal48(value, target);
  } catch (const Exception&) {
    return WriteShortestReal(out, value);  // not a Real after all
  }
  if (value == 0) return WriteZero(out, std::signbit(value));

  // The nearest text of n significant digits, for n from 1 up, until one
  // reads back: the Double holds the Real exactly, so std::to_chars rounds
  // the Real itself. Each candidate is read by the library's own reader,
  // whose rounding (to 64 bits, then to the Real's 40) is what a user's
  // next run of %Hf will do.
  char text[64];
  for (int n = 1; n <= 17; ++n) {
    char scientific[40];
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                                    std::chars_format::scientific, n - 1)
                          .ptr;
    char* const written = LayOut(text, std::signbit(value), DigitsOfScientific(scientific, end));
    *written = '\0';
    try {
      if (brindle::sscanf(text, "%Hf", {static_cast<void*>(back)}) == 1 && std::memcmp(back, target, 6) == 0) {
        const std::size_t length = static_cast<std::size_t>(written - text);
        std::memcpy(out, text, length);
        return out + length;
      }
    } catch (const Exception&) {
      // Rounded up past the largest Real: more digits are needed.
    }
  }
  return WriteShortestReal(out, value);
}

}  // namespace brindle::cli
