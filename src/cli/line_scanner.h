// brindle-scan - scanning one line under a plan with the table reader, apart from any printing
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_pattern.h"

namespace brindle::cli {

// How the scan of one line ended.
struct LineResult {
  bool Matched = false;
  std::size_t Column = 0;  // offset in the line where scanning stopped (0 is the first byte)
  LineStop Stop;           // where it stopped, when it did not match
};

// Scans lines under one plan with the table reader's line reader, which
// holds one thread's destinations; use one scanner per thread.
class LineScanner {
 public:
  // The separators are DeFormat's; scanf takes none.
  LineScanner(const CommandPattern& plan, char decimalSeparator, char thousandSeparator);

  const CommandPattern& Plan() const noexcept { return plan_; }
  LineReader& Reader() noexcept { return reader_; }
  // Scans line into result and returns whether it matched. An exception
  // from a store (EOverflow) ends the line's scan as a stop at the
  // directive that raised it; it does not leave Scan.
  bool Scan(std::string_view line, LineResult& result);
  LineResult Scan(std::string_view line) {
    LineResult result;
    Scan(line, result);
    return result;
  }
  // What the column's directive stored in the last Scan; valid when that
  // directive was carried out.
  FieldValue Value(std::size_t column) const noexcept {
    FieldValue value;
    Read(column, value);
    return value;
  }
  void Read(std::size_t column, FieldValue& value) const noexcept { ToField(column, reader_.Value(column), value); }
  // Every column's value of the last Scan, which matched, into values (one per column).
  void ReadAll(std::span<FieldValue> values) noexcept {
    reader_.Values(read_);
    for (std::size_t c = 0; c < values.size(); ++c) ToField(c, read_[c], values[c]);
  }
  // Where the input cursor rests once the pattern up to just before, or
  // through, the k-th directive has run over line (the stored values are
  // overwritten): the span of the line that directive read.
  std::size_t InputStopBefore(std::string_view line, std::size_t k) { return reader_.InputStopBefore(line, k); }
  std::size_t InputStopThrough(std::string_view line, std::size_t k) { return reader_.InputStopThrough(line, k); }

 private:
  // A column's value as the record writers read it: only the member its kind uses is written.
  void ToField(std::size_t column, const TableValue& v, FieldValue& value) const noexcept {
    value.Kind = plan_.Columns()[column].Kind;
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

  const CommandPattern& plan_;
  TFormatSettings settings_;
  LineReader reader_;
  std::vector<TableValue> read_;  // one per column
};

}  // namespace brindle::cli
