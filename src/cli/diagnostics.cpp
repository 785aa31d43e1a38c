// brindle-scan - what standard error shows: a stopped line as compilers show an error, the summary, a refused pattern
#include "cli/diagnostics.h"

#include <algorithm>
#include <charconv>

namespace brindle::cli {

namespace {

void AppendNumber(std::string& out, std::uint64_t n) {
  char text[24];
  // The largest 64-bit number has 20 digits, so the buffer always suffices and to_chars cannot
  // fail. It writes no ending zero; ptr marks the end.
  out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

}  // namespace

std::string Printable(std::string_view text, std::size_t limit) { return PrintableText(text, limit); }

std::string DescribeStop(const LineResult& result, const CommandPattern& plan) {
  // The qualifier picks the library's function, which works from the table reader's plan; the
  // plain name would find this one first.
  return brindle::DescribeStop(plan.Table(), result.Stop);
}

void AppendCaretLines(std::string& out, std::string_view text, std::size_t column, std::string_view indent) {
  out += CaretLines(text, column, indent);
}

void AppendStopDiagnostic(std::string& out, std::string_view source, std::uint64_t lineNumber, std::string_view line,
                          const LineResult& result, const CommandPattern& plan) {
  out += StopDiagnostic(plan.Table(), source, lineNumber, line, result.Stop);
}

void AppendTooLongDiagnostic(std::string& out, std::string_view source, std::uint64_t lineNumber, std::uint64_t limit) {
  out += source;
  out += ':';
  AppendNumber(out, lineNumber);
  out += ": the line is longer than ";
  AppendNumber(out, limit);
  out += " bytes (--max-line); skipped\n";
}

std::string SummaryLine(std::uint64_t linesRead, std::uint64_t matched) {
  std::string out = "brindle-scan: ";
  AppendNumber(out, linesRead);
  out += linesRead == 1 ? " line read, " : " lines read, ";
  AppendNumber(out, matched);
  out += " matched, ";
  // matched must not exceed linesRead, as the unsigned difference would wrap: 12 read and 10
  // matched give 2.
  AppendNumber(out, linesRead - matched);
  out += " not matched\n";
  return out;
}

std::string PatternErrorReport(const PatternError& error, std::string_view pattern) {
  std::string out = "brindle-scan: pattern: ";
  out += error.what();
  out += '\n';
  // The offset counts bytes in the pattern that was refused, so pattern must be that same text,
  // with its escapes already read, or the caret points elsewhere.
  AppendCaretLines(out, pattern, error.Offset(), "  ");
  return out;
}

}  // namespace brindle::cli
