// brindle-scan - reading one input (a file, standard input, a pipe) in chunks of whole lines
#include "cli/input_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/diagnostics.h"
#include "cli/line_splitter.h"

namespace brindle::cli {

namespace {

[[noreturn]] void Fail(const std::string& name, int error) {
  throw InputError("cannot read '" + name + "': " + std::strerror(error));
}

// Bytes read past a chunk's nominal end to find the line end that closes
// it; what is left over waits for the next chunk. Small, because it is
// copied there.
constexpr std::size_t ReadAhead = std::size_t{16} << 10;
// A chunk's buffer starts at most this large and grows with what it holds.
constexpr std::size_t FirstCapacity = std::size_t{1} << 20;

std::size_t SaturatingAdd(std::size_t a, std::size_t b) noexcept {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd, bool owned) noexcept : fd_(fd), owned_(owned) {}
  ~FileDescriptor() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_), owned_(other.owned_) { other.owned_ = false; }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const noexcept { return fd_; }

 private:
  int fd_;
  bool owned_;
};

// Any input, read with read(2) into the chunks' own buffers. A regular file
// is read so too, not mapped: a mapping turns a file that shrinks under it
// (logrotate's copytruncate) into SIGBUS, while a read simply ends, and the
// end can be checked against the size the file had.
class ReadInput final : public InputSource {
 public:
  ReadInput(std::string name, FileDescriptor fd, bool regular, std::optional<std::uint64_t> size,
            std::size_t maxLineBytes)
      : InputSource(std::move(name), size), fd_(std::move(fd)), regular_(regular), maxLine_(maxLineBytes) {}

  bool NextChunk(Chunk& chunk, std::size_t nominal) override;
  bool WouldWait() override;

 private:
  // Whether a read would return at once.
  bool Readable() const noexcept {
    pollfd p{fd_.Get(), POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;  // an error too: the read will tell
  }
  // Reads once into buffer; counts the bytes, or marks the end.
  std::size_t ReadSome(char* buffer, std::size_t room);
  // Gives room for more bytes after filled, up to limit in all.
  static void Grow(Chunk& chunk, std::size_t filled, std::size_t limit);
  // The buffer holds the first filled bytes of a line longer than the
  // limit, without its end: reads on to its end, keeping nothing of it.
  bool SkipLongLine(Chunk& chunk, std::size_t filled);
  bool Hand(Chunk& chunk, std::size_t end, std::size_t filled);
  [[noreturn]] void FailShrunk();

  FileDescriptor fd_;
  bool regular_;
  std::size_t maxLine_;
  std::string carry_;         // bytes read past the last chunk's end
  std::uint64_t offset_ = 0;  // of the next chunk
  std::uint64_t read_ = 0;    // bytes read so far
  bool ended_ = false;
  bool shrunk_ = false;
  int pendingError_ = 0;
};

std::size_t ReadInput::ReadSome(char* buffer, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), buffer, room);
    if (n > 0) {
      read_ += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      pendingError_ = errno;
    } else if (regular_ && read_ < Size().value_or(0)) {
      // The file ended before the size it had: it shrank under us.
      shrunk_ = true;
    }
    ended_ = true;
    return 0;
  }
}

void ReadInput::Grow(Chunk& chunk, std::size_t filled, std::size_t limit) {
  const std::size_t capacity = std::min(std::max(2 * chunk.Capacity, filled + ReadAhead), limit);
  auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
  if (filled != 0) std::memcpy(bigger.get(), chunk.Buffer.get(), filled);
  chunk.Buffer = std::move(bigger);
  chunk.Capacity = capacity;
}

void ReadInput::FailShrunk() {
  struct stat info {};
  const std::uint64_t now = ::fstat(fd_.Get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  throw InputError("'" + Name() + "' shrank from " + std::to_string(Size().value_or(0)) + " to " + std::to_string(now) +
                   " bytes while it was read; only its lines before byte " + std::to_string(offset_) + " were scanned");
}

bool ReadInput::Hand(Chunk& chunk, std::size_t end, std::size_t filled) {
  carry_.assign(chunk.Buffer.get() + end, filled - end);
  chunk.Bytes = std::string_view(chunk.Buffer.get(), end);
  chunk.Offset = offset_;
  chunk.LineTooLong = false;
  chunk.SkippedBytes = 0;
  offset_ += end;
  return true;
}

bool ReadInput::WouldWait() {
  if (regular_) return false;
  // What has arrived joins what the last chunk left, up to a line end; no
  // more than the limit of a line, which NextChunk then deals with.
  const std::size_t tooLong = SaturatingAdd(maxLine_, 1);
  std::size_t searched = 0;
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a search of bytes, which no terminator ends
  while (!ended_ && std::memchr(carry_.data() + searched, '\n', carry_.size() - searched) == nullptr) {
    if (carry_.size() > tooLong || !Readable()) break;
    searched = carry_.size();
    char piece[ReadAhead];
    const std::size_t n = ReadSome(piece, sizeof piece);
    carry_.append(piece, n);
  }
  return !ended_ && std::memchr(carry_.data(), '\n', carry_.size()) == nullptr && carry_.size() <= tooLong;
}

bool ReadInput::NextChunk(Chunk& chunk, std::size_t nominal) {
  // A failure is reported once the lines read before it were handed out.
  if (ended_ && carry_.empty()) {
    if (pendingError_ != 0) Fail(Name(), std::exchange(pendingError_, 0));
    if (shrunk_) FailShrunk();
    return false;
  }
  if (nominal == 0) nominal = 1;

  // The buffer: what the last chunk left over, then room to read; it grows
  // as the chunk needs. One that a long line made large is given back.
  const std::size_t wanted = std::max(std::min(nominal, FirstCapacity), carry_.size()) + ReadAhead;
  if (chunk.Capacity <= carry_.size() || chunk.Capacity > 4 * std::max(wanted, nominal + ReadAhead)) {
    chunk.Buffer = std::make_unique_for_overwrite<char[]>(wanted);
    chunk.Capacity = wanted;
  }
  std::size_t filled = carry_.size();
  if (filled != 0) std::memcpy(chunk.Buffer.get(), carry_.data(), filled);
  carry_.clear();

  std::size_t searched = 0;   // bytes searched for line ends so far
  std::size_t lineStart = 0;  // just after the last line end found
  for (;;) {
    char* const buffer = chunk.Buffer.get();
    // The chunk ends at the first line end at or past its nominal size.
    if (filled >= nominal) {
      const std::size_t from = std::max(searched, nominal - 1);
      if (const void* found = std::memchr(buffer + from, '\n', filled - from)) {
        return Hand(chunk, static_cast<std::size_t>(static_cast<const char*>(found) - buffer) + 1, filled);
      }
    }
    if (const std::size_t whole = WholeLinesLength(std::string_view(buffer + searched, filled - searched))) {
      lineStart = searched + whole;
    }
    searched = filled;

    // A line longer than the limit, even with a CR before its end that a
    // line drops: the whole lines before it first, then the line skipped.
    if (filled - lineStart > SaturatingAdd(maxLine_, 1)) {
      if (lineStart != 0) return Hand(chunk, lineStart, filled);
      return SkipLongLine(chunk, filled);
    }
    if (ended_) {
      // After a failure the piece of a line read last is cut short: it is dropped.
      const std::size_t end = pendingError_ != 0 || shrunk_ ? lineStart : filled;
      if (end == 0) {
        if (pendingError_ != 0) Fail(Name(), std::exchange(pendingError_, 0));
        if (shrunk_) FailShrunk();
        return false;
      }
      Hand(chunk, end, end);
      return true;
    }
    // An input that waits: the whole lines it gave so far are handed out now.
    if (!regular_ && lineStart != 0 && !Readable()) return Hand(chunk, lineStart, filled);

    if (filled == chunk.Capacity) {
      const std::size_t limit =
          SaturatingAdd(std::max(nominal, SaturatingAdd(lineStart, SaturatingAdd(maxLine_, 2))), ReadAhead);
      Grow(chunk, filled, limit);
    }
    filled += ReadSome(chunk.Buffer.get() + filled, chunk.Capacity - filled);
  }
}

bool ReadInput::SkipLongLine(Chunk& chunk, std::size_t filled) {
  std::uint64_t length = filled;  // of the line so far
  while (!ended_) {
    const std::size_t n = ReadSome(chunk.Buffer.get(), chunk.Capacity);
    if (n == 0) break;
    if (const void* found = std::memchr(chunk.Buffer.get(), '\n', n)) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - chunk.Buffer.get());
      carry_.assign(chunk.Buffer.get() + at + 1, n - at - 1);
      length += at + 1;
      break;
    }
    length += n;
  }
  chunk.Bytes = {};
  chunk.Offset = offset_;
  chunk.LineTooLong = true;
  chunk.SkippedBytes = length;
  offset_ += length;
  return true;
}

}  // namespace

std::unique_ptr<InputSource> InputSource::Open(const std::string& path, std::size_t maxLineBytes) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? std::string(StandardInputName) : Printable(path);
  int fd = 0;
  if (!standardInput) {
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(name, errno);
  }
  FileDescriptor file(fd, !standardInput);

  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail(name, errno);
  if (S_ISDIR(info.st_mode)) Fail(name, EISDIR);

  // The size of a regular file, from where its reading starts (standard
  // input may be one, part read). Files under /proc say 0 and hold more.
  const bool regular = S_ISREG(info.st_mode);
  std::optional<std::uint64_t> size;
  if (regular && info.st_size > 0) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    size = static_cast<std::uint64_t>(info.st_size - (at > 0 ? at : 0));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return std::make_unique<ReadInput>(name, std::move(file), regular, size, maxLineBytes);
}

}  // namespace brindle::cli
