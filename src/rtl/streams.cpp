// Brindle - the platform's streams over memory and over files
#include "brindle/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "brindle/exceptions.h"

namespace brindle {

namespace {

constexpr const char* InvalidPositionMessage = "Invalid stream position";

// The position origin plus offset, refusing one before the beginning and
// one that does not fit 64 bits.
std::int64_t TargetPosition(std::int64_t base, std::int64_t offset) {
  std::int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) throw EStreamError(InvalidPositionMessage);
  return target;
}

}  // namespace

// ---------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int32_t ChunkSize = 64 * 1024;
  char chunk[ChunkSize];
  const std::int64_t total = count;
  while (count > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, ChunkSize));
    source.ReadBuffer(chunk, n);
    WriteBuffer(chunk, n);
    count -= n;
  }
  return total;
}

// ---------------------------------------------------------------------------
// TMemoryStream

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  const std::int64_t available = Size() - position_;
  if (count <= 0 || available <= 0) return 0;
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, available));
  std::memmove(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));  // the buffer may be the stream's own
  position_ += n;
  return n;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  if (position_ > std::numeric_limits<std::int64_t>::max() - count) throw std::bad_alloc();
  const std::int64_t end = position_ + count;
  // The source may be this stream's own bytes, which growing moves.
  const auto* source = static_cast<const unsigned char*>(buffer);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(source);
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(bytes_.data());
  const bool inside = !bytes_.empty() && address >= first && address < first + bytes_.size();
  const std::size_t offset = inside ? address - first : 0;
  // resize() grows the capacity geometrically, so a run of small writes
  // costs amortised constant time per byte; a gap is filled with zeros.
  if (end > Size()) SetSize(end);
  if (inside) source = bytes_.data() + offset;
  std::memmove(bytes_.data() + position_, source, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = TargetPosition(0, offset); break;
    case soCurrent: position_ = TargetPosition(position_, offset); break;
    case soEnd: position_ = TargetPosition(Size(), offset); break;
    default: throw EStreamError(InvalidPositionMessage);
  }
  return position_;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  if (static_cast<std::uint64_t>(newSize) > bytes_.max_size()) throw std::bad_alloc();
  bytes_.resize(static_cast<std::size_t>(newSize));
  position_ = std::min(position_, newSize);
}

void TMemoryStream::Clear() noexcept {
  std::vector<unsigned char>().swap(bytes_);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t size = source.Size();
  SetSize(size);
  position_ = 0;
  // Read in chunks that fit a 32-bit count.
  std::int64_t done = 0;
  while (done < size) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(size - done, 1 << 30));
    source.ReadBuffer(bytes_.data() + done, n);
    done += n;
  }
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& destination) const {
  const std::int64_t size = Size();
  std::int64_t done = 0;
  while (done < size) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(size - done, 1 << 30));
    destination.WriteBuffer(bytes_.data() + done, n);
    done += n;
  }
}

void TMemoryStream::SaveToFile(const AnsiString& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const AnsiString& fileName, std::uint16_t mode) : fileName_(fileName) {
  const bool create = (mode & fmCreate) == fmCreate;
  const std::string_view name(fileName_);
  // A zero byte would end the path early and name another file.
  const bool nameUsable = name.find('\0') == std::string_view::npos;
  if (create) {
    if (nameUsable) {
      do handle_ = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      while (handle_ < 0 && errno == EINTR);
    }
    if (handle_ < 0) throw EFCreateError(AnsiString("Cannot create file ") + name);
    struct stat info;
    regularFile_ = ::fstat(handle_, &info) == 0 && S_ISREG(info.st_mode);
    return;
  }
  int flags;
  switch (mode & 3) {
    case fmOpenRead: flags = O_RDONLY; break;
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: throw EFOpenError(AnsiString("Cannot open file ") + name + " (invalid access mode)");
  }
  if (nameUsable) {
    do handle_ = ::open(fileName_.c_str(), flags | O_CLOEXEC);
    while (handle_ < 0 && errno == EINTR);
  }
  // A directory opens for reading on Linux but cannot be read as a stream.
  struct stat info;
  if (handle_ >= 0 && (::fstat(handle_, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(handle_);
    handle_ = -1;
  }
  if (handle_ < 0) throw EFOpenError(AnsiString("Cannot open file ") + name);
  regularFile_ = S_ISREG(info.st_mode);
}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(handle_, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError();
    }
    if (n == 0) break;
    done += static_cast<std::int32_t>(n);
  }
  return done;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::write(handle_, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError();
    }
    if (n == 0) break;
    done += static_cast<std::int32_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence;
  switch (origin) {
    case soBeginning: whence = SEEK_SET; break;
    case soCurrent: whence = SEEK_CUR; break;
    case soEnd: whence = SEEK_END; break;
    default: throw EStreamError(InvalidPositionMessage);
  }
  const off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
  if (result < 0) throw EStreamError(InvalidPositionMessage);
  return static_cast<std::int64_t>(result);
}

std::int64_t TFileStream::Position() const {
  const off_t result = ::lseek(handle_, 0, SEEK_CUR);
  return result < 0 ? 0 : static_cast<std::int64_t>(result);
}

std::int64_t TFileStream::Size() const {
  struct stat info;
  if (::fstat(handle_, &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_size);
}

void TFileStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  int rc;
  do rc = ::ftruncate(handle_, static_cast<off_t>(newSize));
  while (rc != 0 && errno == EINTR);
  if (rc != 0) throw EWriteError();
  if (Position() > newSize) Seek(newSize, soBeginning);
}

}  // namespace brindle
