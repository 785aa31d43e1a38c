// brindle-scan - reading one input: a regular file memory-mapped, anything else (standard input, pipes) read in chunks
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::cli {

// An input that cannot be opened or read; the message names it.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A run of whole lines of one input (the input's last line may lack its
// end). Bytes views either the input's mapping or Buffer, which the chunk
// owns and which is reused from one chunk to the next.
struct Chunk {
  std::string_view Bytes;
  std::uint64_t Offset = 0;  // of its first byte in the input
  std::unique_ptr<char[]> Buffer;
  std::size_t Capacity = 0;
};

class InputSource {
 public:
  // Opens path, or standard input for "-". A regular file that is not
  // empty is mapped; standard input, pipes, devices and empty files (those
  // under /proc among them) are read. Throws InputError "cannot read
  // 'path': <reason>" when it cannot be opened, or is a directory.
  static std::unique_ptr<InputSource> Open(const std::string& path);
  virtual ~InputSource() = default;

  // The name diagnostics give it: the path, or "(standard input)".
  const std::string& Name() const noexcept { return name_; }
  // The bytes there are to read, when known in advance.
  std::optional<std::uint64_t> Size() const noexcept { return size_; }
  // Fills chunk with the next whole lines, about nominal bytes of them (a
  // line longer than that whole), and returns true; false at the end.
  // Throws InputError when reading fails; the chunks before stay valid.
  virtual bool NextChunk(Chunk& chunk, std::size_t nominal) = 0;
  // Says that the chunk's bytes are no longer needed, so a mapping can
  // give back their pages.
  virtual void Done(const Chunk& chunk) noexcept { (void)chunk; }

 protected:
  InputSource(std::string name, std::optional<std::uint64_t> size) : name_(std::move(name)), size_(size) {}

 private:
  std::string name_;
  std::optional<std::uint64_t> size_;
};

}  // namespace brindle::cli
