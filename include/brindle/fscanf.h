// Brindle - the stream scanf engine: C scanf directives over the bytes of a TStream
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "brindle/streams.h"

namespace brindle {

// Scans the stream from its position under pattern, storing through
// destinations in order. Returns the number of values stored, or -1 when a
// suppressed field met the end of the stream before anything was stored.
// Leaves the pattern cursor where scanning stopped and the stream just after
// the last character consumed.
std::int32_t fscanfCore(TStream& stream, const char*& pattern, std::span<void* const> destinations);

std::int32_t fscanf(TStream& stream, const char* pattern, std::span<void* const> destinations);
std::int32_t fscanf(TStream& stream, const char* pattern, std::initializer_list<void*> destinations);

}  // namespace brindle
