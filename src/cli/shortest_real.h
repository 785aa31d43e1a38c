// brindle-scan - the shortest round-trip text of a real, fast for the short decimals logs are full of
#pragma once

#include <cstddef>

namespace brindle::cli {

// Writes value in the shortest digits that read back to the same value of
// its type (those std::to_chars chooses), laid out as ECMAScript's
// Number-to-String lays them out (the JSON canonical form of RFC 8785):
// fixed notation for values from 1e-6 up to below 1e21 (0.0003,
// 123456789012, 100000000000000000000), exponent notation beyond (1e-7,
// 1.5e+21). A negative zero is -0, where ECMAScript drops the sign: the text
// reads back to the value it came from. Returns the end; out needs room for
// 64 characters. Finite values only.
//
// Values whose shortest text has few digits (at most 6 for float, 15 for
// double, 18 for long double) and that lie roughly between 1e-13 and 1e15
// have their digits found here in exact integer arithmetic; the rest take
// them from std::to_chars, whose digit search (Ryu in libstdc++) takes
// hundreds of instructions on exactly the short decimals a log is full of.
char* WriteShortestReal(char* out, float value) noexcept;
char* WriteShortestReal(char* out, double value) noexcept;
char* WriteShortestReal(char* out, long double value) noexcept;

// The 6-byte Real that value holds exactly (a finite value, as every Real
// is): the shortest text that the library's reader of %Hf reads back to that
// same Real, laid out as above. A Real has a 40-bit significand, so this is
// 13 significant digits at most, where the Double's own shortest text may
// need 17 (1.1 as a Real is 1.1000000000003638 as a Double).
char* WriteShortestReal48(char* out, double value) noexcept;

}  // namespace brindle::cli
