// Brindle - access to an AnsiString's block through its handle, for the engines that write strings in place
#pragma once

#include <cstdint>

namespace brindle {

// Views onto a block through its handle (which must not be null).
std::int32_t HandleLength(const char* handle) noexcept;
// The reference count, read with acquire: a count of 1 tells the caller the
// block is its own, and that every other holder's reads of it are done, so
// it may be written in place.
std::int32_t HandleRefCount(const char* handle) noexcept;
// Shortens a block in place: writes the new length and a terminating zero.
// newLength must not exceed the block's current length.
void SetHandleLength(char* handle, std::int32_t newLength) noexcept;

}  // namespace brindle
