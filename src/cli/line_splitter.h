// brindle-scan - cutting bytes into lines, and large inputs into chunks of whole lines
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include <brindle/table.h>

namespace brindle::cli {

// Lines and chunks of whole lines are cut as the table reader cuts them.
using brindle::ChunkEnd;
using brindle::NextLine;

// The length of the leading part of bytes that holds whole lines: up to and
// including its last LF, 0 when it has none.
inline std::size_t WholeLinesLength(std::string_view bytes) noexcept {
  const void* const last = bytes.empty() ? nullptr : memrchr(bytes.data(), '\n', bytes.size());
  return last ? static_cast<std::size_t>(static_cast<const char*>(last) - bytes.data()) + 1 : 0;
}

}  // namespace brindle::cli
