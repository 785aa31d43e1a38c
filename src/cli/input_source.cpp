// brindle-scan - reading one input: a regular file memory-mapped, anything else (standard input, pipes) read in chunks
#include "cli/input_source.h"

#include <fcntl.h>
#include <sys/mman.h>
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

// A regular file mapped whole and cut at line ends.
class MappedInput final : public InputSource {
 public:
  MappedInput(std::string name, const char* data, std::size_t size)
      : InputSource(std::move(name), size), data_(data), size_(size) {}
  ~MappedInput() override { ::munmap(const_cast<char*>(data_), size_); }

  bool NextChunk(Chunk& chunk, std::size_t nominal) override {
    if (next_ >= size_) return false;
    const std::string_view all(data_, size_);
    const std::size_t end = ChunkEnd(all, next_, nominal);
    chunk.Bytes = all.substr(next_, end - next_);
    chunk.Offset = next_;
    next_ = end;
    return true;
  }

  void Done(const Chunk& chunk) noexcept override {
    // The pages wholly inside the chunk leave this process's memory; the
    // file's pages stay in the page cache, and a page another chunk still
    // reads is simply mapped again. So memory stays bounded by the chunks
    // in flight, not the file.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(chunk.Bytes.data());
    const std::uintptr_t from = (begin + page - 1) / page * page;
    const std::uintptr_t to = (begin + chunk.Bytes.size()) / page * page;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

// Anything read with read(2): the bytes after the last line end of one
// read wait for the next chunk.
class StreamInput final : public InputSource {
 public:
  StreamInput(std::string name, FileDescriptor fd, std::optional<std::uint64_t> size)
      : InputSource(std::move(name), size), fd_(std::move(fd)) {}

  bool NextChunk(Chunk& chunk, std::size_t nominal) override {
    // A read error is reported once the bytes read before it were handed out.
    if (pendingError_ != 0) Fail(Name(), std::exchange(pendingError_, 0));
    if (ended_ && tail_.empty()) return false;
    if (nominal == 0) nominal = 1;
    if (chunk.Capacity < std::max(nominal, tail_.size() + 1)) {
      chunk.Capacity = std::max(nominal, 2 * tail_.size() + 1);
      chunk.Buffer = std::make_unique_for_overwrite<char[]>(chunk.Capacity);
    }
    std::size_t filled = tail_.size();
    if (filled != 0) std::memcpy(chunk.Buffer.get(), tail_.data(), filled);
    tail_.clear();

    // Read until the chunk is full and holds a line end, or the input ends.
    std::size_t whole = 0;
    for (;;) {
      while (!ended_ && filled < chunk.Capacity) {
        const ssize_t n = ::read(fd_.Get(), chunk.Buffer.get() + filled, chunk.Capacity - filled);
        if (n > 0) {
          filled += static_cast<std::size_t>(n);
        } else if (n == 0) {
          ended_ = true;
        } else if (errno != EINTR) {
          pendingError_ = errno;
          ended_ = true;
        }
      }
      if (ended_) {
        whole = filled;
        break;
      }
      whole = WholeLinesLength(std::string_view(chunk.Buffer.get(), filled));
      if (whole != 0) break;
      // One line longer than the chunk: make room for more of it.
      auto bigger = std::make_unique_for_overwrite<char[]>(chunk.Capacity * 2);
      std::memcpy(bigger.get(), chunk.Buffer.get(), filled);
      chunk.Buffer = std::move(bigger);
      chunk.Capacity *= 2;
    }
    if (whole == 0) {
      if (pendingError_ != 0) Fail(Name(), std::exchange(pendingError_, 0));
      return false;
    }
    tail_.assign(chunk.Buffer.get() + whole, filled - whole);
    chunk.Bytes = std::string_view(chunk.Buffer.get(), whole);
    chunk.Offset = offset_;
    offset_ += whole;
    return true;
  }

 private:
  FileDescriptor fd_;
  std::string tail_;
  bool ended_ = false;
  int pendingError_ = 0;
  std::uint64_t offset_ = 0;
};

}  // namespace

std::unique_ptr<InputSource> InputSource::Open(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? std::string(StandardInputName) : path;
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

  if (!standardInput && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data != MAP_FAILED) {
      ::madvise(data, size, MADV_SEQUENTIAL);
      return std::make_unique<MappedInput>(name, static_cast<const char*>(data), size);
    }
    // A file that cannot be mapped is read instead.
  }
  std::optional<std::uint64_t> size;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    size = static_cast<std::uint64_t>(info.st_size - (at > 0 ? at : 0));
  }
  return std::make_unique<StreamInput>(name, std::move(file), size);
}

}  // namespace brindle::cli
