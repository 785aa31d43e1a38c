// Brindle - 64-bit integers as decimal, hexadecimal and octal text
#pragma once

#include <cstdint>

#include "brindle/api.h"
#include "brindle/strings.h"

namespace brindle {

// Signed decimal: a minus sign for negative values, then the digits of the
// magnitude without leading zeros ("0" for zero). At most 20 characters.
BRINDLE_API AnsiString Int64ToDecText(std::int64_t value);

// "$" and the upper-case hexadecimal digits of the 64-bit two's-complement
// pattern, without leading zeros and with at least one digit ("$0" for zero).
BRINDLE_API AnsiString Int64ToHexText(std::int64_t value);

// "0" and the octal digits of the 64-bit two's-complement pattern without
// leading zeros; zero is the "0" alone. These are the forms the scanners'
// automatic radix reads back.
BRINDLE_API AnsiString Int64ToOctText(std::int64_t value);

}  // namespace brindle
