// Brindle - the DeFormat engine: Format-style directives into typed destinations
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle {

// Scans inputLength characters at input under patternLength characters of
// pattern, storing into destinations by their VType. Never reads at or past
// either end. Returns the number of values stored (never negative) and
// writes both cursors back where the run ended (not when an exception leaves).
std::int32_t DeFormatCore(const char*& input, std::int32_t inputLength, const char*& pattern,
                          std::int32_t patternLength, std::span<const TVarRec> destinations,
                          char decimalSeparator, char thousandSeparator);

// DeFormatCore over whole strings with the locale's separators.
std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::span<const TVarRec> args);
std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::initializer_list<TVarRec> args);

}  // namespace brindle
