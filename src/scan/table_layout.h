// Brindle - what the table reader makes of a pattern, and how it words the stop of a line that did not match
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/pattern.h"
#include "brindle/table.h"

namespace brindle {

namespace table {

// How a destination holds what its directive stores.
// clang-format off
enum class SlotForm : std::uint8_t {
  Unused,  // a DeFormat argument no directive stores into
  Int8, Int16, Int32, Int64, Real48, Single, Double, Extended, Currency,
  Chars,      // %c: exactly the characters taken, no terminator
  Text,       // %s, %[: a character array, the characters and a zero
  ShortText,  // %hs, %h[
  LongText,   // %ls, %l[
};
// clang-format on

// A directive of the pattern as written, and where it lies in the pattern the engine runs.
struct PlannedDirective {
  std::int32_t number = 0;
  std::size_t start = 0, end = 0;              // in the pattern as written
  std::size_t engineStart = 0, engineEnd = 0;  // in the engine's pattern
  std::int32_t slot = -1;                      // the destination it stores into, -1 for none
  bool column = false;                         // its values make a column
  bool stored = false;                         // the engine stores into slot (a suppressed field into a hidden one)
  bool counted = false;                        // the engine's count includes it (all that store but %n)
  bool skipsSpace = false;                     // the engine skips white space before its field
};

// Fills stop's directive, inLiteral and patternOffset for a run that left
// the engine's pattern cursor at enginePatternOffset having stored `stored`
// destinations; inputEnded says whether the input cursor rests on the end.
void Locate(const TablePlan::Layout& layout, std::size_t enginePatternOffset, std::int32_t stored, bool inputEnded,
            LineStop& stop);

// The echo of text and a caret under byte offset column, each line ended by LF and started by indent.
std::string CaretLines(std::string_view text, std::size_t column, std::string_view indent);

}  // namespace table

// What the table reader knows of a pattern besides the compiled engine
// pattern: where each directive of the pattern as written lies in the
// pattern the engine runs, what it stores into and how to tell it was
// carried out.
struct TablePlan::Layout {
  PatternSyntax syntax = PatternSyntax::Scanf;
  std::string pattern;     // as written (a C-style one up to its first zero)
  CompiledPattern engine;  // the pattern the engine runs
  std::vector<table::PlannedDirective> directives;
  std::vector<TablePlanColumn> columns;
  std::vector<std::size_t> columnSlots;  // each column's slot
  std::vector<table::SlotForm> slots;    // every destination, in list order
  std::vector<std::int32_t> slotWidths;  // a text's width, 0 for none; a %c's 1 for none
  std::int32_t slotTotal = 0;            // destinations the engine stores into on a matched line
  bool endsWithCount = false;            // the last directive is a %n that the engine does not store
  // The engine pattern cut just before and just after each directive, for
  // the lines whose stop a run's cursors alone do not show.
  std::vector<CompiledPattern> before, through;
};

}  // namespace brindle
