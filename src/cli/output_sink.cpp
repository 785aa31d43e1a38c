// brindle-scan - writing to standard output and standard error, ending quietly on a closed pipe
#include "cli/output_sink.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace brindle::cli {

void EndOnBrokenPipe() noexcept {
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGPIPE);
  // Not reached where signals are delivered; the shell's status for SIGPIPE.
  ::_exit(128 + SIGPIPE);
}

void OutputSink::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE) EndOnBrokenPipe();
    throw WriteError("write error on " + std::string(name_) + ": " + std::strerror(errno));
  }
}

}  // namespace brindle::cli
