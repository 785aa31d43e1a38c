// Brindle - the byte sources of the stream engine: any TStream, a THandleStream's buffer and a TMemoryStream in place
#pragma once

#include <cstddef>
#include <cstdint>

#include "brindle/streams.h"
#include "rtl/handle_stream_window.h"

namespace brindle::detail {

// What a byte source's Next() gives when the stream has ended.
constexpr std::int32_t EndOfStream = -1;
// What the look-ahead holds after a field that its width completed: the
// byte after the field is not read (on a pipe or a socket it may not have
// been sent yet), and the stream stands just before it.
constexpr std::int32_t NotRead = -2;

// Every reader gives the bytes one Read per byte and one relative Seek per
// step back would give, and collects a field the same way: it takes
// look-ahead characters while the width (at least 1) allows and accept()
// holds, hands them to the sink, and leaves the stream just after the last
// character taken. The look-ahead then holds the character that stopped the
// field, EndOfStream when the stream ended, or NotRead when the width was
// used up (a reader that holds the next byte already may give it instead).
// A step back never goes further than the field just collected, or the last
// character read.
//
// KeepFrom(position) asks the reader to keep the bytes from position on
// within reach of a step back until KeepNothing(): the number being
// collected, which is given back in part.
//
// A reader that reads in place hands a field to the sink as one run of the
// stream's bytes, which stays valid until the next read; the others hand it
// over character by character.

// Reads any TStream through its virtual interface: one Read per byte, one
// relative Seek per step back. A class derived from THandleStream is asked
// to keep a number's bytes across its refills, so that the step back over
// what ScanNumber leaves works on a pipe as the plain stream's does.
class StreamReader {
 public:
  static constexpr bool InPlace = false;

  explicit StreamReader(TStream& stream) : stream_(stream), handle_(dynamic_cast<THandleStream*>(&stream)) {}
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  ~StreamReader() { KeepNothing(); }

  std::int32_t Next() {
    unsigned char byte;
    return stream_.Read(&byte, 1) == 1 ? byte : EndOfStream;
  }
  void Move(std::int64_t delta) { stream_.Seek(delta, soCurrent); }
  std::int64_t Position() const { return stream_.Position(); }
  void KeepFrom(std::int64_t position) noexcept {
    if (handle_ != nullptr) HandleStreamWindow(*handle_).KeepFrom(position);
  }
  void KeepNothing() noexcept {
    if (handle_ != nullptr) HandleStreamWindow(*handle_).KeepNothing();
  }

  template <class Accept, class Sink>
  std::int32_t Collect(std::int32_t& lookAhead, std::int32_t width, Accept accept, Sink& sink) {
    std::int32_t taken = 0;
    for (;;) {
      if (!accept(lookAhead)) {
        Move(-1);
        return taken;
      }
      sink.Put(static_cast<char>(lookAhead));
      if (++taken == width) break;
      if ((lookAhead = Next()) == EndOfStream) return taken;
    }
    lookAhead = NotRead;
    return taken;
  }

 private:
  TStream& stream_;
  THandleStream* handle_;
};

// Reads a THandleStream's buffer in place, refilling it as a Read would:
// no system call while the buffer holds the bytes, and no Seek of the
// device ever, so that a pipe or a terminal scans as a file does. A field
// handed over as one run is kept in the buffer while it is collected (the
// buffer grows for a field longer than itself), so the step back over what
// ScanNumber leaves stays inside it. The stream gets the position back when
// the scan ends, also when an exception ends it.
class HandleReader {
 public:
  static constexpr bool InPlace = true;

  explicit HandleReader(THandleStream& stream) noexcept : window_(stream) { Load(); }
  HandleReader(const HandleReader&) = delete;
  HandleReader& operator=(const HandleReader&) = delete;
  ~HandleReader() { window_.SetIndex(index_); }

  std::int32_t Next() {
    if (index_ < length_) return bytes_[index_++];
    if (Fill(index_) == 0) return EndOfStream;
    return bytes_[index_++];
  }
  void Move(std::int64_t delta) noexcept {
    index_ = static_cast<std::size_t>(static_cast<std::int64_t>(index_) + delta);
  }
  std::int64_t Position() const noexcept { return window_.Start() + static_cast<std::int64_t>(index_); }
  // A number read in place is kept in the buffer while it is collected.
  void KeepFrom(std::int64_t) noexcept {}
  void KeepNothing() noexcept {}

  template <class Accept, class Sink>
  std::int32_t Collect(std::int32_t& lookAhead, std::int32_t width, Accept accept, Sink& sink) {
    std::size_t first = index_ - 1;  // the look-ahead character, the field's first
    std::size_t at = first;
    std::int32_t taken = 0;
    for (;;) {
      // One bound for the run in the buffer: the width or the buffer's end.
      const std::size_t held = length_ - at;
      const auto left = static_cast<std::size_t>(width - taken);
      const std::size_t bound = at + (left < held ? left : held);
      const std::size_t from = at;
      while (at < bound && accept(bytes_[at])) ++at;
      taken += static_cast<std::int32_t>(at - from);
      if (at < length_) break;
      if (taken == width) {
        // The width is used up at the buffer's end: the byte after the
        // field is not asked for.
        sink.PutRun(reinterpret_cast<const char*>(bytes_ + first), at - first);
        lookAhead = NotRead;
        index_ = at;
        return taken;
      }
      // The buffer ended inside the field, or just after it: the look-ahead
      // is still to be read.
      if constexpr (!Sink::KeepsRun) sink.PutRun(reinterpret_cast<const char*>(bytes_ + first), at - first);
      const std::size_t keep = Sink::KeepsRun ? first : at;
      index_ = at;
      if (Fill(keep) == 0) {
        if constexpr (Sink::KeepsRun) sink.PutRun(reinterpret_cast<const char*>(bytes_), length_);
        lookAhead = EndOfStream;
        return taken;
      }
      at -= keep;
      first = Sink::KeepsRun ? 0 : at;
    }
    // The character at the stop is the look-ahead, left unread.
    sink.PutRun(reinterpret_cast<const char*>(bytes_ + first), at - first);
    lookAhead = bytes_[at];
    index_ = at;
    return taken;
  }

 private:
  void Load() noexcept {
    bytes_ = window_.Bytes();
    length_ = window_.Length();
    index_ = window_.Index();
  }
  // Refills the buffer with the position at its end, keeping the bytes from
  // index keep on; the indices move with them. Returns the bytes read.
  std::size_t Fill(std::size_t keep) {
    window_.SetIndex(length_);
    try {
      const std::size_t n = window_.Fill(keep);
      Load();
      return n;
    } catch (...) {
      Load();
      throw;
    }
  }

  HandleStreamWindow window_;
  const unsigned char* bytes_ = nullptr;
  std::size_t length_ = 0;
  std::size_t index_ = 0;
};

// Reads a TMemoryStream's bytes in place, which gives exactly what its Read
// and Seek would (a read at or past the end delivers nothing and leaves the
// position) without a virtual call and a copy per byte. The stream gets the
// position back when the scan ends, also when an exception ends it.
class MemoryReader {
 public:
  static constexpr bool InPlace = true;

  explicit MemoryReader(TMemoryStream& stream)
      : stream_(stream),
        bytes_(static_cast<const unsigned char*>(stream.Memory())),
        size_(stream.Size()),
        position_(stream.Position()) {}
  MemoryReader(const MemoryReader&) = delete;
  MemoryReader& operator=(const MemoryReader&) = delete;
  ~MemoryReader() { stream_.Seek(position_, soBeginning); }  // a position from 0 up, which never throws

  std::int32_t Next() noexcept { return position_ < size_ ? bytes_[position_++] : EndOfStream; }
  void Move(std::int64_t delta) noexcept { position_ += delta; }
  std::int64_t Position() const noexcept { return position_; }
  void KeepFrom(std::int64_t) noexcept {}
  void KeepNothing() noexcept {}

  // The run taken is
  // found with one bound (the width or the stream's end, whichever comes
  // first) and handed to the sink in one piece. The look-ahead then holds
  // the character after the run, which is left unread, or the end of the
  // stream when the run took the stream's last byte.
  template <class Accept, class Sink>
  std::int32_t Collect(std::int32_t& lookAhead, std::int32_t width, Accept accept, Sink& sink) {
    const unsigned char* const run = bytes_ + position_ - 1;  // the look-ahead character
    const std::int64_t available = size_ - position_ + 1;     // the look-ahead and the bytes after it
    const std::int64_t bound = width < available ? width : available;
    std::int64_t taken = 0;
    if (bound > 0 && accept(lookAhead)) {
      taken = 1;
      while (taken < bound && accept(run[taken])) ++taken;
    }
    sink.PutRun(reinterpret_cast<const char*>(run), static_cast<std::size_t>(taken));
    if (taken == available) {
      position_ = size_;
      lookAhead = EndOfStream;
    } else {
      position_ += taken - 1;
      if (taken != 0) lookAhead = run[taken];
    }
    return static_cast<std::int32_t>(taken);
  }

 private:
  TMemoryStream& stream_;
  const unsigned char* bytes_;
  std::int64_t size_;
  std::int64_t position_;
};

}  // namespace brindle::detail
