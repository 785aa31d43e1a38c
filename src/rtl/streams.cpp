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

// A stream that can only be read from where it stands to its end: a
// THandleStream over a descriptor that cannot seek.
bool ReadsOnlyForward(const TStream& stream) noexcept {
  const auto* handle = dynamic_cast<const THandleStream*>(&stream);
  return handle != nullptr && !handle->CanSeek();
}

// How far a whole source is read: to the end its reads find (a file under
// /proc says size 0 and one under /sys 4096, whatever they hold), except on
// a device that seeks but is not a regular file (/dev/zero, a disk), which
// may never end and is read to the size it reports. -1 for no limit.
std::int64_t WholeSourceLimit(const TStream& source) {
  const auto* handle = dynamic_cast<const THandleStream*>(&source);
  if (handle == nullptr || !handle->CanSeek() || handle->IsRegularFile()) return -1;
  return source.Size();
}

}  // namespace

// ---------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  // A descriptor that cannot seek gives what has come at each Read.
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    const std::int32_t n = Read(out, count);
    if (n <= 0) throw EReadError();
    out += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  constexpr std::int32_t ChunkSize = 64 * 1024;
  char chunk[ChunkSize];
  // The whole of a source is read to its end (see WholeSourceLimit).
  const bool whole = count == 0;
  if (whole && !ReadsOnlyForward(source)) source.SetPosition(0);
  const std::int64_t limit = whole ? WholeSourceLimit(source) : count;
  // Each chunk read is written before the next is asked for, so a source
  // that fails leaves everything it gave in this stream.
  std::int64_t copied = 0;
  while (limit < 0 || copied < limit) {
    const std::int64_t left = limit < 0 ? ChunkSize : limit - copied;
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(left, ChunkSize));
    const std::int32_t n = source.Read(chunk, wanted);
    if (n <= 0) {
      if (whole) break;
      throw EReadError();
    }
    WriteBuffer(chunk, n);
    copied += n;
  }
  return whole ? copied : count;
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
  if (&source == this) {
    position_ = 0;
    return;
  }
  // A seekable source is read from its beginning, to its end (see
  // WholeSourceLimit). Its size is then only a hint for the room to take,
  // as a file may say less or grow while it is read: one byte more than the
  // hint lets the read that finds the end land without growing.
  std::size_t room = std::size_t{64} * 1024;
  std::int64_t limit = -1;
  if (!ReadsOnlyForward(source)) {
    source.SetPosition(0);
    const std::int64_t size = source.Size();
    limit = WholeSourceLimit(source);
    if (size >= 0 && static_cast<std::uint64_t>(size) < bytes_.max_size()) {
      room = static_cast<std::size_t>(size) + (limit < 0 ? 1 : 0);
    }
  }
  bytes_.clear();
  position_ = 0;
  std::size_t held = 0;
  try {
    bytes_.resize(room);
    while (limit < 0 || held < static_cast<std::size_t>(limit)) {
      // Grown geometrically, so a source of unknown size costs amortised
      // constant time per byte; each Read fits a 32-bit count.
      if (held == bytes_.size()) bytes_.resize(held + std::max<std::size_t>(held, std::size_t{64} * 1024));
      std::size_t wanted = std::min<std::size_t>(bytes_.size() - held, 1 << 30);
      if (limit >= 0) wanted = std::min(wanted, static_cast<std::size_t>(limit) - held);
      const std::int32_t n = source.Read(bytes_.data() + held, static_cast<std::int32_t>(wanted));
      if (n <= 0) break;
      held += static_cast<std::size_t>(n);
    }
  } catch (...) {
    bytes_.resize(held);  // what was read stays, and nothing else
    throw;
  }
  bytes_.resize(held);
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
// THandleStream

namespace {

constexpr const char* CannotSeekMessage = "Stream cannot seek";

// The buffer's size, and the first fill after a seek: a scan usually reads
// a few bytes and a sequential reader many, so each fill that follows the
// one before doubles, up to the whole buffer.
constexpr std::size_t BufferSize = std::size_t{64} * 1024;
constexpr std::size_t FirstFill = std::size_t{4} * 1024;

// The descriptor's offset when the stream does not know it, after a Flush.
constexpr std::int64_t UnknownOffset = -1;

}  // namespace

THandleStream::THandleStream(int handle) noexcept : THandleStream(handle, false) {}

THandleStream::THandleStream(int handle, bool owned) noexcept : handle_(handle), owned_(owned), nextFill_(FirstFill) {
  struct stat info;
  regularFile_ = ::fstat(handle_, &info) == 0 && S_ISREG(info.st_mode);
  const off_t offset = ::lseek(handle_, 0, SEEK_CUR);
  seekable_ = offset >= 0;
  if (seekable_) position_ = bufferStart_ = deviceOffset_ = static_cast<std::int64_t>(offset);
  const int flags = ::fcntl(handle_, F_GETFL);
  appending_ = flags >= 0 && (flags & O_APPEND) != 0;
}

THandleStream::~THandleStream() {
  if (owned_) {
    ::close(handle_);
  } else if (seekable_ && deviceOffset_ >= 0 && deviceOffset_ != position_) {
    ::lseek(handle_, static_cast<off_t>(position_), SEEK_SET);  // best effort: a destructor reports nothing
  }
}

void THandleStream::DropBuffer() noexcept {
  bufferStart_ = position_;
  bufferLength_ = 0;
  nextFill_ = FirstFill;
}

// Sets a seekable descriptor's offset; false when it cannot be set.
bool THandleStream::MoveDeviceTo(std::int64_t offset) noexcept {
  if (deviceOffset_ == offset && deviceOffset_ >= 0) return true;
  const off_t result = ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET);
  if (result < 0) return false;
  deviceOffset_ = static_cast<std::int64_t>(result);
  return true;
}

// Where offset from whence lands on a seekable descriptor: the offset, or
// -1 when the descriptor cannot go there. The descriptor is left there,
// except after a Flush, when its offset is the caller's until the stream
// next reads or writes and is put back.
std::int64_t THandleStream::LocateOnDevice(std::int64_t offset, int whence) noexcept {
  if (deviceOffset_ != UnknownOffset) {
    const off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
    if (result >= 0) deviceOffset_ = static_cast<std::int64_t>(result);
    return result;
  }
  const off_t callers = ::lseek(handle_, 0, SEEK_CUR);
  const off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
  if (callers >= 0 && result >= 0) ::lseek(handle_, callers, SEEK_SET);
  return result;
}

// One read from the descriptor, at its offset: the bytes read, 0 at the end.
std::size_t THandleStream::ReadDevice(void* buffer, std::size_t count) {
  // A read of more than 2 GB at once is cut to the count Linux takes.
  count = std::min<std::size_t>(count, 0x7ffff000);
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, count);
    if (n >= 0) {
      if (seekable_) deviceOffset_ += n;
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) throw EReadError();
  }
}

std::size_t THandleStream::FillBuffer(std::int64_t keep) {
  const std::int64_t end = bufferStart_ + static_cast<std::int64_t>(bufferLength_);
  const auto kept = static_cast<std::size_t>(end - keep);
  const unsigned char* const from = buffer_ ? buffer_.get() + (keep - bufferStart_) : nullptr;
  // A kept run that fills the buffer (a field longer than it) doubles it; a
  // buffer grown so is given back once its run is done.
  std::size_t capacity = capacity_;
  if (capacity == 0) {  // NOLINT(bugprone-branch-clone): a first buffer and a shrunk one, each of BufferSize
    capacity = BufferSize;
  } else if (kept == capacity) {
    capacity *= 2;
  } else if (capacity > BufferSize && kept < BufferSize) {
    capacity = BufferSize;
  }
  if (capacity != capacity_) {
    auto larger = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (kept != 0) std::memcpy(larger.get(), from, kept);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  } else if (kept != 0 && from != buffer_.get()) {
    std::memmove(buffer_.get(), from, kept);
  }
  bufferStart_ = keep;
  bufferLength_ = kept;

  if (seekable_ && !MoveDeviceTo(end)) throw EReadError();
  const std::size_t n = ReadDevice(buffer_.get() + kept, std::min(capacity_ - kept, nextFill_));
  bufferLength_ += n;
  if (nextFill_ < BufferSize) nextFill_ *= 2;
  return n;
}

std::int32_t THandleStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  const auto wanted = static_cast<std::size_t>(count);
  std::size_t done = 0;
  try {
    for (;;) {
      // What the buffer holds.
      const auto index = static_cast<std::size_t>(position_ - bufferStart_);
      const std::size_t n = std::min(bufferLength_ - index, wanted - done);
      if (n != 0) std::memcpy(out + done, buffer_.get() + index, n);
      done += n;
      position_ += static_cast<std::int64_t>(n);
      // A file or a device that seeks is read to the count or its end. One
      // that cannot seek returns what has come, as read(2) does: a pipe, a
      // socket or a terminal may send no more until it is answered.
      if (done == wanted || (done != 0 && !seekable_)) break;
      if (wanted - done >= BufferSize) {
        // A large read goes straight into the caller's buffer; the buffer,
        // empty, follows the position after every device read.
        if (seekable_ && !MoveDeviceTo(position_)) throw EReadError();
        DropBuffer();
        const std::size_t got = ReadDevice(out + done, wanted - done);
        done += got;
        position_ += static_cast<std::int64_t>(got);
        bufferStart_ = position_;
        if (got == 0) break;
        continue;
      }
      // Bytes that a reader asked to keep stay in the buffer across the refill.
      const std::int64_t keep = keepFrom_ < 0 ? position_ : std::clamp(keepFrom_, bufferStart_, position_);
      if (FillBuffer(keep) == 0) break;
    }
  } catch (...) {
    // The bytes delivered before the device failed are the caller's: the
    // count says how many, and the next Read meets the failure afresh.
    if (done == 0) throw;
  }
  return static_cast<std::int32_t>(done);
}

std::int32_t THandleStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  if (seekable_) {
    // The write lands at Position, over bytes the buffer may hold: they go.
    if (!MoveDeviceTo(position_)) throw EWriteError();
    DropBuffer();
  }
  std::int32_t done = 0;
  bool failed = false;
  while (done < count) {
    const ssize_t n = ::write(handle_, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    done += static_cast<std::int32_t>(n);
  }
  // The position moves past what was written, also when the device failed after some.
  if (seekable_) {
    // A descriptor opened for appending wrote at the end of the file, not at Position.
    const off_t offset = appending_ ? ::lseek(handle_, 0, SEEK_CUR) : -1;
    position_ = deviceOffset_ = offset >= 0 ? static_cast<std::int64_t>(offset) : position_ + done;
    DropBuffer();
  } else {
    // The bytes read ahead from a device that cannot seek are still to come.
    position_ += done;
    bufferStart_ += done;
  }
  if (failed) throw EWriteError();
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = position_; break;
    case soEnd: {
      if (!seekable_) throw EStreamError(CannotSeekMessage);
      base = LocateOnDevice(0, SEEK_END);
      if (base < 0) throw EStreamError(CannotSeekMessage);
      break;
    }
    default: throw EStreamError(InvalidPositionMessage);
  }
  const std::int64_t target = TargetPosition(base, offset);
  // Within the buffer, or just after it: no system call.
  if (target >= bufferStart_ && target <= bufferStart_ + static_cast<std::int64_t>(bufferLength_)) {
    position_ = target;
    return position_;
  }
  if (!seekable_ || LocateOnDevice(target, SEEK_SET) < 0) throw EStreamError(CannotSeekMessage);
  position_ = target;
  DropBuffer();
  return position_;
}

std::int64_t THandleStream::Size() const {
  if (!seekable_) throw EStreamError(CannotSeekMessage);
  struct stat info;
  if (::fstat(handle_, &info) != 0) throw EStreamError(CannotSeekMessage);
  return static_cast<std::int64_t>(info.st_size);
}

void THandleStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  int rc;
  do rc = ::ftruncate(handle_, static_cast<off_t>(newSize));
  while (rc != 0 && errno == EINTR);
  if (rc != 0) throw EWriteError();
  // The bytes read ahead may lie past the new end.
  if (position_ > newSize) position_ = newSize;
  DropBuffer();
}

void THandleStream::Flush() {
  if (!seekable_) return;
  if (!MoveDeviceTo(position_)) throw EStreamError(InvalidPositionMessage);
  DropBuffer();
  // The descriptor is the caller's again until the stream next reads or
  // writes, which then moves it to Position first.
  deviceOffset_ = UnknownOffset;
}

// ---------------------------------------------------------------------------
// TFileStream

namespace {

// Opens fileName for TFileStream; returns the descriptor or throws.
int OpenFile(const AnsiString& fileName, std::uint16_t mode) {
  const bool create = (mode & fmCreate) == fmCreate;
  const std::string_view name(fileName);
  // A zero byte would end the path early and name another file.
  const bool nameUsable = name.find('\0') == std::string_view::npos;
  int handle = -1;
  if (create) {
    if (nameUsable) {
      do handle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      while (handle < 0 && errno == EINTR);
    }
    if (handle < 0) throw EFCreateError(AnsiString("Cannot create file ") + name);
    return handle;
  }
  int flags;
  switch (mode & 3) {
    case fmOpenRead: flags = O_RDONLY; break;
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: throw EFOpenError(AnsiString("Cannot open file ") + name + " (invalid access mode)");
  }
  if (nameUsable) {
    do handle = ::open(fileName.c_str(), flags | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
  }
  // A directory opens for reading on Linux but cannot be read as a stream.
  struct stat info;
  if (handle >= 0 && (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(handle);
    handle = -1;
  }
  if (handle < 0) throw EFOpenError(AnsiString("Cannot open file ") + name);
  return handle;
}

}  // namespace

TFileStream::TFileStream(const AnsiString& fileName, std::uint16_t mode)
    : THandleStream(OpenFile(fileName, mode), true), fileName_(fileName) {}

}  // namespace brindle
