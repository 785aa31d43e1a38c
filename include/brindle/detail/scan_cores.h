// Brindle - the engine entry the typed layer calls for text: the C-style scan with where it stopped
#pragma once

// Installed only because <brindle/scan.h> calls it from its templates; not an interface.

#include <cstddef>
#include <cstdint>
#include <span>

#include "brindle/api.h"

namespace brindle::detail {

// Where a C-style scan of a text stopped.
struct ScanfTextStop {
  std::int32_t count;             // as sscanfCore returns it (%n stores not counted, never -1)
  std::int32_t destinationsUsed;  // destinations stored into, %n's included
  const char* input;              // the input cursor where scanning stopped
  const char* pattern;            // the pattern cursor where scanning stopped
  bool inputEnded;                // the input cursor rests on the end of the input
};

// sscanfCore's engine over the zero-terminated input, with the same results,
// stores and cursors; an exception (EOverflow) leaves it at once.
BRINDLE_API ScanfTextStop ScanfText(const char* input, const char* pattern, std::span<void* const> destinations);

// The same engine over the length characters at input, which need not be
// zero-terminated: no character at or past input + length is read, and a
// zero before that ends the text as a terminating zero does, so the results
// are those of ScanfText on the same text with a zero after it. Allocates
// nothing beyond what the stores do (%ls).
BRINDLE_API ScanfTextStop ScanfTextBounded(const char* input, std::size_t length, const char* pattern,
                                           std::span<void* const> destinations);

}  // namespace brindle::detail
