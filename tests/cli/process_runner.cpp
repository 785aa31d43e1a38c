// brindle-scan tests - running the command as a real process: its standard streams and how it ended
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brindle::cli::testing {

namespace {

// Reads errno, so it has to be called right after the call that failed, before another one can
// change it.
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// The pointers lead into the strings of argv, which must outlive the result. The null at the end
// is how execv finds the end of the list.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Forks and runs argv with the given descriptors as its standard streams.
pid_t Spawn(const std::vector<std::string>& argv, int in, int out, int err, int closeInChild = -1,
            bool ignoreSigpipe = false) {
  // Built before the fork, so that the child allocates nothing: in a process with several threads
  // another one may hold the allocator's lock at the fork, and the child would wait for it
  // forever.
  std::vector<char*> args = ArgvOf(argv);
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  // The child never returns from this block. If execv fails it leaves with 127, so a program that
  // cannot be started shows up as an exit code and not as an exception.
  if (pid == 0) {
    // The child starts with SIGPIPE's default action, as under a shell.
    ::signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
    if (closeInChild >= 0) ::close(closeInChild);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Reaps the child, so it may be called only once for a pid. Either ExitCode or Signal is set, and
// the other keeps its initial value.
void Finish(pid_t pid, ProcessResult& result) {
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail("wait4");
  }
  result.MaxResidentKb = usage.ru_maxrss;
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
}

void MakePipe(int fds[2]) {
  // O_CLOEXEC closes the original pipe ends when the child runs its program, while the copies dup2
  // made on 0, 1 and 2 stay open. Otherwise the child would hold the write end of its own standard
  // input and never see it end.
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
}

}  // namespace

std::string ScanExecutable() { return BRINDLE_SCAN_EXECUTABLE; }

// Takes args by value because it puts the path of the program in front of them.
ProcessResult Scan(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), ScanExecutable());
  return RunProcess(args, input);
}

// Feeds the input and collects both outputs in one poll loop. Doing one after the other could
// deadlock: the child stops when an output pipe is full, and would then no longer read its input.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input) {
  ::signal(SIGPIPE, SIG_IGN);  // the child may leave its input unread
  int in[2], out[2], err[2];
  MakePipe(in);
  MakePipe(out);
  MakePipe(err);
  // The parent closes its copies of the child's ends right after this. While it held a write end
  // of out or err, reading them would never reach the end.
  const pid_t pid = Spawn(argv, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  ProcessResult result;
  std::size_t written = 0;
  // Non-blocking, so that a write never waits while the child waits for
  // its output to be read.
  int inFd = in[1];
  ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
  // With nothing to send, the input is closed at once, so that a child reading it finds the end
  // instead of waiting.
  if (input.empty()) {
    ::close(inFd);
    // -1 marks a descriptor as closed, here and for the outputs, and keeps it out of the next
    // poll.
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  char buffer[65536];
  // Runs until both outputs have ended, whether or not the input was all taken.
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    // The array is filled anew each round with what is still open, so a position in it has no
    // fixed meaning and the code below compares descriptors instead.
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int k = 0; k < n; ++k) {
      // Any event counts, not just the one asked for: a hang-up or an error is then seen by the
      // read or write itself.
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == inFd) {
        // A write may take only part. Of 100000 bytes it offers 65536 at first; if all of those
        // go, written is 65536 and the next round offers the other 34464.
        const ssize_t w = ::write(inFd, input.data() + written, std::min<std::size_t>(input.size() - written, 65536));
        if (w > 0) written += static_cast<std::size_t>(w);
        // EAGAIN and EINTR just wait for the next poll. Another error, such as EPIPE from a child
        // that closed its input, gives up on the rest without failing the run. Once everything is
        // written, closing gives the child its end of input.
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      const ssize_t r = ::read(fds[k].fd, buffer, sizeof buffer);
      if (r > 0) {
        (fds[k].fd == outFd ? result.Out : result.Err).append(buffer, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        (fds[k].fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  // Still open if the child closed both outputs before it took all of its input. Closing it before
  // the wait lets a child that still reads come to the end.
  if (inFd >= 0) ::close(inFd);
  Finish(pid, result);
  return result;
}

// Gives the child a pseudo-terminal as standard error, so that it behaves as it would for a person
// at a terminal. Its standard output goes to /dev/null, so only Err is filled.
ProcessResult RunWithTerminalStderr(const std::vector<std::string>& argv) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) Fail("posix_openpt");
  // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) Fail("open pty");
  const int null = ::open("/dev/null", O_RDWR);
  // The master was opened without O_CLOEXEC, unlike the pipes, so the child is told to close it.
  // The parent then closes the slave: the read below fails with EIO only when nobody holds that
  // side any more.
  const pid_t pid = Spawn(argv, null, null, slave, master);
  ::close(slave);
  ::close(null);

  ProcessResult result;
  char buffer[65536];
  for (;;) {
    const ssize_t r = ::read(master, buffer, sizeof buffer);
    if (r > 0) {
      result.Err.append(buffer, static_cast<std::size_t>(r));
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child's side is closed
    }
  }
  ::close(master);
  // Waits only after the reading is done, since a child stuck on a full terminal buffer would
  // never exit.
  Finish(pid, result);
  return result;
}

// Plays a reader that leaves early, as head does: it takes bytesToRead bytes and closes the pipe.
// A later write by the child then raises SIGPIPE or, with ignoreSigpipe, fails with EPIPE.
ProcessResult RunIntoClosedPipe(const std::vector<std::string>& argv, std::size_t bytesToRead, bool ignoreSigpipe) {
  int out[2], err[2];
  MakePipe(out);
  MakePipe(err);
  const int null = ::open("/dev/null", O_RDONLY);
  const pid_t pid = Spawn(argv, null, out[1], err[1], -1, ignoreSigpipe);
  ::close(null);
  ::close(out[1]);
  ::close(err[1]);

  ProcessResult result;
  char buffer[4096];
  while (result.Out.size() < bytesToRead) {
    // Never asks for more than is still wanted: for 5000 bytes the first read asks for 4096 and,
    // if it gets them all, the second for 904.
    const ssize_t r = ::read(out[0], buffer, std::min(sizeof buffer, bytesToRead - result.Out.size()));
    if (r <= 0) break;
    result.Out.append(buffer, static_cast<std::size_t>(r));
  }
  ::close(out[0]);
  for (;;) {
    const ssize_t r = ::read(err[0], buffer, sizeof buffer);
    if (r > 0) {
      result.Err.append(buffer, static_cast<std::size_t>(r));
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(err[0]);
  Finish(pid, result);
  return result;
}

// Keeps the parent's ends of the pipes, so that a test can write, look at the output and write
// again while the child runs.
RunningProcess::RunningProcess(const std::vector<std::string>& argv) {
  ::signal(SIGPIPE, SIG_IGN);  // the child may leave its input unread
  int in[2], out[2], err[2];
  MakePipe(in);
  MakePipe(out);
  MakePipe(err);
  pid_ = Spawn(argv, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

// After Finish pid_ is -1 and there is nothing to end. In a test that stopped before that, the
// child is killed and then waited for, so that it does not stay behind as a zombie.
RunningProcess::~RunningProcess() {
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Blocks until the pipe has taken all the bytes, and collects no output meanwhile.
void RunningProcess::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("write to the process");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// May be called twice, as happens when a test closes the input itself and Finish does so again.
void RunningProcess::CloseInput() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

// Does one poll and at most one read from each stream. False means that both outputs have ended; a
// timeout or an interrupted poll returns true, so callers have to check their own condition.
bool RunningProcess::CollectOnce(int timeoutMs) {
  pollfd fds[2];
  int n = 0;
  if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
  if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
  if (n == 0) return false;
  const int ready = ::poll(fds, static_cast<nfds_t>(n), timeoutMs);
  if (ready < 0 && errno != EINTR) Fail("poll");
  char buffer[65536];
  for (int k = 0; k < n && ready > 0; ++k) {
    if (fds[k].revents == 0) continue;
    // A reference to the member itself, so that setting it to -1 below marks the stream as ended
    // for later calls.
    int& fd = fds[k].fd == out_ ? out_ : err_;
    const ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r > 0) {
      (&fd == &out_ ? result_.Out : result_.Err).append(buffer, static_cast<std::size_t>(r));
    } else if (r == 0 || errno != EINTR) {
      ::close(fd);
      fd = -1;
    }
  }
  return true;
}

// Asks done first, so a condition that already holds returns without waiting.
bool RunningProcess::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // Worked out anew each round, so that a steady trickle of output cannot stretch the timeout.
    // Less than a whole millisecond left rounds down to 0 and ends the wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !CollectOnce(static_cast<int>(left.count()))) return done();
  }
  return true;
}

// The order matters: closing the input lets a child that reads to the end finish, draining both
// outputs keeps it from blocking on a full pipe, and only then is it waited for.
ProcessResult RunningProcess::Finish() {
  CloseInput();
  while (CollectOnce(-1)) {
  }
  // Qualified because the member of the same name hides the free function.
  testing::Finish(pid_, result_);
  // Keeps the destructor from sending a signal to a pid the system may have given to another
  // process by then.
  pid_ = -1;
  return result_;
}

TempFile::TempFile(const std::string& contents, const std::string& suffix) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/brindle-scan-test-XXXXXX" + suffix;
  // mkstemps replaces the XXXXXX inside pattern and creates the file in the same step. It needs
  // the length of the suffix to find them, and path_ can be set only afterwards.
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) Fail("mkstemps");
  path_ = pattern;
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t w = ::write(fd, contents.data() + done, contents.size() - done);
    if (w <= 0) Fail("write");
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

namespace {

// The README's section under heading, up to the next heading of any level.
std::string ReadmeSection(const std::string& heading) {
  // Three steps up from this source file, tests/cli/process_runner.cpp, lead to the root of the
  // source tree.
  const std::filesystem::path readme = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                                       "README.md";
  std::ifstream in(readme, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  // The line breaks on both sides make the heading match a whole line only, and start is the break
  // in front of it.
  const std::size_t start = all.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  // The next heading: a line of one or more # and a blank (a "#!" line in a block is none).
  std::size_t end = start + heading.size() + 1;
  do {
    end = all.find("\n#", end + 1);
  } while (end != std::string::npos && all[all.find_first_not_of('#', end + 1)] != ' ');
  return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The code blocks of a section, each its text between the fences.
std::vector<std::string> CodeBlocks(const std::string& section) {
  std::vector<std::string> blocks;
  for (std::size_t at = section.find("\n```"); at != std::string::npos; at = section.find("\n```", at)) {
    const std::size_t start = section.find('\n', at + 1) + 1;
    // Searches from the line break that ends the opening fence, so that a block with nothing in it
    // is found to end right there.
    const std::size_t end = section.find("\n```", start - 1);
    // start is 0 when the opening fence has no line end after it: find gives npos, and adding 1
    // wraps it round to 0.
    if (start == 0 || end == std::string::npos) break;
    // Keeps the last line break: in "\n```sh\nls\n```" start is 7 and end is 9, which gives the 3
    // characters "ls\n".
    blocks.push_back(section.substr(start, end + 1 - start));
    at = end + 4;
  }
  return blocks;
}

// Inside single quotes the shell treats nothing as special but the quote itself, which is written
// by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Runs the commands of a block in one shell, so that a variable or directory set by one is there
// for the next, while each block starts afresh in dir.
std::vector<ReadmeCommand> RunReadmeCommands(const std::string& heading, const std::string& dir) {
  std::vector<ReadmeCommand> commands;
  const std::string bin = std::filesystem::path(ScanExecutable()).parent_path().string();
  for (const std::string& block : CodeBlocks(ReadmeSection(heading))) {
    // Passes over blocks that show no commands. It also makes the first line of a block a command,
    // so commands.back() below belongs to this block.
    if (block.rfind("$ ", 0) != 0) continue;
    const std::size_t first = commands.size();
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("$ ", 0) == 0) {
        commands.push_back({line.substr(2), {}, {}});
      } else {
        commands.back().Shown += line + "\n";
      }
    }
    // Each command's output ends with a record separator; the status it
    // left is put back for the next one.
    std::string script = "cd " + Quoted(dir) + " && PATH=" + Quoted(bin) + ":$PATH || exit 125\n";
    for (std::size_t k = first; k < commands.size(); ++k)
      script += "{ " + commands[k].Command + "\n} 2>&1; s=$?; printf '\\036'; (exit $s)\n";
    const ProcessResult r = RunProcess({"/bin/sh", "-c", script});
    std::size_t from = 0;
    for (std::size_t k = first; k < commands.size(); ++k) {
      // Cuts the output at the separators in the order of the commands. If the shell ended early,
      // the command it stopped in gets all that is left, and the ones after it get empty text.
      const std::size_t end = r.Out.find('\036', from);
      commands[k].Printed = r.Out.substr(from, end == std::string::npos ? std::string::npos : end - from);
      from = end == std::string::npos ? r.Out.size() : end + 1;
    }
  }
  return commands;
}

// Gives the first block of the section that begins with start, or an empty string if there is
// none.
std::string ReadmeBlock(const std::string& heading, const std::string& start) {
  for (const std::string& block : CodeBlocks(ReadmeSection(heading)))
    if (block.rfind(start, 0) == 0) return block;
  return {};
}

}  // namespace brindle::cli::testing
