// brindle-scan - a growable byte buffer that writers fill through a raw pointer
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace brindle::cli {

// Bytes appended by reserving room first and then writing through the
// pointer Reserve returns: one capacity test per record, not per byte.
class OutputBuffer {
 public:
  // Room for at least n more bytes; returns where the next byte goes.
  char* Reserve(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  // Takes the bytes written since Reserve up to end.
  void Commit(char* end) noexcept { size_ = static_cast<std::size_t>(end - data_.get()); }
  void Append(std::string_view text) {
    char* out = Reserve(text.size());
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    size_ += text.size();
  }

  std::string_view View() const noexcept { return {data_.get(), size_}; }
  std::size_t Size() const noexcept { return size_; }
  // Forgets the bytes, keeps the room.
  void Clear() noexcept { size_ = 0; }

 private:
  void Grow(std::size_t n) {
    const std::size_t capacity = std::max({size_ + n, capacity_ * 2, std::size_t{4096}});
    auto fresh = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(fresh.get(), data_.get(), size_);
    data_ = std::move(fresh);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace brindle::cli
