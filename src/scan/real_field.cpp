// Brindle - the real field: its sign, INF and NAN, the digits read and scaled, and the store at its size
#include "scan/real_field.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "brindle/real48.h"
#include "rtl/extended.h"
#include "rtl/ieee_narrowing.h"
#include "scan/decimal_scaling.h"
#include "scan/real_digits.h"

namespace brindle {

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
    case 'L': StoreExtendedBits(value, destination); break;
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
  } else if (!ScanRealDigitsWith(cursor, remaining, 0, decimalSeparator, thousandSeparator, guard, value)) {
    return 0;
  }
  if (negative) value.SignAndExponent ^= 0x8000;  // what fchs does, with no x87 instruction
  if (destination != nullptr) StoreReal(value, ModifierOf(code), destination, guard);
  return 1;
}

}  // namespace

int ScanReal(const char*& cursor, std::uint64_t bound, ConversionCode code, void* destination, char decimalSeparator,
             char thousandSeparator) {
  // Consume sign, without a branch: the signs of a run of numbers are seldom
  // a pattern the branch predictor could learn. It stays consumed even when
  // no number follows.
  const char* const start = cursor;
  const bool signed_ = (*start == '+') | (*start == '-');
  const bool negative = *start == '-';
  const char* const p = start + signed_;
  const std::uint64_t remaining = bound - signed_;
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
  if (thousandSeparator == '\0' && (IsDecimalDigit(p[0]) || (p[0] == decimalSeparator && decimalSeparator != '\0'))) {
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
          default: break;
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
