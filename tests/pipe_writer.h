// Brindle tests - a pipe fed from a thread of its own, for the streams that cannot seek
#pragma once

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brindle {

// A pipe whose writer sends the bytes from a thread of its own, piece bytes
// per write, then closes its end. The read end is the test's to read, and is
// closed with the PipeWriter, after the rest is drained so that a writer
// blocked on a full pipe can finish.
class PipeWriter {
 public:
  explicit PipeWriter(std::string bytes, std::size_t piece = 4096) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe() failed");
    readEnd_ = fds[0];
    writer_ = std::thread([fd = fds[1], bytes = std::move(bytes), piece] {
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(piece, bytes.size() - done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  // Writes each of pieces only once the reader has taken everything
  // written before it, so that each piece comes with a read of its own.
  explicit PipeWriter(std::vector<std::string> pieces) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe() failed");
    readEnd_ = fds[0];
    writer_ = std::thread([fd = fds[1], readEnd = fds[0], pieces = std::move(pieces)] {
      for (const std::string& piece : pieces) {
        for (int waiting = 0; waiting < 5000; ++waiting) {
          int unread = 0;
          if (::ioctl(readEnd, FIONREAD, &unread) != 0 || unread == 0) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
      }
      ::close(fd);
    });
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;
  ~PipeWriter() {
    char sink[4096];
    while (::read(readEnd_, sink, sizeof sink) > 0) {
    }
    writer_.join();
    ::close(readEnd_);
  }

  int ReadEnd() const noexcept { return readEnd_; }

 private:
  int readEnd_ = -1;
  std::thread writer_;
};

}  // namespace brindle
