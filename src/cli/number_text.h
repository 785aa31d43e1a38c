// brindle-scan - numbers as record text: integers, reals in their shortest round-trip form, currency amounts
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/field_value.h"

namespace brindle::cli {

// The most characters any writer below produces.
inline constexpr std::size_t MaxNumberText = 64;

// Each writes the number at out (room for MaxNumberText characters) and
// returns the end of what it wrote. None allocates or throws.
//
// Reals are written in the shortest digits that read back to the same value
// of their own precision (a float as a float, an Extended as a long double),
// in ECMAScript's notation (0.0003, 123456789012, 1e-7, 1e+21), "." as the
// decimal point whatever the locale; a negative zero as -0. Infinities and
// NaN, which have no such text, are written as the library's reader takes
// them: INF, -INF, NAN, -NAN.
char* WriteSigned(char* out, std::int64_t value) noexcept;
char* WriteUnsigned(char* out, std::uint64_t value) noexcept;
char* WriteReal(char* out, float value) noexcept;
char* WriteReal(char* out, double value) noexcept;
char* WriteReal(char* out, long double value) noexcept;
// A 6-byte Real, held exactly in value: the shortest text that the
// library's reader (%Hf) reads back to the same Real. A Real is finite.
char* WriteReal48(char* out, double value) noexcept;
// A count of ten-thousandths as a decimal amount, exact, with no trailing
// zeros in the fraction and no point for a whole amount: 12345600 as 1234.56.
char* WriteCurrency(char* out, std::int64_t tenThousandths) noexcept;

// Any value but Text, by its kind.
char* WriteNumber(char* out, const FieldValue& value) noexcept;
// Whether a real value is finite (true for integers and currency).
bool IsFiniteNumber(const FieldValue& value) noexcept;

}  // namespace brindle::cli
