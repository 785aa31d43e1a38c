// brindle-scan - scanning one line under a plan with the library's engine, apart from any printing
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/pattern_plan.h"

namespace brindle::cli {

// How the scan of one line ended.
struct LineResult {
  bool Matched = false;
  StopPoint Stop;
  std::size_t Column = 0;   // offset in the line where scanning stopped (0 is the first byte)
  bool AtZeroByte = false;  // scanf stopped on a zero byte inside the line: to that engine the text ends there
  std::string Error;        // the message of an exception that ended the scan there, else empty
};

// What one engine run over a line left.
struct EngineRun {
  std::int32_t Count = 0;
  std::size_t InputOffset = 0;    // the input cursor, as an offset into the line
  std::size_t PatternOffset = 0;  // the pattern cursor, as an offset into the engine pattern
  bool Threw = false;             // an exception left the engine; LineScanner::LastError() holds its message
};

// Scans lines under one plan with the engine it names: sscanfCore over a
// zero-terminated copy of the line (a zero byte inside a line ends the text
// there, by that engine's rule), DeFormatCore over the line's bytes. Holds
// one thread's destinations; use one scanner per thread.
class LineScanner {
 public:
  // The separators are DeFormat's; scanf takes none.
  LineScanner(const PatternPlan& plan, char decimalSeparator, char thousandSeparator);

  const PatternPlan& Plan() const noexcept { return plan_; }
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
  FieldValue Value(std::size_t column) const noexcept { return destinations_.Value(column); }
  void Read(std::size_t column, FieldValue& value) const noexcept { destinations_.Read(column, value); }
  // Runs the engine over line under the first patternLength characters of
  // the engine pattern, storing into the same destinations. The explanation
  // and the diagnosis of exceptions read the directives' spans from it.
  EngineRun RunPrefix(std::string_view line, std::size_t patternLength);
  const std::string& LastError() const noexcept { return lastError_; }

 private:
  EngineRun Run(std::string_view line, std::size_t patternLength);
  void CopyLine(std::string_view line);
  void DiagnoseException(std::string_view line, LineResult& result);
  void CountCharsTaken(std::string_view line, const LineResult& result);

  const PatternPlan& plan_;
  Destinations destinations_;
  char decimalSeparator_;
  char thousandSeparator_;
  bool deformatChars_ = false;  // a DeFormat %c column whose length a run may not show
  std::unique_ptr<char[]> lineCopy_;
  std::size_t lineCopyCapacity_ = 0;
  std::string pattern_;  // the engine pattern, cut short for prefix runs
  std::string lastError_;
};

}  // namespace brindle::cli
