// brindle-scan - what standard error shows: a stopped line as compilers show an error, the summary, a refused pattern
#include "cli/diagnostics.h"

#include <algorithm>
#include <charconv>

#include "cli/utf8.h"

namespace brindle::cli {

namespace {

// Walks text as the echo shows it: calls show(what is shown, source offset,
// source length) for each unit, a character or an escape.
template <class Show>
void ForEachShown(std::string_view text, Show&& show) {
  static constexpr char Hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\t') {
      show(text.substr(i, 1), i, 1);
      ++i;
      continue;
    }
    const std::size_t n = c >= 0x80 ? Utf8SequenceLength(text, i) : 0;
    if (n != 0) {
      show(text.substr(i, n), i, n);
      i += n;
      continue;
    }
    const char escape[4] = {'\\', 'x', Hex[c >> 4], Hex[c & 15]};
    show(std::string_view(escape, 4), i, 1);
    ++i;
  }
}

bool IsContinuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// An end for a cut of text at to, moved back off the middle of a UTF-8
// sequence (at most 3 bytes: a sequence is at most 4 long) but not to from.
std::size_t CutEnd(std::string_view text, std::size_t from, std::size_t to) noexcept {
  for (int k = 0; k < 3 && to < text.size() && to > from && IsContinuation(text[to]); ++k) --to;
  return to;
}

void AppendNumber(std::string& out, std::uint64_t n) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

}  // namespace

std::string Printable(std::string_view text, std::size_t limit) {
  const bool cut = text.size() > limit;
  if (cut) text = text.substr(0, CutEnd(text, 0, limit));
  std::string out;
  ForEachShown(text, [&out](std::string_view shown, std::size_t, std::size_t) { out += shown; });
  if (cut) out += "...";
  return out;
}

std::string DescribeStop(const LineResult& result, const CommandPattern& plan) {
  return brindle::DescribeStop(plan.Table(), result.Stop);
}

void AppendCaretLines(std::string& out, std::string_view text, std::size_t column, std::string_view indent) {
  out += CaretLines(text, column, indent);
}

void AppendStopDiagnostic(std::string& out, std::string_view source, std::uint64_t lineNumber,
                          std::string_view line, const LineResult& result, const CommandPattern& plan) {
  out += StopDiagnostic(plan.Table(), source, lineNumber, line, result.Stop);
}

void AppendTooLongDiagnostic(std::string& out, std::string_view source, std::uint64_t lineNumber,
                             std::uint64_t limit) {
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
  AppendNumber(out, linesRead - matched);
  out += " not matched\n";
  return out;
}

std::string PatternErrorReport(const PatternError& error, std::string_view pattern) {
  std::string out = "brindle-scan: pattern: ";
  out += error.what();
  out += '\n';
  AppendCaretLines(out, pattern, error.Offset(), "  ");
  return out;
}

}  // namespace brindle::cli
