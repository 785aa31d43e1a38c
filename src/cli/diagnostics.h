// brindle-scan - what standard error shows: a stopped line as compilers show an error, the summary, a refused pattern
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command_pattern.h"
#include "cli/line_scanner.h"

namespace brindle::cli {

// The name diagnostics give standard input.
inline constexpr std::string_view StandardInputName = "(standard input)";

// What stopped the scan, after "file:line:column: ": "stopped at directive 2
// "%d"", or "stopped at "abc" before directive 2 "%d"" for pattern text,
// with the exception's message or the zero byte that ended scanf's text.
std::string DescribeStop(const LineResult& result, const CommandPattern& plan);

// Appends "source:line:column: <DescribeStop>", the line, and a caret under
// the column, each ended by LF. Line and column count from 1; the column is
// a byte count, and one past the last byte when the line ran out. The echo
// is safe on a terminal: control characters and bytes outside valid UTF-8
// are shown as \xHH (a tab stays a tab, and the caret line keeps it, so the
// caret lines up), and a line longer than 512 bytes is shown as the 512
// around the column, with "..." at a cut end.
void AppendStopDiagnostic(std::string& out, std::string_view source, std::uint64_t lineNumber, std::string_view line,
                          const LineResult& result, const CommandPattern& plan);

// Appends "source:line: the line is longer than <limit> bytes (--max-line);
// skipped", ended by LF.
void AppendTooLongDiagnostic(std::string& out, std::string_view source, std::uint64_t lineNumber, std::uint64_t limit);

// Appends the echo of text and, under it, a caret at byte offset column, as
// AppendStopDiagnostic shows them, each line starting with indent.
void AppendCaretLines(std::string& out, std::string_view text, std::size_t column, std::string_view indent = {});

// The most bytes of a line that a diagnostic or an explanation echoes.
inline constexpr std::size_t MaxEchoBytes = 512;

// Text shown safe on a terminal, as in the echo: all of it, or, when it is
// longer than limit bytes, its first limit bytes (fewer, so as not to cut a
// UTF-8 sequence) and "...".
std::string Printable(std::string_view text, std::size_t limit = std::string_view::npos);

// "brindle-scan: 12 lines read, 10 matched, 2 not matched", ended by LF.
std::string SummaryLine(std::uint64_t linesRead, std::uint64_t matched);

// A refused pattern: "brindle-scan: pattern: <message>", then the pattern
// and a caret under the fault, each ended by LF.
std::string PatternErrorReport(const PatternError& error, std::string_view pattern);

}  // namespace brindle::cli
