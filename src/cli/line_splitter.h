// brindle-scan - cutting bytes into lines, and large inputs into chunks of whole lines
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace brindle::cli {

// The line that starts at pos in bytes, without its line end (LF, or CR
// LF: the CR before an LF is dropped; a lone CR stays in the line); pos
// moves past the line end. The last line may lack one. Call while pos <
// bytes.size(): an input ending in a line end has no empty line after it.
inline std::string_view NextLine(std::string_view bytes, std::size_t& pos) noexcept {
  const char* const start = bytes.data() + pos;
  const std::size_t left = bytes.size() - pos;
  const void* const found = std::memchr(start, '\n', left);
  std::size_t length = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : left;
  pos += found ? length + 1 : length;
  if (found && length != 0 && start[length - 1] == '\r') --length;
  return {start, length};
}

// Where the chunk that starts at from ends when it should hold about
// nominal bytes: just after the first line end at or past from + nominal -
// 1, so that it holds whole lines; a line longer than nominal is held whole.
// The end of bytes when no line end follows. nominal of 0 counts as 1.
inline std::size_t ChunkEnd(std::string_view bytes, std::size_t from, std::size_t nominal) noexcept {
  if (nominal == 0) nominal = 1;
  if (bytes.size() - from <= nominal) return bytes.size();
  const std::size_t probe = from + nominal - 1;
  const void* const found = std::memchr(bytes.data() + probe, '\n', bytes.size() - probe);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1 : bytes.size();
}

// The length of the leading part of bytes that holds whole lines: up to and
// including its last LF, 0 when it has none.
inline std::size_t WholeLinesLength(std::string_view bytes) noexcept {
  const void* const last = bytes.empty() ? nullptr : memrchr(bytes.data(), '\n', bytes.size());
  return last ? static_cast<std::size_t>(static_cast<const char*>(last) - bytes.data()) + 1 : 0;
}

}  // namespace brindle::cli
