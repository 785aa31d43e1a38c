// brindle-scan - scanning one line under a plan with the table reader, apart from any printing
#include "cli/line_scanner.h"

namespace brindle::cli {

namespace {

TFormatSettings WithSeparators(char decimalSeparator, char thousandSeparator) {
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = decimalSeparator;
  settings.ThousandSeparator = thousandSeparator;
  return settings;
}

}  // namespace

LineScanner::LineScanner(const CommandPattern& plan, char decimalSeparator, char thousandSeparator)
    : plan_(plan), settings_(WithSeparators(decimalSeparator, thousandSeparator)), reader_(plan.Table(), &settings_) {}

bool LineScanner::Scan(std::string_view line, LineResult& result) {
  result.Matched = reader_.Read(line);
  if (result.Matched) {
    result.Stop = LineStop{};
    result.Stop.directive = plan_.Directives().size();
    result.Column = 0;
  } else {
    result.Stop = reader_.Stop(line);
    result.Column = result.Stop.column;
  }
  return result.Matched;
}

void LineScanner::Read(std::size_t column, FieldValue& value) const noexcept { ReadValue(plan_, reader_, column, value); }

void ReadValue(const CommandPattern& plan, const LineReader& reader, std::size_t column, FieldValue& value) noexcept {
  const TableValue v = reader.Value(column);
  value.Kind = plan.Columns()[column].Kind;
  switch (value.Kind) {
    case ValueKind::Signed: value.Signed = v.integer; return;
    case ValueKind::Unsigned: value.Unsigned = v.unsigned_integer; return;
    case ValueKind::Single: value.Single = static_cast<float>(v.real); return;
    case ValueKind::Double:
    case ValueKind::Real48: value.Double = static_cast<double>(v.real); return;
    case ValueKind::Extended: value.Extended = v.real; return;
    case ValueKind::Currency: value.Currency = v.integer; return;
    case ValueKind::Text: value.Text = v.text; return;
  }
}

}  // namespace brindle::cli
