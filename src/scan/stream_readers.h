// Brindle - the byte sources of the stream engine: any TStream, a regular file a block at a time, a TMemoryStream in place
#pragma once

#include <cstdint>
#include <typeinfo>

#include "brindle/streams.h"

namespace brindle::detail {

// What a byte source's Next() gives when the stream has ended.
constexpr std::int32_t EndOfStream = -1;

// The one loop every field is collected by. Takes look-ahead characters
// while the width allows and accept() holds, handing each to the sink, and
// leaves the stream just after the last character taken unless the stream
// ended. Returns the number taken.
template <class Reader, class Accept, class Sink>
std::int32_t CollectByteByByte(Reader& reader, std::int32_t& lookAhead, std::int32_t width, Accept accept,
                               Sink& sink) {
  std::int32_t taken = 0;
  while (taken < width) {
    if (!accept(lookAhead)) {
      reader.Move(-1);
      return taken;
    }
    sink.Put(static_cast<char>(lookAhead));
    ++taken;
    if ((lookAhead = reader.Next()) == EndOfStream) return taken;
  }
  // The width is used up with a character in the look-ahead.
  reader.Move(-1);
  return taken;
}

// Reads any TStream through its virtual interface: one Read per byte, one
// relative Seek per step back.
class StreamReader {
 public:
  explicit StreamReader(TStream& stream) : stream_(stream) {}

  std::int32_t Next() {
    unsigned char byte;
    return stream_.Read(&byte, 1) == 1 ? byte : EndOfStream;
  }
  void Move(std::int64_t delta) { stream_.Seek(delta, soCurrent); }
  std::int64_t Position() const { return stream_.Position(); }
  void Finish() {}

  template <class Accept, class Sink>
  std::int32_t Collect(std::int32_t& lookAhead, std::int32_t width, Accept accept, Sink& sink) {
    return CollectByteByByte(*this, lookAhead, width, accept, sink);
  }

 private:
  TStream& stream_;
};

// Reads a regular file a block at a time: the bytes one Read per byte would
// give, as long as nothing else writes to the file during the call, for one
// system call per block instead of two per character. The file's position
// is set where the scan stopped when the call ends; an exception ending it
// leaves the position there too, as far as the file lets it be set.
class FileReader {
 public:
  explicit FileReader(TFileStream& stream)
      : stream_(stream), position_(stream.Position()), fileOffset_(position_) {}
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader() {
    if (finished_ || position_ == fileOffset_) return;
    try {
      stream_.Seek(position_, soBeginning);
    } catch (...) {  // an exception is already on its way out; it is the one to report
    }
  }

  // Whether a stream is a plain TFileStream over a regular file, the only
  // kind that reads the same ahead of time as byte by byte.
  static bool Suits(TStream& stream) {
    return typeid(stream) == typeid(TFileStream) && static_cast<TFileStream&>(stream).IsRegularFile();
  }

  std::int32_t Next() {
    const std::int64_t offset = position_ - blockStart_;
    if (offset < 0 || offset >= blockLength_) return Refill();
    ++position_;
    return block_[offset];
  }
  void Move(std::int64_t delta) noexcept { position_ += delta; }
  std::int64_t Position() const noexcept { return position_; }
  void Finish() {
    finished_ = true;
    if (position_ != fileOffset_) stream_.Seek(position_, soBeginning);
  }

  template <class Accept, class Sink>
  std::int32_t Collect(std::int32_t& lookAhead, std::int32_t width, Accept accept, Sink& sink) {
    return CollectByteByByte(*this, lookAhead, width, accept, sink);
  }

 private:
  // A call usually reads a few characters, so the first block is small;
  // each refill doubles it up to the whole buffer.
  static constexpr std::int32_t FirstBlockSize = 128;
  static constexpr std::int32_t BlockSize = 8192;

  std::int32_t Refill() {
    if (position_ != fileOffset_) fileOffset_ = stream_.Seek(position_, soBeginning);
    blockStart_ = position_;
    blockLength_ = stream_.Read(block_, nextBlockSize_);
    fileOffset_ = blockStart_ + blockLength_;
    if (nextBlockSize_ < BlockSize) nextBlockSize_ *= 2;
    if (blockLength_ <= 0) return EndOfStream;
    ++position_;
    return block_[0];
  }

  TFileStream& stream_;
  std::int64_t position_;
  std::int64_t fileOffset_;  // where the file's own position stands
  std::int64_t blockStart_ = 0;
  std::int32_t blockLength_ = 0;
  std::int32_t nextBlockSize_ = FirstBlockSize;
  bool finished_ = false;
  unsigned char block_[BlockSize];
};

// Reads a TMemoryStream's bytes in place, which gives exactly what its Read
// and Seek would (a read at or past the end delivers nothing and leaves the
// position) without a virtual call and a copy per byte. The stream gets the
// position back when the scan ends, also when an exception ends it.
class MemoryReader {
 public:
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
  void Finish() noexcept {}

  // What CollectByteByByte does, on the bytes in place: the run taken is
  // found with one bound (the width or the stream's end, whichever comes
  // first) and handed to the sink in one piece. The look-ahead then holds
  // the character after the run, which is left unread, or the end of the
  // stream when the run took the stream's last byte.
  template <class Accept, class Sink>
  std::int32_t Collect(std::int32_t& lookAhead, std::int32_t width, Accept accept, Sink& sink) {
    const unsigned char* const run = bytes_ + position_ - 1;  // the look-ahead character
    const std::int64_t available = size_ - position_ + 1;      // the look-ahead and the bytes after it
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
