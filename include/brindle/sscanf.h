// Brindle - the sscanf engine: C scanf directives over a zero-terminated input
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace brindle {

// Stores length characters from source into destination in the string form
// that modifier selects: 'h' a ShortString (a longer run is cut at 255
// characters), 'l' an AnsiString (assigned a new string, the old one
// released), anything else a character array that receives the characters
// and a zero byte. A negative length stores empty text.
void StoreScannedText(char modifier, void* destination, const char* source, std::int32_t length);

// Matches the pattern text between directives against the input. Returns
// true with the pattern cursor just after a directive's percent sign, false
// at the end of the pattern or at a mismatch.
bool MatchScanfLiteral(const char*& input, const char*& pattern);

// Scans input under pattern, storing converted fields through destinations
// in order (suppressed directives take none). Returns the number of values
// stored (%n stores are not counted) and leaves both cursors where scanning
// stopped. The scan ends quietly at the first directive it cannot carry out,
// at a missing or null destination, and at %m/%M, which this engine does not
// convert. While it runs, and when an exception (EOverflow from a real
// store) leaves it, the pattern cursor holds the position of the pattern's
// terminating zero and the input cursor keeps its value from entry.
std::int32_t sscanfCore(const char*& input, const char*& pattern, std::span<void* const> destinations);

// As sscanfCore on copies of the pointers; returns -1 when nothing was stored
// and the input was used up. A null input or pattern reads as empty text.
std::int32_t sscanf(const char* input, const char* pattern, std::span<void* const> destinations);
std::int32_t sscanf(const char* input, const char* pattern, std::initializer_list<void*> destinations);

}  // namespace brindle
