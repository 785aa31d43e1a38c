// Brindle - the table reader's account of a line that did not match: where it stopped, worded as brindle-scan words it
#include <algorithm>
#include <charconv>

#include "scan/table_layout.h"

namespace brindle::table {

namespace {

constexpr std::size_t MaxEcho = 512;
// Pattern text quoted in a message is cut after this many bytes.
constexpr std::size_t MaxQuotedText = 40;

// Walks text as a terminal is shown it: printable ASCII, tabs and valid
// UTF-8 as they are, every other byte as \xHH. Calls show(shown, offset, length).
template <class Show>
void ForEachShown(std::string_view text, Show&& show) {
  static constexpr char Hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = (c >= 0x20 && c < 0x7F) || c == '\t' ? 1 : c >= 0x80 ? Utf8SequenceLength(text, i) : 0;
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

std::string ShownQuoted(std::string_view text) {
  std::string out = "\"";
  const bool cut = text.size() > MaxQuotedText;
  ForEachShown(text.substr(0, cut ? MaxQuotedText : text.size()),
               [&out](std::string_view shown, std::size_t, std::size_t) { out += shown; });
  if (cut) out += "...";
  return out + '"';
}

std::string DirectiveName(const TablePlan::Layout& l, std::size_t k) {
  const PlannedDirective& d = l.directives[k];
  return "directive " + std::to_string(d.number) + " " +
         ShownQuoted(std::string_view(l.pattern).substr(d.start, d.end - d.start));
}

// Echoes text with a caret under byte offset column; a long line as the
// window around the column, its edges off the middle of a UTF-8 sequence.
void AppendCaretLines(std::string& out, std::string_view text, std::size_t column, std::string_view indent = {}) {
  std::size_t from = 0, to = text.size();
  if (text.size() > MaxEcho) {
    from = column > MaxEcho / 2 ? column - MaxEcho / 2 : 0;
    to = std::min(text.size(), from + MaxEcho);
    from = to - std::min(MaxEcho, to);
    const auto continuation = [&text](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    for (int k = 0; k < 3 && from > 0 && from < to && continuation(from); ++k) ++from;
    for (int k = 0; k < 3 && to < text.size() && to > from && continuation(to); ++k) --to;
  }
  std::string echo(indent), caret(indent);
  if (from > 0) {
    echo += "...";
    caret += "   ";
  }
  bool placed = false;
  ForEachShown(text.substr(from, to - from), [&](std::string_view shown, std::size_t offset, std::size_t length) {
    echo += shown;
    if (placed) return;
    if (from + offset + length > column) {
      placed = true;
      return;
    }
    // A tab stays a tab, so that the caret lines up; an escape takes four columns.
    if (shown == "\t") {
      caret += '\t';
    } else {
      caret.append(shown[0] == '\\' && shown.size() == 4 ? 4 : 1, ' ');
    }
  });
  if (to < text.size()) echo += "...";
  out += echo + '\n' + caret + "^\n";
}

bool OnlySpaceBetween(const TablePlan::Layout& l, std::size_t from, std::size_t to) noexcept {
  const std::string_view engine = l.engine.text();
  for (std::size_t q = from; q < to && q < engine.size(); ++q) {
    if (!IsSpace(SpaceRuleOf(l.syntax), engine[q])) return false;
  }
  return true;
}

// Literal text is copied into the engine's pattern as it stands: an offset
// into the text before directive k keeps its distance from that text's start.
std::size_t UserOffsetOfLiteral(const TablePlan::Layout& l, std::size_t p, std::size_t k) noexcept {
  const std::size_t engineFrom = k == 0 ? 0 : l.directives[k - 1].engineEnd;
  const std::size_t userFrom = k == 0 ? 0 : l.directives[k - 1].end;
  return userFrom + (p - engineFrom);
}

}  // namespace

std::string CaretLines(std::string_view text, std::size_t column, std::string_view indent) {
  std::string out;
  AppendCaretLines(out, text, column, indent);
  return out;
}

void Locate(const TablePlan::Layout& l, std::size_t p, std::int32_t stored, bool inputEnded, LineStop& stop) {
  std::int32_t storedSoFar = 0;
  for (std::size_t k = 0; k < l.directives.size(); ++k) {
    const PlannedDirective& d = l.directives[k];
    stop.directive = k;
    if (p < d.engineStart) {
      // In the text before the directive. White space alone there would
      // have matched: the run ended for want of input at the directive.
      stop.in_literal = !OnlySpaceBetween(l, p, d.engineStart);
      stop.pattern_offset = stop.in_literal ? UserOffsetOfLiteral(l, p, k) : d.start;
      return;
    }
    stop.in_literal = false;
    stop.pattern_offset = d.start;
    if (p < d.engineEnd) return;
    // On the directive's end the store count says whether it was carried
    // out; a %n that stores nothing is carried out when input is left.
    const bool done = p > d.engineEnd || (d.stored ? stored > storedSoFar : !inputEnded);
    if (!done) return;
    if (d.stored) ++storedSoFar;
  }
  stop.directive = l.directives.size();
  stop.in_literal = true;
  stop.pattern_offset = std::min(UserOffsetOfLiteral(l, p, l.directives.size()), l.pattern.size());
}

}  // namespace brindle::table

namespace brindle {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong three-byte forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong four-byte forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + n > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

std::string PrintableText(std::string_view text, std::size_t limit) {
  const bool cut = text.size() > limit;
  if (cut) {
    // Back off the middle of a UTF-8 sequence: at most 3 bytes, as a sequence is at most 4 long.
    const auto continuation = [&text](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    for (int k = 0; k < 3 && limit > 0 && continuation(limit); ++k) --limit;
    text = text.substr(0, limit);
  }
  std::string out;
  table::ForEachShown(text, [&out](std::string_view shown, std::size_t, std::size_t) { out += shown; });
  if (cut) out += "...";
  return out;
}

std::string DescribeStop(const TablePlan& plan, const LineStop& stop) {
  const TablePlan::Layout& l = plan.layout();
  std::string out = "stopped at ";
  const std::size_t k = stop.directive;
  const std::size_t count = l.directives.size();
  if (!stop.in_literal) {
    out += table::DirectiveName(l, k);
  } else {
    // The pattern text from where it stopped to the next directive; on the
    // second percent sign of a "%%" that met none, the pair is quoted.
    const std::string_view pattern = l.pattern;
    const std::size_t textEnd = k < count ? l.directives[k].start : pattern.size();
    std::size_t from = std::min(stop.pattern_offset, textEnd);
    const std::size_t textStart = k == 0 ? 0 : l.directives[k - 1].end;
    for (std::size_t i = textStart; i + 1 < textEnd && i < from; ++i) {
      if (pattern[i] == '%' && pattern[++i] == '%' && i == from) from = i - 1;
    }
    out += table::ShownQuoted(pattern.substr(from, textEnd - from));
    if (k < count) {
      out += " before " + table::DirectiveName(l, k);
    } else if (count != 0) {
      out += " after " + table::DirectiveName(l, count - 1);
    }
  }
  if (!stop.error.empty()) {
    out += ": " + stop.error;
  } else if (stop.at_zero_byte) {
    out += " (a zero byte in the line ends the text for the scanf engine)";
  }
  return out;
}

std::string StopDiagnostic(const TablePlan& plan, std::string_view source, std::uint64_t lineNumber,
                           std::string_view line, const LineStop& stop) {
  char number[24];
  std::string out(source);
  out += ':';
  out.append(number, std::to_chars(number, number + sizeof number, lineNumber).ptr);
  out += ':';
  out.append(number, std::to_chars(number, number + sizeof number, stop.column + 1).ptr);
  out += ": ";
  out += DescribeStop(plan, stop);
  out += '\n';
  table::AppendCaretLines(out, line, stop.column);
  return out;
}

}  // namespace brindle
