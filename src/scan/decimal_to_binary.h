// Brindle - decimal to binary: a real field read, scaled to an extended value and stored, with the exact paths it takes
#pragma once

#include <cstdint>

#include "brindle/conversion.h"
#include "brindle/types.h"
#include "rtl/extended.h"
#include "rtl/ieee_narrowing.h"
#include "scan/decimal_scaling.h"

namespace brindle {

constexpr bool IsDecimalDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

// The value of a decimal digit, or 10 or more for any other character.
constexpr unsigned DecimalValue(char c) noexcept { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// ScanNumber for a real, within bound characters (bound > 0) at a cursor: the
// sign, then "INF" or "NAN" (upper case, three characters) or the digits
// as ScanRealDigits reads them (with the thousand separator only when code
// has Thousands), negated for a minus and, when code is positive and
// destination is not null, stored at the size of code's modifier ('H' the
// 6-byte Real, 'h' Single, 'l' Double, 'L' the 10 bytes of an Extended,
// nothing for any other). Returns 1 for a number read, 0 for none, with the
// cursor where reading stopped. Throws EOverflow as the narrowing stores do,
// leaving the destination untouched.
int ScanReal(const char*& cursor, std::uint64_t bound, ConversionCode code, void* destination, char decimalSeparator,
             char thousandSeparator);

// Reads the integer digits, thousand groups (never when thousandSeparator is
// the zero character), decimal separator, fraction digits and exponent of a
// real within bound characters (none for a bound of 0 or a null cursor), as
// ScanRealDigits does, and sets value to the digits scaled by
// 10^(exponent - fraction digits + scaleAdjustment). Engages guard before
// any x87 arithmetic. Returns 1 with the cursor after the last character
// consumed, or 0 with the cursor where reading stopped and value untouched.
int ScanRealDigitsWith(const char*& cursor, std::uint64_t bound, std::int32_t scaleAdjustment, char decimalSeparator,
                       char thousandSeparator, LazyFpuModeGuard& guard, ExtendedBits& value) noexcept;

}  // namespace brindle
