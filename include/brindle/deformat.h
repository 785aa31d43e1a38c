// Brindle - the DeFormat engine: Format-style directives into typed destinations
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "brindle/api.h"
#include "brindle/format_settings.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle {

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
//
// Numbers are read with decimalSeparator and thousandSeparator; an upper-case
// M directive reads FormatSettings' CurrencyString, CurrencyFormat and
// NegCurrFormat at the call, with the same two separators.
BRINDLE_API std::int32_t DeFormatCore(const char*& input, std::int32_t inputLength, const char*& pattern,
                                      std::int32_t patternLength, std::span<const TVarRec> destinations,
                                      char decimalSeparator, char thousandSeparator);

// DeFormatCore with every setting taken from settings: its separators for
// numbers, and its CurrencyString, CurrencyFormat and NegCurrFormat for an
// upper-case M. FormatSettings is not read: for a thread with settings of its
// own. Otherwise exactly the engine above, called with settings' separators.
BRINDLE_API std::int32_t DeFormatCore(const char*& input, std::int32_t inputLength, const char*& pattern,
                                      std::int32_t patternLength, std::span<const TVarRec> destinations,
                                      const TFormatSettings& settings);

// DeFormatCore over whole strings with FormatSettings as it is at the call.
// Returns the number of values stored; the final cursors are dropped.
BRINDLE_API std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::span<const TVarRec> args);
BRINDLE_API std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern,
                                  std::initializer_list<TVarRec> args);

// DeFormat with settings in place of FormatSettings, which it does not read.
BRINDLE_API std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::span<const TVarRec> args,
                                  const TFormatSettings& settings);
BRINDLE_API std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern,
                                  std::initializer_list<TVarRec> args, const TFormatSettings& settings);

}  // namespace brindle
