// brindle-scan - --explain: for one line, each directive, the span of the line it read, and what it stored
#include "cli/explain.h"

#include <vector>

#include "cli/diagnostics.h"
#include "cli/number_text.h"

namespace brindle::cli {

namespace {

std::string ValueText(const FieldValue& value) {
  std::string out;
  // Quotes make an empty text visible as "". The limit cuts what is echoed, not what was stored.
  if (value.Kind == ValueKind::Text) {
    out += '"';
    out += Printable(value.Text, MaxEchoBytes);
    out += '"';
    return out;
  }
  char text[MaxNumberText];
  out.assign(text, WriteNumber(text, value));
  return out;
}

}  // namespace

void AppendExplanation(std::string& out, std::string_view source, std::uint64_t lineNumber, std::string_view line,
                       LineScanner& scanner) {
  const CommandPattern& plan = scanner.Plan();
  // This full scan settles the outcome and the values. The prefix runs later only find spans, and
  // they leave their own values in scanner's destinations, so a caller must not read those as this
  // line's result afterwards.
  const LineResult result = scanner.Scan(line);
  const auto& directives = plan.Directives();
  // Stop.directive serves as the count of directives completed: a stop at index 4 explains the
  // four before it, and the last line tells of the fifth.
  const std::size_t done = result.Matched ? directives.size() : result.Stop.directive;

  // The values first: the prefix runs below store into the same destinations.
  std::vector<std::string> stored(directives.size());
  for (std::size_t k = 0; k < done; ++k) {
    // ValueText makes a string of its own, which matters because a text value only views the
    // destination.
    if (directives[k].Column >= 0) stored[k] = ValueText(scanner.Value(static_cast<std::size_t>(directives[k].Column)));
  }

  out += std::string(source) + ":" + std::to_string(lineNumber) + ": explain: " + Printable(line, MaxEchoBytes) + "\n";
  for (std::size_t k = 0; k < done; ++k) {
    const Directive& d = directives[k];
    std::size_t from = scanner.InputStopBefore(line, k);
    const std::size_t to = scanner.InputStopThrough(line, k);
    // The span is half open and counts from 0. With from 10, one space skipped and to 19, it
    // prints columns 12-19. Stopping at to keeps a directive that found only white space at "read
    // nothing".
    if (d.SkipsSpace) {
      while (from < to && plan.IsSpace(line[from])) ++from;
    }
    out += "  directive " + std::to_string(d.Number) + " \"" + Printable(d.Text) + "\": ";
    if (from == to) {
      out += "column " + std::to_string(from + 1) + ", read nothing";
    } else {
      out += "columns " + std::to_string(from + 1) + "-" + std::to_string(to) + " \"" +
             Printable(line.substr(from, to - from), MaxEchoBytes) + "\"";
    }
    out += d.Column >= 0 ? ", stored " + stored[k] : ", stores nothing";
    out += '\n';
  }
  if (result.Matched) {
    out += "  matched\n";
  } else {
    out += "  " + DescribeStop(result, plan) + ", column " + std::to_string(result.Column + 1) + "\n  not matched\n";
  }
}

}  // namespace brindle::cli
