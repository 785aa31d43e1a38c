// Brindle tests - the reference model of the real reader, which the number-scanning tests check the library against
//
// Written straight from the reading rules, with none of the library's
// shortcuts: every digit is folded as V*10+d and every thousand group as
// V*1000+g in x87 extended arithmetic, and the value is scaled once at the
// end by a power of ten that the C library's correctly rounded strtold gives.
// Where that gives infinity or zero for a number whose digits run past what a
// 64-bit integer gathers, the value is read again from the digits gathered,
// the others moving only the power of ten.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "x87_words.h"

namespace brindle::model {

// The model's arithmetic mode, for its scope: 64-bit significand, nearest, all masked.
class Mode {
 public:
  Mode() : saved_(x87test::ControlWord()) { x87test::SetControlWord(0x037F); }
  ~Mode() { x87test::SetControlWord(saved_); }
  Mode(const Mode&) = delete;
  Mode& operator=(const Mode&) = delete;

 private:
  std::uint16_t saved_;
};

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^n for 0 <= n <= 4932 from strtold; for 4933 <= n <= 5119 the rounded
// significand in [1, 2) and its power of two, taken from 5^n (10^n = 5^n *
// 2^n exactly, and 5^n still fits the format).
struct PowerTable {
  std::vector<long double> exact;        // 0..4932
  std::vector<long double> significand;  // 4933..5119, in [1, 2)
  std::vector<int> exponent;

  PowerTable() {
    for (int n = 0; n <= 4932; ++n) exact.push_back(std::strtold(("1e" + std::to_string(n)).c_str(), nullptr));
    // 5^n in base 10^9 limbs, least significant first.
    std::vector<std::uint32_t> limbs{1};
    for (int n = 1; n <= 5119; ++n) {
      std::uint64_t carry = 0;
      for (auto& limb : limbs) {
        const std::uint64_t product = std::uint64_t{limb} * 5 + carry;
        limb = static_cast<std::uint32_t>(product % 1000000000u);
        carry = product / 1000000000u;
      }
      if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
      if (n < 4933) continue;
      std::string text = std::to_string(limbs.back());
      for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        text += std::string(9 - part.size(), '0') + part;
      }
      int e5 = 0;
      const long double fraction = std::frexp(std::strtold(text.c_str(), nullptr), &e5);  // [0.5, 1)
      significand.push_back(fraction * 2);
      exponent.push_back(e5 - 1 + n);
    }
  }
};

inline const PowerTable& Powers() {
  static const PowerTable powers;
  return powers;
}

inline long double Scale(long double v, std::int64_t n) {
  if (n == 0) return v;
  if (n >= 5120) return std::numeric_limits<long double>::infinity();
  if (n <= -5120) return 0.0L;
  const std::int64_t magnitude = n < 0 ? -n : n;
  if (magnitude <= 4932) {
    volatile long double power = Powers().exact[static_cast<std::size_t>(magnitude)];
    return n > 0 ? v * power : v / power;
  }
  const auto i = static_cast<std::size_t>(magnitude - 4933);
  volatile long double significand = Powers().significand[i];
  const int exponent = Powers().exponent[i];
  return n > 0 ? std::ldexp(v * significand, exponent) : std::ldexp(v / significand, -exponent);
}

// The digits a 64-bit integer gathers: each step V*10+d, or V*1000+g for a
// thousand group, is taken while V is at most (2^64 - m) / m for the
// multiplier m, so that the step cannot leave the range; from the first step
// refused on, every digit is dropped.
struct GatheredDigits {
  std::uint64_t value = 0;
  std::int64_t dropped = 0;

  void Step(unsigned multiplier, unsigned digits) {
    const std::uint64_t limit = (std::numeric_limits<std::uint64_t>::max() - (multiplier - 1)) / multiplier;
    if (dropped == 0 && value <= limit) {
      value = value * multiplier + digits;
    } else {
      dropped += multiplier == 1000 ? 3 : 1;
    }
  }
};

enum class Reading {
  EveryDigitFolded,    // the reader as first written
  DroppedDigitsMoved,  // and an infinite or zero value read again from the gathered digits
};

// The real reader as written. remaining < 0 means no bound.
inline int RealDigits(const char*& cursor, std::int64_t remaining, std::int32_t scale, char decimalSeparator,
                      char thousandSeparator, long double& value, Reading reading = Reading::DroppedDigitsMoved) {
  if (remaining == 0) return 0;
  Mode mode;
  if (remaining < 0) remaining = std::numeric_limits<std::int64_t>::max();
  const char* p = cursor;
  volatile long double v = 0;
  GatheredDigits gathered;
  std::int64_t integerDigits = 0, groups = 0, fractionDigits = 0;
  std::uint32_t exponent = 0;
  bool read = [&] {
    while (IsDigit(*p)) {
      v = v * 10.0L;
      v = v + static_cast<long double>(*p - '0');
      gathered.Step(10, static_cast<unsigned>(*p - '0'));
      ++integerDigits;
      ++p;
      if (--remaining == 0) return true;
    }
    if (thousandSeparator != '\0' && integerDigits >= 1 && integerDigits <= 3 && remaining >= 4) {
      while (*p == thousandSeparator) {
        ++p;
        int group = 0;
        for (int i = 0; i < 3; ++i, ++p) {
          if (!IsDigit(*p)) return false;
          group = group * 10 + (*p - '0');
        }
        v = v * 1000.0L;
        v = v + static_cast<long double>(group);
        gathered.Step(1000, static_cast<unsigned>(group));
        ++groups;
        remaining -= 4;
        if (remaining < 4) break;
      }
    }
    if (remaining == 0) return true;
    if (decimalSeparator != '\0' && *p == decimalSeparator) {
      ++p;
      if (--remaining == 0) return integerDigits > 0;
      while (IsDigit(*p) && remaining > 0) {
        v = v * 10.0L;
        v = v + static_cast<long double>(*p - '0');
        gathered.Step(10, static_cast<unsigned>(*p - '0'));
        ++fractionDigits;
        ++p;
        --remaining;
      }
    }
    if (groups > 0) return true;
    if (integerDigits + fractionDigits == 0) return false;
    if (remaining > 0 && (*p == 'E' || *p == 'e')) {
      ++p;
      if (--remaining == 0) return true;
      bool negative = false;
      if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        if (--remaining == 0) return true;
      }
      while (IsDigit(*p) && remaining > 0) {
        exponent = exponent * 10u + static_cast<std::uint32_t>(*p - '0');
        ++p;
        --remaining;
      }
      if (negative) exponent = 0u - exponent;
    }
    return true;
  }();
  cursor = p;
  if (!read) return 0;
  const std::int64_t n = static_cast<std::int64_t>(static_cast<std::int32_t>(exponent)) - fractionDigits + scale;
  value = Scale(v, n);
  if (reading == Reading::DroppedDigitsMoved && gathered.dropped > 0 && (value == 0 || std::isinf(value)))
    value = Scale(static_cast<long double>(gathered.value), n + gathered.dropped);
  return 1;
}

}  // namespace brindle::model
