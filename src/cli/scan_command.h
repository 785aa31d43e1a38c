// brindle-scan - the whole command once its options are read: pattern, inputs, records, diagnostics, summary, status
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_pattern.h"
#include "cli/record_writer.h"

namespace brindle::cli {

// Bytes of input per chunk, by default.
inline constexpr std::size_t DefaultChunkBytes = std::size_t{1} << 20;
// The longest line scanned, by default; a longer one is reported and skipped.
inline constexpr std::size_t DefaultMaxLineBytes = std::size_t{256} << 20;

struct ScanOptions {
  std::string Pattern;
  std::vector<std::string> Files;  // none: standard input; "-" is standard input too
  Engine EngineKind = Engine::Scanf;
  bool Locale = false;  // load the separators and currency layouts from the user's locale first
  OutputFormat Format = OutputFormat::Tsv;
  bool Header = false;
  unsigned Jobs = 0;  // threads; 0 for one per core
  std::uint64_t ExplainLines = 0;
  bool Quiet = false;
  std::size_t ChunkBytes = DefaultChunkBytes;
  std::size_t MaxLineBytes = DefaultMaxLineBytes;
};

// Exit statuses, as grep's.
inline constexpr int StatusAllMatched = 0;
inline constexpr int StatusSomeNotMatched = 1;
inline constexpr int StatusError = 2;

// Runs the command: refuses a pattern that can never match before reading
// anything; then scans every input in order, writing one record per
// matching line to outFd and, to errFd, a diagnostic per line that did not
// match, the explanations asked for, a progress bar on a terminal for
// inputs above 64 MB, and the summary (the last two not with Quiet). An
// input that cannot be read is reported by name and the others are still
// read. Returns StatusAllMatched, StatusSomeNotMatched, or StatusError (a
// refused pattern, an unreadable input, a failed write). A closed pipe
// ends the process quietly by SIGPIPE (output_sink.h).
int RunScan(const ScanOptions& options, int outFd = 1, int errFd = 2);

}  // namespace brindle::cli
