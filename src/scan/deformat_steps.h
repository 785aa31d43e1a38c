// Brindle - the DeFormat engine's run state and its two steps: literal text and the directive prefix
#pragma once

#include <cstdint>
#include <span>

#include "brindle/var_rec.h"

namespace brindle {

// The state of one DeFormatCore run, shared by the engine and its two steps
// below. Input and Pattern are the cursors; the ends are one past the last
// character (the pattern's end holds its terminating zero). ArgIndex is the
// position in Destinations of the next element a directive or an asterisk
// takes; it is wider than the list's 32-bit index so that stepping past an
// index near 2^31 cannot wrap. Width is 0 when a directive gives none.
struct DeFormatRun {
  const char* Input;
  const char* InputEnd;
  const char* Pattern;
  const char* PatternEnd;
  std::span<const TVarRec> Destinations;
  std::int64_t ArgIndex = 0;
  std::int32_t Width = 0;
};

// Matches pattern text against the input up to the next directive: white
// space in the pattern (codes 0-32) takes any run of white space in the input,
// "%%" takes one percent sign, and a-z equal A-Z. Returns true with the
// pattern cursor just after a directive's percent sign; false at either end
// or at a mismatch, with both cursors on the characters that differed (on the
// second percent sign of a "%%" that met no percent sign).
bool MatchDeFormatLiteral(DeFormatRun& run);

// Reads [index ':'] ['-'] [width] ['.' precision] after a percent sign, where
// index and width may be '*' (a vtInteger taken from the list) and a '*'
// precision passes over one element unexamined. Sets run.Width and
// run.ArgIndex. Returns 0 when the prefix was read; -1 when an asterisk found
// no vtInteger at the argument index (cursor after the asterisk); 1 for a
// colon with no number before it or a second index (cursor on the colon).
int ParseDeFormatPrefix(DeFormatRun& run);

}  // namespace brindle
