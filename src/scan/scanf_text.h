// Brindle - steps shared by the C-style engines: literal matching and the text store
#pragma once

#include <cstdint>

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

}  // namespace brindle
