// Brindle - digit scanners, the real-number reader and ScanNumber with its store rule
#pragma once

#include <cstdint>

#include "brindle/api.h"
#include "brindle/conversion.h"
#include "brindle/types.h"

namespace brindle {

// Digit scanners: read digits of their radix at cursor, at most width of
// them (a width below zero sets no bound), folding value*radix+digit modulo
// 2^64. Return 1 and store all 64 bits at *value (when value is not null)
// with the cursor on the first character not taken; return 0 with the cursor
// and *value untouched when no digit is there, width is 0 or cursor is null.
// Do not throw or allocate.
BRINDLE_API int ScanHexDigits(const char*& cursor, std::uint64_t* value, std::int32_t width);
BRINDLE_API int ScanOctalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width);
BRINDLE_API int ScanDecimalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width);

// Reads the integer digits, thousand groups (never when thousandSeparator is
// the zero character), decimal separator, fraction digits and exponent of a
// real within width characters, folding every digit as V*10+d (a group as
// V*1000+g) in extended precision and scaling once by 10^(exponent -
// fraction digits + scaleAdjustment); 10^5120 and beyond give infinity,
// 10^-5120 and below zero. Where that gives infinity or zero for a run of
// more digits than a 64-bit integer gathers (each step taken while V <=
// (2^64 - m) / m for the multiplier m: about 19 significant digits), the value is that of the gathered digits alone, each dropped
// digit adding one to the power of ten: a long run of digits can no longer
// make a number infinite or zero by its length. Runs in extended mode
// whatever the caller's x87 mode, which it gives back with its flags; time
// is linear in the field. Returns 1 and sets value, with the cursor after
// the last character consumed; returns 0 with value untouched when no digit
// was read or a group lacks a digit (the cursor then rests where reading
// stopped; width 0 leaves it unmoved). Does not throw or allocate.
BRINDLE_API int ScanRealDigits(const char*& cursor, std::int32_t width, std::int32_t scaleAdjustment,
                               char decimalSeparator, char thousandSeparator, Extended& value);

// Reads one number of the kind code describes (an optional sign, then an
// integer with its radix prefixes, a real or "INF"/"NAN", or a currency
// amount in ten-thousandths, the last two by ScanRealDigits' rules) and,
// when code is positive and destination is
// not null, stores it at the size its Kind and Modifier select: integers
// truncated to 8, 16, 32 or 64 bits; reals as Real, Single, Double or the 10
// bytes of an Extended (nothing without a modifier); currency as a 64-bit
// count rounded to nearest, ties to even. A sign or prefix that uses up the
// width leaves no room for digits and the field fails. Returns 1 for a number
// read, 0 for none, with the cursor where reading stopped (a sign or prefix
// consumed stays consumed). Throws EOverflow "Floating point overflow" when a
// finite real overflows a Single, Double or Real destination, when infinity
// or NaN is stored into a Real, and when a currency amount lies outside the
// 64-bit range; the destination is then untouched. Does not allocate.
BRINDLE_API int ScanNumber(const char*& cursor, std::int32_t width, ConversionCode code, void* destination,
                           char decimalSeparator, char thousandSeparator);

}  // namespace brindle
