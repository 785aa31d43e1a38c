// Brindle - the real field: its sign, INF and NAN, the digits read and scaled, and the store at its size
#pragma once

#include <cstdint>

#include "brindle/conversion.h"

namespace brindle {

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

}  // namespace brindle
