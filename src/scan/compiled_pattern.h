// Brindle - what a compiled pattern holds for the engines: each directive's steps, read once
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "brindle/conversion.h"
#include "brindle/detail/pattern_walk.h"
#include "brindle/pattern.h"

namespace brindle {

// A C-style directive as the scan meets it: what the prefix parser gave and
// where it left the pattern cursor, then what the scan-set parser gave.
struct ScanfStep {
  ConversionCode code;      // as ParseScanfPrefix gives it; InvalidCode ends the scan
  std::int32_t width;       // 0 for none
  std::size_t afterLetter;  // the pattern cursor after the parse (an invalid code: where it was refused)
  ConversionCode setCode;   // a scan set: code, or InvalidCode when it is not closed
  std::size_t afterSet;     // the pattern cursor after the scan set's members
  ScanSet set;              // its members, without the zero byte
};

// A DeFormat directive. A prefix that takes a number from the list ('*')
// is read when the run meets it, since what it does depends on the list;
// every other prefix is read here.
struct DeFormatStep {
  bool fromList;       // an asterisk in the prefix
  bool prefixRefused;  // a misplaced colon: the run ends with the cursor on it
  bool setsIndex;      // the prefix gives the argument index
  std::int32_t index;
  std::int32_t width;       // 0 for none
  std::size_t afterPrefix;  // the pattern cursor after the prefix (on a refused colon)
  ConversionCode code;      // as ParseConversionType gives it; InvalidCode ends the run
  std::size_t afterLetter;  // the pattern cursor after the letter (an invalid code: where it was refused)
  bool setClosed;           // a scan set found its ']'
  std::size_t afterSet;
  ScanSet set;  // as parsed: the zero byte may be a member here
};

struct CompiledPattern::Reading {
  mutable std::atomic<std::int32_t> references{1};
  PatternSyntax syntax = PatternSyntax::Scanf;
  std::string text;  // the pattern, with a zero after it
  std::vector<PatternDirective> directives;
  std::vector<LiteralRun> literals;
  PatternIssue issue;
  std::int32_t storing = 0;
  std::vector<ScanfStep> scanf;
  std::vector<DeFormatStep> deformat;
  // ListDirectives' view: the directives the typed layer's walk accepts, and
  // the issue it stops on, which the view raises.
  std::size_t listed = 0;
  detail::Issue listingIssue;
};

}  // namespace brindle
