// Brindle - explaining a run: for each step of a compiled pattern, the span of the input it read and what it stored
#pragma once

// Explain runs a compiled pattern over an input as Scan or DeFormat runs it,
// with the caller's destinations, and says per step of the pattern (each
// literal run and each directive, in pattern order) where in the input the
// run stood when it reached the step, the white space the step skipped, how
// far it read, what a directive stored (by the directive's own type, in
// full), and for the step that ended the run, why. It is what a pattern
// tester shows over the two texts:
//
//   const brindle::CompiledPattern p("%d items at %lf", brindle::PatternSyntax::Scanf);
//   std::int32_t n;  double price;
//   void* const out[] = {&n, &price};
//   const brindle::Explanation e = brindle::Explain(p, "12 items at 0.5", out);
//   // e.steps: "%d" read "12" and stored 12, " items at " matched, "%lf" stored 0.5
//
// A step's span comes from runs of the pattern up to the step's start and up
// to its end, so it is exactly what the engine did; nothing here reads the
// pattern or the input by a rule of its own. The runs store into the
// destinations as the engine does; when Explain returns they hold what one
// run of the whole pattern leaves there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/api.h"
#include "brindle/detail/pattern_check.h"
#include "brindle/pattern.h"
#include "brindle/types.h"

namespace brindle {

// How a step ended.
enum class StepOutcome : std::uint8_t {
  CarriedOut,     // the run went on past it
  NotReached,     // an earlier step ended the run
  InputEnded,     // the input ran out before the step's literal character or field
  Mismatch,       // a literal character differs from the input's
  NoField,        // the directive found no field it reads at that place (no digits, no member of the set, ...)
  NoDestination,  // the destination list holds no element the directive can store into
  Raised,         // the directive raised an exception (EOverflow)
  PatternIssue,   // the directive is the pattern's issue(): the engine ends there whatever the input
};

// What a directive stored, read back by its own type.
struct StoredValue {
  StoredType type = StoredType::None;
  char letter = 0;         // the directive's type letter: whether an integer reads back signed
  std::uint64_t bits = 0;  // integers (zero-extended) and Currency
  Extended real = 0;       // the reals, widened exactly
  std::string text;        // Chars, Text, ShortString, AnsiString: the characters stored
};

// One literal run or directive of the pattern, as the run met it. Offsets
// count bytes from the start of the pattern and of the input.
struct ExplainedStep {
  std::int32_t directive = -1;  // index into CompiledPattern::directives(); -1 for a literal run
  std::size_t pattern_offset = 0;
  std::size_t pattern_length = 0;
  StepOutcome outcome = StepOutcome::NotReached;
  std::size_t input_from = 0;    // where the input cursor stood when the run reached the step
  std::size_t field_from = 0;    // after the white space the step skipped (input_from when none)
  std::size_t input_to = 0;      // where the step left the input cursor (where the run stopped, for the
                                 // step that ended it; for an exception, field_from)
  std::size_t pattern_stop = 0;  // a literal run that ended the run: the pattern character it stopped on
  bool stored = false;           // the directive stored value
  StoredValue value;

  bool IsDirective() const noexcept { return directive >= 0; }
};

struct Explanation {
  std::vector<ExplainedStep> steps;  // every literal run and directive, in pattern order
  std::size_t stopped_step = 0;      // the step that ended the run; steps.size() when the pattern ran to its end
  PatternStop stop;                  // the run of the whole pattern as Scan / DeFormat gives it (zero when it raised)
  bool raised = false;               // the run raised; the class name and message follow
  std::string exception_class;
  std::string exception_message;

  // The step that ended the run, or nullptr when the whole pattern was carried out.
  const ExplainedStep* Stopped() const noexcept { return stopped_step < steps.size() ? &steps[stopped_step] : nullptr; }
};

// Explains a run of a Scanf pattern over input with the destinations as
// Scan takes them (a DeFormat pattern reads nothing: every step is then
// NotReached). Exceptions of the engine (Exception and its descendants) are
// caught and reported; only std::bad_alloc leaves. Each directive's text
// destination must have room for what the run stores there, as for Scan.
BRINDLE_API Explanation Explain(const CompiledPattern& pattern, std::string_view input,
                                std::span<void* const> destinations);

// The same for a DeFormat pattern, with the separators and currency settings
// of settings (a Scanf pattern reads nothing here).
BRINDLE_API Explanation Explain(const CompiledPattern& pattern, std::string_view input,
                                std::span<const TVarRec> destinations, const TFormatSettings& settings);

// A stored value as text, by its type and in full: integers in decimal
// (signed for d and i, unsigned otherwise; a pointer as $ and eight
// hexadecimal digits), reals in the shortest text that reads back to the
// same value of their own size, Currency with its four decimals less
// trailing zeros, texts as they were stored (no quotes).
BRINDLE_API std::string StoredValueText(const StoredValue& value);

// What a StoredType is called: "Int32", "Double", "AnsiString", ...; "nothing" for None.
BRINDLE_API std::string_view StoredTypeName(StoredType type) noexcept;

// The pattern's issue in the words of the typed layer's messages, without the
// pattern itself ("directive 2 \"%q\" is invalid"); empty when it has none.
inline std::string DescribePatternIssue(const CompiledPattern& pattern) {
  const PatternIssue& issue = pattern.issue();
  detail::Issue words;
  switch (issue.what) {
    case PatternIssueKind::None: return {};
    case PatternIssueKind::InvalidDirective: words.kind = detail::IssueKind::DirectiveIsInvalid; break;
    case PatternIssueKind::ScanSetNotClosed: words.kind = detail::IssueKind::ScanSetIsNotClosed; break;
    case PatternIssueKind::CurrencyNotConverted: words.kind = detail::IssueKind::ScanDoesNotConvertCurrency; break;
  }
  words.directive = issue.directive;
  words.offset = issue.offset;
  words.length = issue.length;
  const std::string message = detail::IssueMessage(words, pattern.text(), nullptr, 0);
  // The message names the pattern first ("Pattern \"...\": "); the caller shows it already.
  const std::size_t named = 12 + pattern.text().size();
  return message.size() >= named ? message.substr(named) : message;
}

namespace detail {
// A byte as a message quotes it: itself when printable, else an escape.
inline std::string QuotedByte(char c) {
  switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\0': return "\\0";
    default: break;
  }
  const auto code = static_cast<unsigned char>(c);
  if (code >= 0x20 && code < 0x7F) return std::string(1, c);
  static constexpr char Hex[] = "0123456789ABCDEF";
  return std::string{'\\', 'x', Hex[code >> 4], Hex[code & 15]};
}
}  // namespace detail

// Why a step ended the run, in words: "the input ended", "the input has 'x'
// where the pattern has 'y'", "no field for it here", "no destination left
// for it", "raised <class>: <message>", or the pattern's issue.
inline std::string DescribeOutcome(const CompiledPattern& pattern, std::string_view input,
                                   const Explanation& explanation, const ExplainedStep& step) {
  switch (step.outcome) {
    case StepOutcome::CarriedOut: return "carried out";
    case StepOutcome::NotReached: return "not reached";
    case StepOutcome::InputEnded: return "the input ended";
    case StepOutcome::Mismatch: {
      const std::string_view text = pattern.text();
      const char has = step.input_to < input.size() ? input[step.input_to] : '\0';
      const char wants = step.pattern_stop < text.size() ? text[step.pattern_stop] : '\0';
      return "the input has '" + detail::QuotedByte(has) + "' where the pattern has '" + detail::QuotedByte(wants) +
             "'";
    }
    case StepOutcome::NoField: return "no field for it here";
    case StepOutcome::NoDestination: {
      if (pattern.syntax() == PatternSyntax::Scanf) return "no destination left for it";
      const PatternDirective& d = pattern.directives()[static_cast<std::size_t>(step.directive)];
      return "argument " + std::to_string(d.argument + 1) + " is missing or cannot take " +
             std::string(StoredTypeName(d.stores));
    }
    case StepOutcome::Raised: return "raised " + explanation.exception_class + ": " + explanation.exception_message;
    case StepOutcome::PatternIssue: return DescribePatternIssue(pattern);
  }
  return {};
}

// The pattern offset a caret under the issue points at: the refused
// character of an invalid directive, the end of the pattern for a scan set
// that is not closed, the percent sign of a currency directive.
BRINDLE_API std::size_t PatternIssueColumn(const CompiledPattern& pattern) noexcept;

}  // namespace brindle
