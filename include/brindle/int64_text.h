// Brindle - 64-bit integers as decimal, hexadecimal and octal text
#pragma once

#include <cstdint>

#include "brindle/strings.h"

namespace brindle {

AnsiString Int64ToDecText(std::int64_t value);
AnsiString Int64ToHexText(std::int64_t value);
AnsiString Int64ToOctText(std::int64_t value);

}  // namespace brindle
