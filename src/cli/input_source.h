// brindle-scan - reading one input (a file, standard input, a pipe) in chunks of whole lines
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::cli {

// An input that cannot be opened or read, or a file that shrank while it was
// read; the message names it.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A run of whole lines of one input (the input's last line may lack its
// end), in Buffer, which the chunk owns and which is reused from one chunk
// to the next. Or, with LineTooLong, one line longer than the input's limit,
// skipped: Bytes is then empty.
struct Chunk {
  std::string_view Bytes;
  std::uint64_t Offset = 0;  // of its first byte in the input
  bool LineTooLong = false;
  std::uint64_t SkippedBytes = 0;  // with LineTooLong: the line's length, with its end
  std::unique_ptr<char[]> Buffer;
  std::size_t Capacity = 0;
};

class InputSource {
 public:
  // Opens path, or standard input for "-". Lines longer than maxLineBytes
  // (without their line end) are not kept: each comes as a chunk of its
  // own with LineTooLong, so memory stays bounded by the limit. Throws
  // InputError "cannot read 'path': <reason>" when it cannot be opened, or
  // is a directory.
  static std::unique_ptr<InputSource> Open(const std::string& path,
                                           std::size_t maxLineBytes = std::numeric_limits<std::size_t>::max());
  virtual ~InputSource() = default;

  // The name diagnostics give it: the path, with control characters and
  // bytes outside UTF-8 shown as \xHH, or "(standard input)".
  const std::string& Name() const noexcept { return name_; }
  // The bytes there are to read, when known in advance (a regular file).
  std::optional<std::uint64_t> Size() const noexcept { return size_; }
  // Fills chunk with the next whole lines, about nominal bytes of them (a
  // line longer than that whole), and returns true; false at the end. From
  // an input that can wait (a pipe, a terminal), the whole lines there are
  // come out as soon as it waits, not once nominal bytes have arrived.
  // Throws InputError when reading fails, or when a regular file turns out
  // to have shrunk while it was read; the chunks before stay valid, and the
  // piece of a line that the failure cut off is not handed out.
  virtual bool NextChunk(Chunk& chunk, std::size_t nominal) = 0;
  // Whether NextChunk would now wait for input to arrive: it has no whole
  // line to hand out. What has arrived is taken in to tell, so a piece of a
  // line does not count as something to hand out.
  virtual bool WouldWait() = 0;

 protected:
  InputSource(std::string name, std::optional<std::uint64_t> size) : name_(std::move(name)), size_(size) {}

 private:
  std::string name_;
  std::optional<std::uint64_t> size_;
};

}  // namespace brindle::cli
