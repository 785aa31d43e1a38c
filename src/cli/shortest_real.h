// brindle-scan - the shortest round-trip text of a real, fast for the short decimals logs are full of
#pragma once

#include <cstddef>

namespace brindle::cli {

// Writes value as std::to_chars(out, out + room, value) does (the shortest
// text that reads back to the same value of its type, in the shorter of
// fixed and scientific notation, fixed on a tie) and returns the end. out
// needs room for 64 characters. Finite values only.
//
// Values whose shortest text has few digits (at most 6 for float, 15 for
// double, 18 for long double) and that lie roughly between 1e-13 and 1e15
// are done here in exact integer arithmetic; the rest go to std::to_chars,
// whose digit search (Ryu in libstdc++) takes hundreds of instructions on
// exactly the short decimals a log is full of.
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
