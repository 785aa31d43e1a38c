// Brindle tests - a zero-terminated text of gigabytes that costs a few megabytes: one chunk of filler mapped again and again
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace brindle {

// head, then filler characters, then tail, size characters in all and a zero
// after them, read-only. Every chunk between the first and the last is the
// same page range of one memory file, so the text takes three chunks of
// memory however long it is. The tail and the zero after it lie in the last
// chunk.
class RepeatedText {
 public:
  static constexpr std::size_t Chunk = std::size_t{1} << 20;

  RepeatedText(std::string_view head, char filler, std::string_view tail, std::size_t size) : size_(size) {
    const std::size_t chunks = size / Chunk + 1;
    const std::size_t tailAt = (size - tail.size()) % Chunk;
    if (chunks < 3 || head.size() > Chunk || (size - tail.size()) / Chunk != chunks - 1) return;
    const int file = memfd_create("brindle-repeated-text", 0);
    if (file < 0) return;
    if (ftruncate(file, static_cast<off_t>(3 * Chunk)) != 0) {
      close(file);
      return;
    }
    std::string chunk(Chunk, filler);
    std::memcpy(chunk.data(), head.data(), head.size());
    bool written = pwrite(file, chunk.data(), Chunk, 0) == static_cast<ssize_t>(Chunk);
    chunk.assign(Chunk, filler);
    written = written && pwrite(file, chunk.data(), Chunk, Chunk) == static_cast<ssize_t>(Chunk);
    std::memcpy(chunk.data() + tailAt, tail.data(), tail.size());
    std::memset(chunk.data() + tailAt + tail.size(), 0, Chunk - tailAt - tail.size());
    written = written &&
              pwrite(file, chunk.data(), Chunk, 2 * static_cast<off_t>(Chunk)) == static_cast<ssize_t>(Chunk);

    mapped_ = chunks * Chunk;
    void* region = written ? mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                           : MAP_FAILED;
    if (region == MAP_FAILED) {
      close(file);
      return;
    }
    base_ = static_cast<char*>(region);
    for (std::size_t c = 0; c < chunks; ++c) {
      const off_t from = c == 0 ? 0 : c + 1 == chunks ? 2 * static_cast<off_t>(Chunk) : static_cast<off_t>(Chunk);
      if (mmap(base_ + c * Chunk, Chunk, PROT_READ, MAP_SHARED | MAP_FIXED, file, from) == MAP_FAILED) {
        munmap(base_, mapped_);
        base_ = nullptr;
        break;
      }
    }
    close(file);
  }
  ~RepeatedText() {
    if (base_ != nullptr) munmap(base_, mapped_);
  }
  RepeatedText(const RepeatedText&) = delete;
  RepeatedText& operator=(const RepeatedText&) = delete;

  bool Ready() const { return base_ != nullptr; }
  const char* c_str() const { return base_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::size_t mapped_ = 0;
  char* base_ = nullptr;
};

}  // namespace brindle
