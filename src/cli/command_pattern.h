// brindle-scan - a pattern known only at run time: its directives, the typed column each stores, the table reader's plan
#pragma once

// This is the one place where the tool reads a pattern. It refuses a
// pattern no line could match (pattern_refusal.h words why), reads the
// directives from the compiled pattern, and hands the scanning to the table
// reader's plan. The interface below is all the rest of the tool uses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <brindle/brindle.h>

#include "cli/field_value.h"
#include "cli/pattern_refusal.h"

namespace brindle::cli {

struct Directive {
  int Number = 0;                  // from 1, among all the pattern's directives
  std::string Text;                // as written in the pattern
  std::size_t Start = 0, End = 0;  // in the pattern: the percent sign, one past the directive
  int Column = -1;                 // the column it fills, -1 for none
  bool SkipsSpace = false;         // the engine skips white space before its field
};

struct Column {
  std::size_t Directive = 0;  // index into Directives()
  ColumnType Type = ColumnType::Int32;
  ValueKind Kind = ValueKind::Signed;  // how a record writer reads it
  std::string Name;                    // "3:%d": directive number and text
};

class CommandPattern {
 public:
  // Reads pattern as engine reads it. Throws PatternError for a pattern that
  // can never be matched to its end: an invalid directive (unknown type
  // letter, a modifier its letter refuses, a width of 0 or past 31 bits, a
  // percent sign at the end), an unclosed scan set, %m/%M for the scanf
  // engine (which converts no currency), and, for DeFormat, a '*' number
  // (the command line has no argument list to take it from), a misplaced
  // colon, an argument index out of range, and two directives taking the
  // same argument.
  CommandPattern(std::string_view pattern, Engine engine);

  Engine EngineKind() const noexcept { return engine_; }
  const std::string& Pattern() const noexcept { return pattern_; }
  const std::vector<Directive>& Directives() const noexcept { return directives_; }
  const std::vector<Column>& Columns() const noexcept { return columns_; }
  // The table reader's plan, which scans the lines.
  const TablePlan& Table() const noexcept { return table_; }
  // White space as the engine reads it: codes 1-32 for scanf, 0-32 for DeFormat.
  bool IsSpace(char c) const noexcept { return brindle::IsSpace(SpaceRuleOf(engine_), c); }

 private:
  Engine engine_;
  std::string pattern_;
  std::vector<Directive> directives_;
  std::vector<Column> columns_;
  TablePlan table_;
};

}  // namespace brindle::cli
