// brindle-scan - numbers as record text: integers, reals in their shortest round-trip form, currency amounts
#include "cli/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "cli/shortest_real.h"

namespace brindle::cli {

namespace {

// Turns a field's value into record text at a caller's pointer and returns the new end, with no
// terminator written. WriteNumber picks the writer by the value's kind; the real overloads share
// one template, which settles NaN and infinity before the shortest-digit writer sees the value.
char* WriteText(char* out, const char* text) noexcept {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);  // NOLINT(bugprone-not-null-terminated-result): a record's bytes, not a C string
  return out + n;
}

template <class Real>
char* WriteAnyReal(char* out, Real value) noexcept {
  // The sign comes from signbit because every ordering comparison with a NaN is false.
  if (std::isnan(value)) return WriteText(out, std::signbit(value) ? "-NAN" : "NAN");
  if (std::isinf(value)) return WriteText(out, value < 0 ? "-INF" : "INF");
  return WriteShortestReal(out, value);
}

}  // namespace

// The bound is never reached: a 64-bit integer takes at most 20 characters, so the error result
// needs no check.
char* WriteSigned(char* out, std::int64_t value) noexcept { return std::to_chars(out, out + MaxNumberText, value).ptr; }

char* WriteUnsigned(char* out, std::uint64_t value) noexcept {
  return std::to_chars(out, out + MaxNumberText, value).ptr;
}

char* WriteReal(char* out, float value) noexcept { return WriteAnyReal(out, value); }
char* WriteReal(char* out, double value) noexcept { return WriteAnyReal(out, value); }
char* WriteReal(char* out, long double value) noexcept { return WriteAnyReal(out, value); }
char* WriteReal48(char* out, double value) noexcept { return WriteShortestReal48(out, value); }

char* WriteCurrency(char* out, std::int64_t tenThousandths) noexcept {
  // The magnitude as unsigned, so the smallest amount negates too.
  std::uint64_t magnitude = static_cast<std::uint64_t>(tenThousandths);
  if (tenThousandths < 0) {
    *out++ = '-';
    // Unsigned negation wraps, so it is defined for every amount: the minimum, -2^63, becomes
    // 2^63, which a signed negation could not hold.
    magnitude = 0 - magnitude;
  }
  out = std::to_chars(out, out + MaxNumberText, magnitude / 10000).ptr;
  unsigned fraction = static_cast<unsigned>(magnitude % 10000);
  if (fraction == 0) return out;
  *out++ = '.';
  // Digits come from the thousands place down, so zeros after the point are kept, and the loop
  // stops once nothing but zeros would follow. 10050 has the fraction 50 and gives 0, 0, 5: 1.005.
  for (unsigned scale = 1000; fraction != 0; scale /= 10) {
    *out++ = static_cast<char>('0' + fraction / scale);
    fraction %= scale;
  }
  return out;
}

// Real48 shares the Double member but needs its own writer, as its shortest text differs. Text
// writes nothing and returns out unchanged.
char* WriteNumber(char* out, const FieldValue& value) noexcept {
  switch (value.Kind) {
    case ValueKind::Signed: return WriteSigned(out, value.Signed);
    case ValueKind::Unsigned: return WriteUnsigned(out, value.Unsigned);
    case ValueKind::Single: return WriteReal(out, value.Single);
    case ValueKind::Double: return WriteReal(out, value.Double);
    case ValueKind::Real48: return WriteReal48(out, value.Double);
    case ValueKind::Extended: return WriteReal(out, value.Extended);
    case ValueKind::Currency: return WriteCurrency(out, value.Currency);
    case ValueKind::Text: break;
  }
  return out;
}

// Real48 takes the default branch, since that format has no infinity or NaN.
bool IsFiniteNumber(const FieldValue& value) noexcept {
  switch (value.Kind) {
    case ValueKind::Single: return std::isfinite(value.Single);
    case ValueKind::Double: return std::isfinite(value.Double);
    case ValueKind::Extended: return std::isfinite(value.Extended);
    default: return true;
  }
}

}  // namespace brindle::cli
