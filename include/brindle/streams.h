// Brindle - the platform's streams: TStream, TMemoryStream, THandleStream and TFileStream
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "brindle/api.h"
#include "brindle/strings.h"

namespace brindle {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// Access modes of TFileStream. fmCreate creates the file or empties an
// existing one, and opens it for reading and writing.
inline constexpr std::uint16_t fmCreate = 0xFF00, fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2;

// A sequence of bytes with a position.
class BRINDLE_API TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to count bytes at the position and moves past them; returns how
  // many were read (0 at the end, or when count is not positive). A device
  // that fails to read throws EReadError.
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // Writes count bytes at the position and moves past them; returns how many
  // were written. A device that fails to write throws EWriteError.
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  // Moves the position by offset from origin; returns the new position.
  // A position before the beginning throws EStreamError.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;

  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }

  // Reads exactly count bytes, in as many Reads as it takes, or throws
  // EReadError "Stream read error" (the bytes read before stay consumed).
  void ReadBuffer(void* buffer, std::int32_t count);
  // Writes exactly count bytes, or throws EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, std::int32_t count);
  // Copies count bytes from source's position into this stream; a count of 0
  // copies the whole of source from its beginning (a THandleStream that
  // cannot seek from its position to its end) to the end its reads find,
  // whatever its Size says. Returns the bytes copied. Throws EReadError when
  // source runs short, EWriteError when this stream takes less than it is
  // given; every byte read from source before a failure has been written.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream over a growable block of memory. Writing past the end grows it;
// a gap left by seeking past the end reads as zero bytes.
class BRINDLE_API TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

  // The bytes, Size() of them; valid until the stream next grows or is cleared.
  void* Memory() noexcept { return bytes_.data(); }
  const void* Memory() const noexcept { return bytes_.data(); }

  // Grows with zero bytes or cuts to newSize; a position past the new end
  // moves back to it.
  void SetSize(std::int64_t newSize);
  // Empties the stream and releases its memory; the position becomes 0.
  void Clear() noexcept;

  // Replaces the contents with the whole of source (read from its
  // beginning; a THandleStream that cannot seek from its position to its
  // end) or of a file, read to the end its reads find (a file under /proc
  // or /sys gives its contents, whatever size it reports); the position
  // becomes 0. Throws as the source's reads do, and then holds exactly the
  // bytes read before the failure; EFOpenError for a file that cannot be
  // opened.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const AnsiString& fileName);
  // Writes the whole contents to destination at its position, or to a file
  // created or emptied for it (EFCreateError when it cannot be created).
  void SaveToStream(TStream& destination) const;
  void SaveToFile(const AnsiString& fileName) const;

 private:
  std::vector<unsigned char> bytes_;
  std::int64_t position_ = 0;
};

namespace detail {
class HandleStreamWindow;
}  // namespace detail

// A stream over an open file descriptor, read through a buffer of its own.
//
// The stream reads ahead, up to 64 KB at a time, and serves reads, seeks
// and the stream engine from what it holds; Position, Seek, Read, Write and
// Size all see the logical position, just after the last byte read or
// written, as an unbuffered stream would. Writes go to the descriptor at
// once (on a seekable one the bytes read ahead are dropped first, so that
// what is read next comes from the file), so a write error is raised by the
// Write that meets it, and nothing is left for the destructor to write or
// to lose.
//
// A descriptor that cannot seek (a pipe, a FIFO, a terminal, a socket) is
// read as it comes: Position counts the bytes read and written through the
// stream, a Seek may move only within the bytes the buffer still holds, and
// any other Seek, a Seek from the end, and Size throw EStreamError "Stream
// cannot seek". TMemoryStream::LoadFromStream and CopyFrom(source, 0) read
// such a stream from its position to its end.
//
// A Read from a file or a device that seeks goes on to the count or the
// end; from a descriptor that cannot seek (a pipe, a socket, a terminal) it
// returns once some bytes have come, as read(2) does, so a program talking
// to a peer gets the answer the peer sent. When the descriptor fails (a
// socket's receive timeout, a non-blocking descriptor with nothing to give),
// a Read that has bytes to deliver returns them, and the next one raises
// EReadError; a failed read moves nothing, so the stream reads on from
// Position once more has come.
//
// Bytes read ahead are not read again: a change that another descriptor
// makes to them is seen after a Seek outside them or a Flush. While the
// stream is in use, nothing else should move the descriptor's offset, which
// runs ahead of Position by the bytes read ahead; Flush, or destroying the
// stream, sets it back to Position.
class BRINDLE_API THandleStream : public TStream {
 public:
  // Reads and writes handle, which stays the caller's: the stream never
  // closes it. Does not throw; a descriptor that is not open fails at the
  // first Read with EReadError and at the first Write with EWriteError.
  explicit THandleStream(int handle) noexcept;
  // Sets a seekable descriptor's offset back to Position (unless the stream
  // was flushed and not used since); never throws.
  ~THandleStream() override;

  // Read throws EReadError when the descriptor fails before it gave a byte,
  // Write EWriteError.
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // A position before the beginning throws EStreamError "Invalid stream
  // position"; one that the descriptor cannot reach, "Stream cannot seek".
  // After a Flush, and until the next Read or Write, a Seek moves Position
  // alone and leaves the descriptor's offset where the caller put it.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Position() const override { return position_; }
  // The file's size; EStreamError "Stream cannot seek" when the descriptor
  // cannot seek or cannot tell (one closed under the stream).
  std::int64_t Size() const override;

  // Cuts or extends the file to newSize bytes; a position past the new end
  // moves back to it. Throws EWriteError on failure.
  void SetSize(std::int64_t newSize);
  // Sets a seekable descriptor's offset to Position and drops the bytes read
  // ahead, so that the descriptor can be read or written directly from
  // there; the stream's next Read or Write goes on from Position, and a
  // stream destroyed without one leaves the offset as the caller left it.
  // Bytes read ahead from a descriptor that cannot seek stay in the stream.
  // Throws EStreamError when the offset cannot be set.
  void Flush();

  int Handle() const noexcept { return handle_; }
  // Whether the descriptor can seek (a file or a seekable device).
  bool CanSeek() const noexcept { return seekable_; }
  // Whether the descriptor is a regular file (not a pipe, socket or device).
  bool IsRegularFile() const noexcept { return regularFile_; }

 protected:
  // For a class that opened handle itself: owned, it is closed with the stream.
  THandleStream(int handle, bool owned) noexcept;

 private:
  friend class detail::HandleStreamWindow;

  std::size_t FillBuffer(std::int64_t keep);
  std::size_t ReadDevice(void* buffer, std::size_t count);
  bool MoveDeviceTo(std::int64_t offset) noexcept;
  std::int64_t LocateOnDevice(std::int64_t offset, int whence) noexcept;
  void DropBuffer() noexcept;

  int handle_;
  bool owned_;
  bool seekable_ = false;
  bool regularFile_ = false;
  bool appending_ = false;
  // The buffer holds bufferLength_ bytes from stream position bufferStart_;
  // position_ lies among them or just after them.
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t bufferLength_ = 0;
  std::size_t nextFill_ = 0;
  std::int64_t bufferStart_ = 0;
  std::int64_t position_ = 0;
  std::int64_t deviceOffset_ = 0;  // where a seekable descriptor's own offset stands, -1 unknown
  // The stream engine, reading a derived class one byte per Read, asks for
  // the bytes from here on to be kept across refills, so that it can step
  // back over a number's tail on a descriptor that cannot seek; -1 none.
  std::int64_t keepFrom_ = -1;
};

// A stream over a file opened by the exact path given (no shell, no
// expansion), buffered as THandleStream is; the file is closed with the
// stream. The low two bits of mode choose fmOpenRead, fmOpenWrite or
// fmOpenReadWrite; fmCreate creates the file or empties it. Throws
// EFCreateError "Cannot create file <name>" when the file cannot be created
// and EFOpenError "Cannot open file <name>" when it cannot be opened.
class BRINDLE_API TFileStream : public THandleStream {
 public:
  TFileStream(const AnsiString& fileName, std::uint16_t mode);

  const AnsiString& FileName() const noexcept { return fileName_; }

 private:
  AnsiString fileName_;
};

}  // namespace brindle
