// Brindle - the sscanf engine: C scanf directives over a zero-terminated input
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "brindle/api.h"

namespace brindle {

// Scans input under pattern, storing converted fields through destinations
// in order (suppressed directives take none). Returns the number of values
// stored (%n stores are not counted) and leaves both cursors where scanning
// stopped. The scan ends quietly at the first directive it cannot carry out,
// at a missing or null destination, and at %m/%M, which this engine does not
// convert. While it runs, and when an exception (EOverflow from a real
// store) leaves it, the pattern cursor holds the position of the pattern's
// terminating zero and the input cursor keeps its value from entry.
BRINDLE_API std::int32_t sscanfCore(const char*& input, const char*& pattern, std::span<void* const> destinations);

// As sscanfCore on copies of the pointers; returns -1 when nothing was stored
// and the input was used up. A null input or pattern reads as empty text.
BRINDLE_API std::int32_t sscanf(const char* input, const char* pattern, std::span<void* const> destinations);
BRINDLE_API std::int32_t sscanf(const char* input, const char* pattern, std::initializer_list<void*> destinations);

}  // namespace brindle
