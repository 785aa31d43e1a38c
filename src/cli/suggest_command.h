// brindle-scan --suggest - patterns for the first lines of the inputs, each proven on its lines, printed largest first
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/command_pattern.h"
#include "cli/scan_command.h"

namespace brindle::cli {

inline constexpr std::size_t DefaultSampleLines = 10000;

struct SuggestCommandOptions {
  std::vector<std::string> Files;           // none: standard input; "-" is standard input too
  std::size_t Sample = DefaultSampleLines;  // lines read, over all inputs in order
  Engine EngineKind = Engine::Scanf;
  bool Locale = false;                             // DeFormat's separators from the user's locale
  bool Json = false;                               // one JSON object per group instead of text
  bool Quiet = false;                              // no summary
  std::size_t MaxLineBytes = DefaultMaxLineBytes;  // a longer line is skipped
};

// Reads the first Sample lines of the inputs and writes to outFd one entry
// per suggested group, largest first. As text: the count, the pattern
// quoted for a shell as PATTERN takes it (escapes written out), and the
// example line under it. As JSON Lines: {"count": N, "pattern": "...",
// "example": "...", "columns": [name or null, ...]}. To errFd, unless
// Quiet, the summary and each line that no pattern reads (the first ten).
// Returns 0 when every line read is read by a pattern, 1 when some is not,
// 2 for an input that cannot be read or a failed write.
int RunSuggest(const SuggestCommandOptions& options, int outFd = 1, int errFd = 2);

// text in single quotes for a POSIX shell, a quote inside written '\''.
std::string ShellQuoted(std::string_view text);

}  // namespace brindle::cli
