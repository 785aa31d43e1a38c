// brindle-scan - the command line, read with CLI11, into the command's options
#pragma once

#include <string>

#include "cli/scan_command.h"
#include "cli/suggest_command.h"

namespace brindle::cli {

struct CommandLine {
  bool Run = false;  // false: nothing to scan, exit with Status
  int Status = 0;
  ScanOptions Options;
  bool Suggest = false;  // --suggest: run SuggestOptions instead of the scan
  SuggestCommandOptions SuggestOptions;
  std::string Out;  // what to print on standard output first (--help, --version)
  std::string Err;  // what to print on standard error first (a usage error)
};

// Reads argv. --help and --version fill Out and give status 0; a usage
// error fills Err and gives status 2, as grep does for one. PATTERN is read
// with C's escapes (pattern_escapes.h); with --suggest there is none, and
// every argument names an input.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace brindle::cli
