// Brindle - the DeFormat engine: Format-style directives into typed destinations
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "brindle/strings.h"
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

// Scans inputLength characters at input under patternLength characters of
// pattern (pattern[patternLength] must be a zero), storing into destinations
// by their VType: the inverse of Format. The engine reads no input character
// at or past the input end and bounds every field by it; a negative length is
// read as 0. A field that reaches the input end is read as if the text
// stopped there, whatever follows in the caller's buffer. Returns the number
// of values stored (never negative) and writes both cursors back where the
// run ended. Values stored before the end stay stored. Passes EOverflow from a
// real or currency store through, and then leaves both cursors untouched.
//
// Destinations are not sized by the engine: the caller bounds c, s and [
// with a width that fits a vtPointer or vtPChar array (one byte more for the
// zero after s and [). A ShortString never receives more than 255
// characters, and a vtAnsiString is written in place only when its block is
// its own, never past its current length.
std::int32_t DeFormatCore(const char*& input, std::int32_t inputLength, const char*& pattern,
                          std::int32_t patternLength, std::span<const TVarRec> destinations,
                          char decimalSeparator, char thousandSeparator);

// DeFormatCore over whole strings with FormatSettings' DecimalSeparator and
// ThousandSeparator as they are at the call. Returns the number of values
// stored; the final cursors are dropped.
std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::span<const TVarRec> args);
std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::initializer_list<TVarRec> args);

}  // namespace brindle
