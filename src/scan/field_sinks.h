// Brindle - where the stream engine puts a field's characters: the scratch buffer and the sinks
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace brindle::detail {

// Each sink says whether it takes a field as one run of the stream's bytes,
// which the reader must then keep together until the field is done
// (KeepsRun), or piece by piece as the characters come.

// The characters of one field, kept zero-terminated for ScanNumber, for the
// readers that hand a field over character by character. Fields of up to
// InlineCapacity - 1 characters need no heap; a longer one moves to a block
// of HeapCapacity (one allocation for any field up to that), which doubles
// as it fills and is reused by the fields after it.
class ScratchBuffer {
 public:
  static constexpr bool KeepsRun = false;

  ScratchBuffer() = default;
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  void Clear() noexcept { length_ = 0; }
  void Put(char c) {
    if (length_ + 1 == capacity_) Grow(length_ + 2);
    data_[length_++] = c;
  }
  void PutRun(const char* text, std::size_t n) {
    if (length_ + n >= capacity_) Grow(length_ + n + 1);
    std::memcpy(data_ + length_, text, n);
    length_ += n;
  }
  const char* Terminated() noexcept {
    data_[length_] = '\0';
    return data_;
  }

 private:
  static constexpr std::size_t InlineCapacity = 256;
  static constexpr std::size_t HeapCapacity = std::size_t{64} * 1024;

  void Grow(std::size_t needed) {
    std::size_t capacity = capacity_ < HeapCapacity ? HeapCapacity : capacity_ * 2;
    if (capacity < needed) capacity = needed;
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(larger.get(), data_, length_);
    heap_ = std::move(larger);
    data_ = heap_.get();
    capacity_ = capacity;
  }

  char inline_[InlineCapacity];
  std::unique_ptr<char[]> heap_;
  char* data_ = inline_;
  std::size_t capacity_ = InlineCapacity;
  std::size_t length_ = 0;
};

// Where a field read in place lies: the run of characters taken is in the
// stream's own bytes already and is read there, not copied.
class RunSink {
 public:
  static constexpr bool KeepsRun = true;

  void PutRun(const char* text, std::size_t) noexcept { text_ = text; }
  const char* Text() const noexcept { return text_; }

 private:
  const char* text_ = nullptr;
};

// Where a suppressed field's characters go: nowhere, so that a field of
// any length is skipped without a copy or an allocation.
class DiscardSink {
 public:
  static constexpr bool KeepsRun = false;

  void Put(char) noexcept {}
  void PutRun(const char*, std::size_t) noexcept {}
};

// Where %c puts its characters: straight into the destination, or nowhere
// for a suppressed field.
class CharSink {
 public:
  static constexpr bool KeepsRun = false;

  explicit CharSink(void* destination) : out_(static_cast<char*>(destination)) {}
  void Put(char c) noexcept {
    if (out_ != nullptr) *out_++ = c;
  }
  void PutRun(const char* text, std::size_t n) noexcept {
    if (out_ != nullptr && n != 0) std::memmove(out_, text, n);
    if (out_ != nullptr) out_ += n;
  }

 private:
  char* out_;
};

}  // namespace brindle::detail
