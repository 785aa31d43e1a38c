// brindle-scan tests - running the command as a real process: its standard streams and how it ended
#pragma once

#include <sys/types.h>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::cli::testing {

struct ProcessResult {
  std::string Out;
  std::string Err;
  int ExitCode = -1;       // when it exited
  int Signal = 0;          // when a signal ended it
  long MaxResidentKb = 0;  // its peak resident memory
};

// The built brindle-scan.
std::string ScanExecutable();

// Runs program with args, feeding input to its standard input and
// collecting both output streams until it ends.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {});

// A row of a table of runs of the command: what it shows, its arguments and
// standard input, and the standard output, standard error and status it must give.
struct CommandCase {
  const char* what;
  std::vector<std::string> args;
  std::string input, out, err;
  int status;
};

// Runs the built brindle-scan with args, as RunProcess does.
ProcessResult Scan(std::vector<std::string> args, const std::string& input = {});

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

// A command running with pipes on its three standard streams, for tests
// that talk to it while it runs. The destructor kills it if it still runs.
class RunningProcess {
 public:
  explicit RunningProcess(const std::vector<std::string>& argv);
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  // Writes all of bytes to its standard input.
  void Write(std::string_view bytes);
  void CloseInput();
  // Collects its standard output and error until done() holds or timeout
  // passes, whichever is first; returns done().
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  const std::string& Out() const noexcept { return result_.Out; }
  const std::string& Err() const noexcept { return result_.Err; }
  pid_t Pid() const noexcept { return pid_; }
  // Closes its input, collects both streams to their end and waits for it.
  ProcessResult Finish();

 private:
  bool CollectOnce(int timeoutMs);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  ProcessResult result_;
};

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

// A "$ " line of a README code block, with the lines after it up to the
// next one (what the README shows it printing) and what it printed.
struct ReadmeCommand {
  std::string Command;
  std::string Shown;
  std::string Printed;
};

// Runs the commands of the README's code blocks that start with "$ ", in the
// section under heading (up to the next heading), each block through one
// shell in dir, so that `echo $?` sees the command before it, with the built
// brindle-scan first on the PATH and both streams of each command into one
// pipe, as a terminal shows them.
std::vector<ReadmeCommand> RunReadmeCommands(const std::string& heading, const std::string& dir);

// The text of the README code block under heading whose first line starts
// with start ("" when there is none).
std::string ReadmeBlock(const std::string& heading, const std::string& start);

}  // namespace brindle::cli::testing
