// brindle-scan - scanning one line under a plan with the table reader, apart from any printing
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
  void Read(std::size_t column, FieldValue& value) const noexcept;
  // Where the input cursor rests once the pattern up to just before, or
  // through, the k-th directive has run over line (the stored values are
  // overwritten): the span of the line that directive read.
  std::size_t InputStopBefore(std::string_view line, std::size_t k) { return reader_.InputStopBefore(line, k); }
  std::size_t InputStopThrough(std::string_view line, std::size_t k) { return reader_.InputStopThrough(line, k); }

 private:
  const CommandPattern& plan_;
  TFormatSettings settings_;
  LineReader reader_;
};

// The value the column of plan holds, as the record writers read it.
void ReadValue(const CommandPattern& plan, const LineReader& reader, std::size_t column, FieldValue& value) noexcept;

}  // namespace brindle::cli
