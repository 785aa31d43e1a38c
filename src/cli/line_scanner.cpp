// brindle-scan - scanning one line under a plan with the table reader, apart from any printing
#include "cli/line_scanner.h"

namespace brindle::cli {

namespace {

// Runs the table reader over one line and turns the outcome into a LineResult. The reader is built
// with the address of settings_, so settings_ must be initialized first; the order of the member
// declarations ensures it.
TFormatSettings WithSeparators(char decimalSeparator, char thousandSeparator) {
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = decimalSeparator;
  settings.ThousandSeparator = thousandSeparator;
  return settings;
}

}  // namespace

LineScanner::LineScanner(const CommandPattern& plan, char decimalSeparator, char thousandSeparator)
    : plan_(plan),
      settings_(WithSeparators(decimalSeparator, thousandSeparator)),
      reader_(plan.Table(), &settings_),
      read_(plan.Columns().size()) {}

bool LineScanner::Scan(std::string_view line, LineResult& result) {
  result.Matched = reader_.Read(line);
  if (result.Matched) {
    result.Stop = LineStop{};
    // A match stopped at no directive, so the index is one past the last: 3 for a plan of 3.
    result.Stop.directive = plan_.Directives().size();
    result.Column = 0;
  } else {
    result.Stop = reader_.Stop(line);
    result.Column = result.Stop.column;
  }
  return result.Matched;
}

}  // namespace brindle::cli
