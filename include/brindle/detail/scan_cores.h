// Brindle - the engine entry the typed layer calls for text: the C-style scan with where it stopped
#pragma once

// Installed only because <brindle/scan.h> calls it from its templates; not an interface.

#include <cstddef>
#include <cstdint>
#include <span>

#include "brindle/api.h"
#include "brindle/conversion.h"

namespace brindle::detail {

// Where a C-style scan of a text stopped.
struct ScanfTextStop {
  std::int32_t count;             // as sscanfCore returns it (%n stores not counted, never -1)
  std::int32_t destinationsUsed;  // destinations stored into, %n's included
  const char* input;              // the input cursor where scanning stopped
  const char* pattern;            // the pattern cursor where scanning stopped
  bool inputEnded;                // the input cursor rests on the end of the input
};

// A storing C-style directive as a checked call hands it to the engine: the
// code and width the engine's parser gives for it once the call's additions
// are made (a character array's width, the l of a long-string store), and
// where that parse leaves the pattern cursor. Offsets count in the pattern
// as written, which the engine reads as it stands.
struct CheckedStep {
  std::size_t percent = 0;      // the directive's percent sign
  std::size_t afterLetter = 0;  // just after its type letter (a scan set's '[')
  ConversionCode code = InvalidCode;
  std::int32_t width = 0;  // 0 for none
};

// A zero-terminated pattern with its storing directives in order, already
// read from it (the text unchanged since). When they are every directive of
// the pattern, the engine takes each in turn without looking; otherwise it
// takes one when it meets its percent sign and reads every other directive
// (a suppressed one) from the text. With no steps the engine reads the
// pattern as sscanfCore does.
struct CheckedText {
  const char* pattern;
  const CheckedStep* steps;
  std::size_t count;
  bool everyDirective;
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

// ScanfText and ScanfTextBounded with the pattern's storing directives
// taken from its steps.
BRINDLE_API ScanfTextStop ScanfSteps(const char* input, const CheckedText& pattern,
                                     std::span<void* const> destinations);
BRINDLE_API ScanfTextStop ScanfStepsBounded(const char* input, std::size_t length, const CheckedText& pattern,
                                            std::span<void* const> destinations);

}  // namespace brindle::detail
