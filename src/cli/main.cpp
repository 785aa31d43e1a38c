// brindle-scan - the program's entry: read the command line, run the command
#include <unistd.h>

#include <string_view>

#include "cli/command_line.h"
#include "cli/output_sink.h"

namespace {

// Prints the text that parsing produced, then runs a scan or a suggestion, unless parsing has
// already settled the exit status.
void Print(int fd, std::string_view text) {
  if (!text.empty()) brindle::cli::OutputSink(fd, fd == 1 ? "standard output" : "standard error").Write(text);
}

}  // namespace

int main(int argc, char** argv) {
  const brindle::cli::CommandLine command = brindle::cli::ParseCommandLine(argc, argv);
  try {
    // Both texts go out before Run is looked at, so a failed write ends with StatusError and no
    // command starts.
    Print(STDOUT_FILENO, command.Out);
    Print(STDERR_FILENO, command.Err);
  } catch (const brindle::cli::WriteError&) {
    return brindle::cli::StatusError;
  }
  if (!command.Run) return command.Status;
  if (command.Suggest) return brindle::cli::RunSuggest(command.SuggestOptions);
  return brindle::cli::RunScan(command.Options);
}
