// Brindle - a THandleStream's read buffer, opened to the stream engine, which reads it in place
#pragma once

#include <cstddef>
#include <cstdint>

#include "brindle/streams.h"

namespace brindle::detail {

// The bytes a THandleStream holds, as one window: Bytes()[0] is the byte at
// stream position Start(), Length() bytes are held, and the stream's
// position is Index() bytes into the window (at most Length()). A reader
// keeps its own index while it works and hands it back with SetIndex before
// the stream is used otherwise. Bytes() and Length() change only by Fill.
class HandleStreamWindow {
 public:
  explicit HandleStreamWindow(THandleStream& stream) noexcept : stream_(stream) {}

  const unsigned char* Bytes() const noexcept { return stream_.buffer_.get(); }
  std::size_t Length() const noexcept { return stream_.bufferLength_; }
  std::int64_t Start() const noexcept { return stream_.bufferStart_; }
  std::size_t Index() const noexcept { return static_cast<std::size_t>(stream_.position_ - stream_.bufferStart_); }
  // index is at most Length().
  void SetIndex(std::size_t index) noexcept {
    stream_.position_ = stream_.bufferStart_ + static_cast<std::int64_t>(index);
  }

  // Reads more bytes after the window's end, with the stream's position at
  // that end. The bytes from index keep on stay held and move to the front
  // of the window (which grows when they fill it); those before keep go.
  // Returns the number of bytes read: 0 at the end of the stream. Throws
  // EReadError; the window then holds the kept bytes, the position unmoved.
  std::size_t Fill(std::size_t keep) {
    return stream_.FillBuffer(stream_.bufferStart_ + static_cast<std::int64_t>(keep));
  }

  // For a reader that goes through the stream's Read: the stream keeps the
  // bytes from stream position `position` on across the refills its Reads
  // make (those it still holds), until KeepNothing, so that a Seek back to
  // them needs no seek of the device.
  void KeepFrom(std::int64_t position) noexcept { stream_.keepFrom_ = position; }
  void KeepNothing() noexcept { stream_.keepFrom_ = -1; }

 private:
  THandleStream& stream_;
};

}  // namespace brindle::detail
