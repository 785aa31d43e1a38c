// Brindle tests - checks shared by the stream suites: a memory stream's bytes, an exception's message
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "brindle/streams.h"

namespace brindle {

inline std::string ContentsOf(const TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

// Runs a check and expects it to throw E with exactly message.
template <class E, class F>
void ExpectThrowWithMessage(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "nothing was thrown; expected " << message;
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.Message().str()), message);
    EXPECT_STREQ(e.what(), message.c_str());
  }
}

}  // namespace brindle
