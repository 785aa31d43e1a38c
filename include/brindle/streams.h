// Brindle - the platform's streams: TStream, TMemoryStream and TFileStream
#pragma once

#include <cstdint>

namespace brindle {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

inline constexpr std::uint16_t fmCreate = 0xFF00, fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2;

// A sequence of bytes with a position.
class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes at the position; returns how many were read.
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // Writes count bytes at the position; returns how many were written.
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  // Moves the position; returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;
};

class TMemoryStream;
class TFileStream;

}  // namespace brindle
