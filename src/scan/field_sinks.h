// Brindle - where the stream engine puts a field's characters: the scratch buffer and the sinks
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace brindle::detail {

// Each sink says whether it takes a field as one run of the stream's bytes,
// which the reader must then keep together until the field is done
// (KeepsRun), or piece by piece as the characters come.

// The characters of one field, kept zero-terminated for ScanNumber. Fields
// of up to InlineCapacity - 1 characters need no heap; longer ones move to a
// block that doubles as it fills, and is reused by the fields after it.
class ScratchBuffer {
 public:
  static constexpr bool KeepsRun = false;

  ScratchBuffer() = default;
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  void Clear() noexcept { length_ = 0; }
  void Put(char c) {
    if (length_ + 1 == capacity_) Grow();
    data_[length_++] = c;
  }
  void PutRun(const char* text, std::size_t n) {
    while (length_ + n >= capacity_) Grow();
    std::memcpy(data_ + length_, text, n);
    length_ += n;
  }
  const char* Terminated() noexcept {
    data_[length_] = '\0';
    return data_;
  }

 private:
  static constexpr std::size_t InlineCapacity = 256;

  void Grow() {
    auto larger = std::make_unique<char[]>(capacity_ * 2);
    std::memcpy(larger.get(), data_, length_);
    heap_ = std::move(larger);
    data_ = heap_.get();
    capacity_ *= 2;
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
