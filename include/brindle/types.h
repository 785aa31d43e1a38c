// Brindle - the basic value types shared by every layer
#pragma once

#include <cstdint>

namespace brindle {

// The platform's 80-bit extended-precision real (x87 format, 64-bit significand).
using Extended = long double;

// A currency amount: a signed count of ten-thousandths of the currency unit.
using Currency = std::int64_t;

}  // namespace brindle
