// brindle-scan - what standard error shows: a stopped line as compilers show an error, the summary, a refused pattern
#include "cli/diagnostics.h"

#include <algorithm>
#include <charconv>

#include "cli/utf8.h"

namespace brindle::cli {

namespace {

constexpr std::size_t MaxEcho = MaxEchoBytes;
// Pattern text quoted in a message is cut after this many bytes.
constexpr std::size_t MaxQuotedText = 40;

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

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  if (text.size() > MaxQuotedText) {
    out += Printable(text.substr(0, MaxQuotedText));
    out += "...";
  } else {
    out += Printable(text);
  }
  out += '"';
  return out;
}

std::string DirectiveName(const PatternPlan& plan, std::size_t k) {
  const Directive& d = plan.Directives()[k];
  return "directive " + std::to_string(d.Number) + " " + Quoted(d.Text);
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

std::string DescribeStop(const LineResult& result, const PatternPlan& plan) {
  const StopPoint& stop = result.Stop;
  const auto& directives = plan.Directives();
  std::string out = "stopped at ";
  if (!stop.InLiteral) {
    out += DirectiveName(plan, stop.Directive);
  } else {
    // The pattern text from where it stopped to the next directive.
    const std::size_t textEnd = stop.Directive < directives.size() ? directives[stop.Directive].Start
                                                                   : plan.Pattern().size();
    std::size_t from = std::min(stop.PatternOffset, textEnd);
    // On the second percent sign of a "%%" that met none, the pair is quoted.
    const std::size_t textStart = stop.Directive == 0 ? 0 : directives[stop.Directive - 1].End;
    for (std::size_t i = textStart; i + 1 < textEnd && i < from; ++i) {
      if (plan.Pattern()[i] == '%' && plan.Pattern()[++i] == '%' && i == from) from = i - 1;
    }
    out += Quoted(std::string_view(plan.Pattern()).substr(from, textEnd - from));
    if (stop.Directive < directives.size()) {
      out += " before " + DirectiveName(plan, stop.Directive);
    } else if (!directives.empty()) {
      out += " after " + DirectiveName(plan, directives.size() - 1);
    }
  }
  if (!result.Error.empty()) {
    out += ": " + result.Error;
  } else if (result.AtZeroByte) {
    out += " (a zero byte in the line ends the text for the scanf engine)";
  }
  return out;
}

void AppendCaretLines(std::string& out, std::string_view text, std::size_t column, std::string_view indent) {
  // A long line is shown as the window around the column, its edges moved
  // off the middle of a UTF-8 sequence.
  std::size_t from = 0, to = text.size();
  if (text.size() > MaxEcho) {
    from = column > MaxEcho / 2 ? column - MaxEcho / 2 : 0;
    to = std::min(text.size(), from + MaxEcho);
    from = to - std::min(MaxEcho, to);
    for (int k = 0; k < 3 && from > 0 && from < to && IsContinuation(text[from]); ++k) ++from;
    to = CutEnd(text, from, to);
  }
  const std::string_view window = text.substr(from, to - from);

  std::string echo(indent), caret(indent);
  if (from > 0) {
    echo += "...";
    caret += "   ";
  }
  bool placed = false;
  ForEachShown(window, [&](std::string_view shown, std::size_t offset, std::size_t length) {
    echo += shown;
    if (placed) return;
    if (from + offset + length > column) {
      placed = true;
      return;
    }
    if (shown == "\t") {
      caret += '\t';
    } else {
      // One screen column per character, four for an escape.
      caret.append(shown[0] == '\\' && shown.size() == 4 ? 4 : 1, ' ');
    }
  });
  if (to < text.size()) echo += "...";
  caret += '^';
  out += echo;
  out += '\n';
  out += caret;
  out += '\n';
}

void AppendStopDiagnostic(std::string& out, std::string_view source, std::uint64_t lineNumber,
                          std::string_view line, const LineResult& result, const PatternPlan& plan) {
  out += source;
  out += ':';
  AppendNumber(out, lineNumber);
  out += ':';
  AppendNumber(out, result.Column + 1);
  out += ": ";
  out += DescribeStop(result, plan);
  out += '\n';
  AppendCaretLines(out, line, result.Column);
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
