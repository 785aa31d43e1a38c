// brindle-scan - writing to standard output and standard error, ending quietly on a closed pipe
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::cli {

// A write that failed for a reason other than a closed pipe (a full disk,
// say); the message names the stream and the reason.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes whole byte runs to a file descriptor. When the reader has gone (a
// closed pipe, as under `| head`), the process ends at once and quietly by
// SIGPIPE, as standard tools do: the write raises it where its default
// action is in force, and where it was ignored (EPIPE) the default action
// is put back and the signal raised. Other failures throw WriteError.
class OutputSink {
 public:
  OutputSink(int fd, std::string_view name) noexcept : fd_(fd), name_(name) {}
  int Descriptor() const noexcept { return fd_; }
  void Write(std::string_view bytes) const;

 private:
  int fd_;
  std::string_view name_;
};

// Ends the process by SIGPIPE with its default action.
[[noreturn]] void EndOnBrokenPipe() noexcept;

// Runs a command's body and returns its status; a failed write or want of
// memory that leaves it is told on err ("brindle-scan: <what>") and gives
// status 2, as does a failure of err itself.
template <class Body>
int RunReportingFailures(const OutputSink& err, Body&& body) {
  const auto tell = [&err](const std::string& what) {
    try {
      err.Write("brindle-scan: " + what + "\n");
    } catch (...) {
      // Standard error itself failed; the status says it.
    }
  };
  try {
    return body();
  } catch (const WriteError& e) {
    tell(e.what());
  } catch (const std::bad_alloc&) {
    tell("out of memory");
  }
  return 2;
}

}  // namespace brindle::cli
