// Brindle tests - where an untyped engine run stopped, to hold a typed call's ScanResult against
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "brindle/scan.h"

namespace brindle {

// The count an engine gave (with sscanf's -1 rule where the test applies it)
// and the offsets where its input and pattern cursors stopped.
struct EngineStop {
  std::int32_t count;
  std::size_t input;
  std::size_t pattern;
};

inline void ExpectSameStop(const ScanResult& typed, const EngineStop& engine) {
  EXPECT_EQ(typed.count, engine.count);
  EXPECT_EQ(typed.input_stop, engine.input);
  EXPECT_EQ(typed.pattern_stop, engine.pattern);
}

}  // namespace brindle
