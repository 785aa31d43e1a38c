// brindle-scan tests - running the command as a real process: its standard streams and how it ended
#pragma once

#include <string>
#include <vector>

namespace brindle::cli::testing {

struct ProcessResult {
  std::string Out;
  std::string Err;
  int ExitCode = -1;  // when it exited
  int Signal = 0;     // when a signal ended it
};

// The built brindle-scan.
std::string ScanExecutable();

// Runs program with args, feeding input to its standard input and
// collecting both output streams until it ends.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {});

// Runs argv with standard error on a new pseudo-terminal and standard
// output to /dev/null; returns what the terminal showed and the status.
ProcessResult RunWithTerminalStderr(const std::vector<std::string>& argv);

// Runs argv with standard output into a pipe of which only the first
// bytesToRead bytes are read before the read end is closed, as `| head`
// does; returns standard error and how the process ended. With
// ignoreSigpipe the process starts with SIGPIPE ignored, as some parents
// leave it, so that its writes fail with EPIPE instead.
ProcessResult RunIntoClosedPipe(const std::vector<std::string>& argv, std::size_t bytesToRead,
                                bool ignoreSigpipe = false);

// A scratch file in $TMPDIR that is removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& contents, const std::string& suffix = ".txt");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace brindle::cli::testing
