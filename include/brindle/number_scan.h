// Brindle - digit scanners, the real-number reader and ScanNumber with its store rule
#pragma once

#include <cstdint>

#include "brindle/conversion.h"
#include "brindle/types.h"

namespace brindle {

// Digit scanners: read up to width digits of their radix at cursor,
// accumulating value*radix+digit modulo 2^64 into *value (value may be null).
// Return 1 when at least one digit was read, 0 otherwise; the cursor stops on
// the first character not taken.
int ScanHexDigits(const char*& cursor, std::uint64_t* value, std::int32_t width);
int ScanOctalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width);
int ScanDecimalDigits(const char*& cursor, std::uint64_t* value, std::int32_t width);

// Reads the digits, separators and exponent of a real at cursor in extended
// precision, scaled by 10^scaleAdjustment. Returns 1 and sets value when a
// number was read, 0 otherwise.
int ScanRealDigits(const char*& cursor, std::int32_t width, std::int32_t scaleAdjustment,
                   char decimalSeparator, char thousandSeparator, Extended& value);

// Reads one number of the kind code describes and, unless code is negative,
// stores it at destination at the size its Kind and Modifier select.
// Returns 1 for a number read, 0 for none. Throws EOverflow "Floating point
// overflow" when a finite real overflows a Single, Double or Real destination.
int ScanNumber(const char*& cursor, std::int32_t width, ConversionCode code, void* destination,
               char decimalSeparator, char thousandSeparator);

}  // namespace brindle
