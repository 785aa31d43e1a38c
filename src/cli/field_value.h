// brindle-scan - one stored value, typed, as the record writers and the explanation read it
#pragma once

#include <cstdint>
#include <string_view>

namespace brindle::cli {

enum class ValueKind : std::uint8_t { Signed, Unsigned, Single, Double, Extended, Real48, Currency, Text };

// What one storing directive left in its destination. Reals keep the
// precision they were stored in, so each prints in the shortest form that
// reads back to that same value; a 6-byte Real arrives in Double, which
// holds it exactly, with the kind Real48. Text views the destination's bytes and lives as long as
// the storage it came from.
struct FieldValue {
  ValueKind Kind = ValueKind::Signed;
  union {
    std::int64_t Signed = 0;
    std::uint64_t Unsigned;
    float Single;
    double Double;  // Double and Real48
    long double Extended;
    std::int64_t Currency;  // ten-thousandths
  };
  std::string_view Text;

  static FieldValue OfSigned(std::int64_t v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Signed;
    f.Signed = v;
    return f;
  }
  static FieldValue OfUnsigned(std::uint64_t v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Unsigned;
    f.Unsigned = v;
    return f;
  }
  static FieldValue OfSingle(float v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Single;
    f.Single = v;
    return f;
  }
  static FieldValue OfDouble(double v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Double;
    f.Double = v;
    return f;
  }
  static FieldValue OfReal48(double v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Real48;
    f.Double = v;
    return f;
  }
  static FieldValue OfExtended(long double v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Extended;
    f.Extended = v;
    return f;
  }
  static FieldValue OfCurrency(std::int64_t v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Currency;
    f.Currency = v;
    return f;
  }
  static FieldValue OfText(std::string_view v) noexcept {
    FieldValue f;
    f.Kind = ValueKind::Text;
    f.Text = v;
    return f;
  }
};

}  // namespace brindle::cli
