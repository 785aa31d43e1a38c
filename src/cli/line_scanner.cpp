// brindle-scan - scanning one line under a plan with the library's engine, apart from any printing
#include "cli/line_scanner.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace brindle::cli {

LineScanner::LineScanner(const PatternPlan& plan, char decimalSeparator, char thousandSeparator)
    : plan_(plan),
      destinations_(plan),
      decimalSeparator_(decimalSeparator),
      thousandSeparator_(thousandSeparator),
      pattern_(plan.EnginePattern()) {
  if (plan.EngineKind() == Engine::DeFormat) {
    for (const Column& c : plan.Columns()) deformatChars_ = deformatChars_ || c.Form == StoreForm::Chars;
  }
}

void LineScanner::CopyLine(std::string_view line) {
  if (lineCopyCapacity_ < line.size() + 1) {
    lineCopyCapacity_ = std::max(line.size() + 1, lineCopyCapacity_ * 2);
    lineCopy_ = std::make_unique_for_overwrite<char[]>(lineCopyCapacity_);
  }
  if (!line.empty()) std::memcpy(lineCopy_.get(), line.data(), line.size());
  lineCopy_[line.size()] = '\0';
}

EngineRun LineScanner::Run(std::string_view line, std::size_t patternLength) {
  // A prefix run reads a copy of the engine pattern ended early by a zero,
  // which both engines take as the pattern's end.
  const bool whole = patternLength >= plan_.EnginePattern().size();
  const char* const patternStart = whole ? plan_.EnginePattern().c_str() : pattern_.c_str();
  const char saved = whole ? '\0' : pattern_[patternLength];
  if (!whole) pattern_[patternLength] = '\0';

  EngineRun run;
  const char* pattern = patternStart;
  try {
    if (plan_.EngineKind() == Engine::Scanf) {
      const char* input = lineCopy_.get();
      run.Count = sscanfCore(input, pattern, destinations_.Pointers());
      run.InputOffset = static_cast<std::size_t>(input - lineCopy_.get());
    } else {
      const char* input = line.data();
      run.Count = DeFormatCore(input, static_cast<std::int32_t>(line.size()), pattern,
                               static_cast<std::int32_t>(std::min(patternLength, plan_.EnginePattern().size())),
                               destinations_.Elements(), decimalSeparator_, thousandSeparator_);
      run.InputOffset = static_cast<std::size_t>(input - line.data());
    }
    run.PatternOffset = static_cast<std::size_t>(pattern - patternStart);
  } catch (const Exception& e) {
    run.Threw = true;
    lastError_ = e.Message().str();
  }
  if (!whole) pattern_[patternLength] = saved;
  return run;
}

EngineRun LineScanner::RunPrefix(std::string_view line, std::size_t patternLength) {
  if (plan_.EngineKind() == Engine::Scanf) CopyLine(line);
  destinations_.Prepare(line.size());
  return Run(line, patternLength);
}

bool LineScanner::Scan(std::string_view line, LineResult& result) {
  result.AtZeroByte = false;
  result.Error.clear();
  if (plan_.EngineKind() == Engine::DeFormat && line.size() > static_cast<std::size_t>(INT32_MAX)) {
    // DeFormatCore takes a 32-bit length.
    result.Matched = false;
    result.Column = 0;
    result.Stop = StopPoint{false, 0, plan_.Directives().empty(), 0};
    result.Error = "the line is longer than DeFormat reads (2147483647 bytes)";
    return false;
  }
  if (plan_.EngineKind() == Engine::Scanf) CopyLine(line);
  destinations_.Prepare(line.size());

  const EngineRun run = Run(line, plan_.EnginePattern().size());
  if (run.Threw) {
    result.Matched = false;
    result.Error = lastError_;
    DiagnoseException(line, result);
    return false;
  }
  const bool scanf = plan_.EngineKind() == Engine::Scanf;
  const bool inputEnded = scanf ? lineCopy_[run.InputOffset] == '\0' : run.InputOffset >= line.size();
  result.Stop = plan_.Locate(run.PatternOffset, run.Count, inputEnded);
  result.Matched = result.Stop.Matched;
  result.Column = run.InputOffset;
  result.AtZeroByte = scanf && !result.Matched && inputEnded && run.InputOffset < line.size();
  if (deformatChars_ && run.InputOffset >= line.size()) CountCharsTaken(line, result);
  return result.Matched;
}

void LineScanner::CountCharsTaken(std::string_view line, const LineResult& result) {
  // DeFormat's %c takes its width or what is left of the line, whichever is
  // less, and stores no terminator. Only a field that ran into the line's
  // end can be short, and then it is the last directive carried out: its
  // start comes from a run of the pattern up to it.
  const std::size_t done = result.Matched ? plan_.Directives().size() : result.Stop.Directive;
  if (done == 0) return;
  const Directive& last = plan_.Directives()[done - 1];
  if (last.Form != StoreForm::Chars || last.Column < 0) return;
  const EngineRun before = Run(line, last.EngineStart);
  const std::size_t width = last.Width > 0 ? static_cast<std::size_t>(last.Width) : 1;
  destinations_.SetCharsTaken(static_cast<std::size_t>(last.Column),
                              static_cast<std::int64_t>(std::min(width, line.size() - before.InputOffset)));
}

void LineScanner::DiagnoseException(std::string_view line, LineResult& result) {
  // The engines drop their cursors when a store throws. The directive that
  // threw is the first whose prefix run throws; its field starts where the
  // run up to it stops, after the white space the directive skips.
  const auto& directives = plan_.Directives();
  std::size_t k = 0;
  while (k < directives.size() && !Run(line, directives[k].EngineEnd).Threw) ++k;
  if (k == directives.size()) {
    result.Stop = StopPoint{false, k, true, plan_.Pattern().size()};
    return;
  }
  const EngineRun before = Run(line, directives[k].EngineStart);
  std::size_t column = before.InputOffset;
  if (directives[k].SkipsSpace) {
    while (column < line.size() && plan_.IsSpace(line[column])) ++column;
  }
  result.Stop = StopPoint{false, k, false, directives[k].Start};
  result.Column = column;
}

}  // namespace brindle::cli
