// Brindle - the platform's streams: TStream, TMemoryStream and TFileStream
#pragma once

#include <cstdint>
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

  // Reads exactly count bytes, or throws EReadError "Stream read error".
  void ReadBuffer(void* buffer, std::int32_t count);
  // Writes exactly count bytes, or throws EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, std::int32_t count);
  // Copies count bytes from source's position into this stream; a count of 0
  // copies the whole of source from its beginning. Returns the bytes copied.
  // Throws EReadError when source runs short, EWriteError when this stream
  // takes less than it is given.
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
  // beginning) or of a file; the position becomes 0. Throws as the source's
  // reads do, and EFOpenError for a file that cannot be opened.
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

// A stream over a file opened by the exact path given (no shell, no
// expansion). The low two bits of mode choose fmOpenRead, fmOpenWrite or
// fmOpenReadWrite; fmCreate creates the file or empties it. Throws
// EFCreateError "Cannot create file <name>" when the file cannot be created
// and EFOpenError "Cannot open file <name>" when it cannot be opened.
class BRINDLE_API TFileStream : public TStream {
 public:
  TFileStream(const AnsiString& fileName, std::uint16_t mode);
  ~TFileStream() override;

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Position() const override;
  std::int64_t Size() const override;

  // Cuts or extends the file to newSize bytes; throws EWriteError on failure.
  void SetSize(std::int64_t newSize);

  const AnsiString& FileName() const noexcept { return fileName_; }
  int Handle() const noexcept { return handle_; }
  // Whether the file is a regular file (not a pipe, socket or device), whose
  // bytes read the same ahead of time as one at a time.
  bool IsRegularFile() const noexcept { return regularFile_; }

 private:
  AnsiString fileName_;
  int handle_ = -1;
  bool regularFile_ = false;
};

}  // namespace brindle
