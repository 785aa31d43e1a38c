// Brindle - patterns suggested from sample lines: the lines grouped by shape, a typed pattern proven on each group
#pragma once

// SuggestPatterns reads sample lines (a log, a report) and groups them into
// line shapes. For each group it writes a pattern whose literal text is what
// every line of the group shares and whose directives are typed by what the
// lines hold there: %d, %lld past 32 bits, %u, %x, %lf for reals, %s for a
// word, %[^x] for a field that runs up to a separator, %[^\n] for a free
// text that runs to the end of the line. Every pattern is proven on each
// line of its group with the engine it is written for: the engine reads the
// line to its end and stores every directive. A line that no pattern reads
// so is reported as unread.
//
//   std::vector<std::string_view> lines = {"uid=0 took 1.5 s", "uid=42 took 0.25 s"};
//   brindle::Suggestion s = brindle::SuggestPatterns(lines);
//   // one group of 2 lines: "uid=%d took %lf s", columns "uid" and unnamed

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/api.h"
#include "brindle/scan.h"

namespace brindle {

struct SuggestOptions {
  // The engine the patterns are written for and proven with: C scanf
  // directives, or DeFormat's (%f for reals, %Ld past 32 bits), proven with
  // the current FormatSettings separators.
  PatternSyntax syntax = PatternSyntax::Scanf;
  // Every field of each line a directive, shared or not: each number, date
  // word, word and quoted text (punctuation and the keys of key=value stay
  // literal). For a pattern from one line, where nothing varies.
  bool each_token_a_field = false;
};

// One storing directive of a suggested pattern.
struct SuggestedField {
  std::string directive;       // its text in the pattern, e.g. "%d" or "%[^]]"
  std::string name;            // the column name it guesses: the key of key=value, key:value or "key": value;
                               // empty when there is none
  std::size_t example_offset;  // where it reads in the group's example line
  std::size_t example_length;
};

struct SuggestedGroup {
  std::string pattern;                 // as the engine takes it (a real line feed in %[^\n])
  std::size_t count;                   // the lines it reads
  std::size_t example_line;            // the index of the group's first line among the lines given
  std::string example;                 // that line, the group's example
  std::vector<SuggestedField> fields;  // one per directive, in pattern order; every directive stores
};

struct Suggestion {
  // Largest group first; groups of one size in the order of their first lines.
  std::vector<SuggestedGroup> groups;
  // For each input line, the index of its group in groups, or -1 when no
  // pattern reads it (an empty or blank line, or one whose shape no proven
  // pattern fits).
  std::vector<std::int32_t> group_of_line;
  std::size_t unread;  // the lines with -1
};

// Groups lines by shape and suggests a proven pattern for each group. The
// result depends on the lines alone (and, for DeFormat, on the separators):
// the same lines give the same groups and patterns. A line is one line of
// text, without its line end. Does not throw but std::bad_alloc.
BRINDLE_API Suggestion SuggestPatterns(std::span<const std::string_view> lines, const SuggestOptions& options = {});

// The proof: whether pattern, read by the engine syntax names, reads line to
// its end (input and pattern both used up) with every directive storing a
// value. scanf reads the line as zero-terminated text, so a zero byte in it
// ends the text early and the line is not read to its end. Returns false,
// and does not throw, for a pattern the engine cannot carry out.
BRINDLE_API bool PatternReadsLine(std::string_view pattern, std::string_view line, PatternSyntax syntax);

}  // namespace brindle
