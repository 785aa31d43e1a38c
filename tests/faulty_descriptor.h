// Brindle tests - descriptors that give what the test sends and then fail, as sockets and pipes do
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace brindle {

// A descriptor whose writing end the test holds open, so that a read past
// what was sent fails rather than finding the end: a socket whose receive
// times out (SO_RCVTIMEO, EAGAIN after the timeout), or a pipe whose reading
// end does not block (EAGAIN at once). A socket with a long timeout is an
// interactive peer: a read that waits for more than the peer said fails
// after the timeout instead of hanging the test.
enum class Faulty { TimedSocket, NonBlockingPipe };

inline const char* NameOf(Faulty kind) {
  return kind == Faulty::TimedSocket ? "a socket with a receive timeout" : "a non-blocking pipe";
}

class FaultyDescriptor {
 public:
  explicit FaultyDescriptor(Faulty kind, timeval timeout = {0, 50000}) {
    int fds[2];
    if (kind == Faulty::TimedSocket) {
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair() failed");
      ::setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    } else {
      if (::pipe(fds) != 0) throw std::runtime_error("pipe() failed");
      ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    }
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
  }
  FaultyDescriptor(const FaultyDescriptor&) = delete;
  FaultyDescriptor& operator=(const FaultyDescriptor&) = delete;
  ~FaultyDescriptor() {
    ::close(readEnd_);
    ::close(writeEnd_);
  }

  int ReadEnd() const noexcept { return readEnd_; }
  // Sends all of bytes; false when the descriptor took less.
  bool Send(std::string_view bytes) {
    return ::write(writeEnd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

}  // namespace brindle
