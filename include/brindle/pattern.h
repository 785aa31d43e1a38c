// Brindle - compiled patterns: a scanf or DeFormat pattern read once into its directives, run many times
#pragma once

// A CompiledPattern holds what the engines learn from a pattern text when
// they meet it: every directive in order with its text, code, width,
// argument, store and white-space rule, the literal runs between them, and
// the first place the engines would end a run whatever the input (an
// invalid directive, an unclosed scan set, a currency directive under the
// C-style syntax). Running one gives exactly what sscanfCore or
// DeFormatCore give on the same pattern text: count, both cursors, every
// stored byte and every exception; the pattern is not read again.
//
//   const brindle::CompiledPattern p("%d %lf %s", brindle::PatternSyntax::Scanf);
//   std::int32_t n;  double x;  char word[16];
//   void* const out[] = {&n, &x, word};
//   for (std::string_view line : lines) brindle::PatternStop stop = p.Scan(line, out);
//
// The value is immutable: copies share one reading, and any number of
// threads may run one pattern at once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/api.h"
#include "brindle/conversion.h"
#include "brindle/detail/pattern_check.h"
#include "brindle/detail/pattern_walk.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle {

// Which engine reads a pattern (Scanf: sscanf and fscanf; DeFormat), and
// what a directive stores.
using detail::PatternSyntax;
using detail::StoredType;

// The white space a directive skips before its field, and that a run of
// white space in the pattern matches: codes 1 to 32 for the C-style engines
// over text (the stream engine adds the zero byte), 0 to 32 for DeFormat,
// whose texts are bounded by lengths.
enum class SpaceRule : std::uint8_t {
  None,      // the directive reads its field where it stands (%c, %[, %n)
  Scanf,     // codes 1 to 32
  DeFormat,  // codes 0 to 32
};

// The white space rule of a syntax, and whether a character is white space under it.
constexpr SpaceRule SpaceRuleOf(PatternSyntax syntax) noexcept {
  return syntax == PatternSyntax::Scanf ? SpaceRule::Scanf : SpaceRule::DeFormat;
}
constexpr bool IsSpace(SpaceRule rule, char c) noexcept {
  const auto code = static_cast<unsigned char>(c);
  return rule == SpaceRule::Scanf ? code >= 1 && code <= 32 : rule == SpaceRule::DeFormat && code <= 32;
}

// One directive of a pattern as its engine reads it.
struct PatternDirective {
  std::int32_t number;                // from 1, in pattern order; "%%" is not a directive
  std::size_t offset;                 // its percent sign, in the pattern
  std::size_t length;                 // its text, through the type letter or a scan set's ']'
  ConversionCode code;                // as ParseScanfPrefix / ParseConversionType give it
  std::int32_t width;                 // written in it; 0 for none or an asterisk
  StoredType stores;                  // what it stores; StoredType::None for a suppressed one
  std::int32_t argument;              // the argument it stores into, from 0; -1 for none
  std::int32_t width_argument;        // DeFormat: the argument an asterisk width reads; -1 for none
  std::int32_t precision_argument;    // DeFormat: the argument an asterisk precision passes over; -1
  char letter = 0;                    // the type letter as written ('[' for a scan set)
  char modifier = 0;                  // the size modifier it reads as: 0, 'H', 'h', 'l' or 'L' (l8 reads as H)
  SpaceRule skips = SpaceRule::None;  // the white space skipped before its field
  bool width_from_argument = false;   // DeFormat: an asterisk gives the width
  bool index_from_argument = false;   // DeFormat: an asterisk gives the argument index ("%*:d"); argument
                                      // is then -1 here and for every directive after it
};

// A run of literal pattern text between directives (white space and "%%" included).
struct LiteralRun {
  std::size_t offset;
  std::size_t length;
};

// Why a pattern cannot be run to its end, whatever the input.
enum class PatternIssueKind : std::uint8_t {
  None,
  InvalidDirective,      // a modifier or letter the parsers refuse, a width of 0, a misplaced colon
  ScanSetNotClosed,      // "%[" without its ']'
  CurrencyNotConverted,  // %m or %M under the C-style syntax, which ends the scan there
};

struct PatternIssue {
  PatternIssueKind what = PatternIssueKind::None;
  std::int32_t directive = 0;  // its number
  std::size_t offset = 0;      // its percent sign
  std::size_t length = 0;      // its text, through the character that was refused
  std::size_t stop = 0;        // where the engine leaves the pattern cursor when it ends there
};

// Where a run of a compiled pattern stopped.
struct PatternStop {
  std::int32_t count = 0;        // as sscanfCore or DeFormatCore return it (never -1; %n not counted)
  std::int32_t stored = 0;       // destinations stored into, %n's included
  std::size_t input_stop = 0;    // offset of the input cursor
  std::size_t pattern_stop = 0;  // offset of the pattern cursor
  bool input_ended = false;      // the input cursor rests on the end of the input (or a zero byte, Scanf)

  // The result sscanf would give: -1 when nothing was stored and the input was used up.
  constexpr std::int32_t ScanfResult() const noexcept { return count == 0 && input_ended ? -1 : count; }
};

class CompiledPattern;

namespace detail {
// ListDirectives' part in the library: the directives the typed layer's
// check accepts in pattern order, and in issue the one it stops on.
BRINDLE_API std::span<const PatternDirective> ListedDirectives(const CompiledPattern& pattern, Issue& issue);
}  // namespace detail

class BRINDLE_API CompiledPattern {
 public:
  // The empty C-style pattern.
  CompiledPattern();
  CompiledPattern(const CompiledPattern& other) noexcept;
  CompiledPattern& operator=(const CompiledPattern& other) noexcept;
  ~CompiledPattern();
  // Reads text once under syntax. A C-style pattern ends at its first zero
  // byte, as the engines read it; a DeFormat pattern is the whole text (its
  // first 2^31-1 characters, as DeFormatCore's lengths go). Does not throw
  // for any text (only std::bad_alloc); a pattern that cannot run to its end
  // says why in issue().
  CompiledPattern(std::string_view text, PatternSyntax syntax);

  PatternSyntax syntax() const noexcept;
  std::string_view text() const noexcept;
  // Every directive the engine can reach, through the one issue() names.
  std::span<const PatternDirective> directives() const noexcept;
  std::span<const LiteralRun> literals() const noexcept;
  const PatternIssue& issue() const noexcept;
  // The directives that store (the length a destination list needs).
  std::int32_t storing() const noexcept;

  // Runs a Scanf pattern over input as sscanfCore runs its text: the same
  // count, stores and cursors, and the same exceptions (EOverflow), with the
  // destinations used in order. input is read within its bounds only, and a
  // zero byte in it ends it as a terminating zero does. A DeFormat pattern
  // reads nothing here (count 0, both stops 0).
  PatternStop Scan(std::string_view input, std::span<void* const> destinations) const;

  // Runs a DeFormat pattern over input as DeFormatCore does, with the
  // separators and currency settings of settings (or of FormatSettings as
  // they are at the call); an input longer than 2^31-1 characters is read as
  // its first 2^31-1. A Scanf pattern reads nothing here.
  PatternStop DeFormat(std::string_view input, std::span<const TVarRec> destinations) const;
  PatternStop DeFormat(std::string_view input, std::span<const TVarRec> destinations,
                       const TFormatSettings& settings) const;

  // The reading itself: the steps the engines take, laid out for them.
  struct Reading;

 private:
  friend std::span<const PatternDirective> detail::ListedDirectives(const CompiledPattern&, detail::Issue&);
  // Shared by the copies, counted in the reading itself.
  const Reading* reading_;
};

// Whether c is a type letter (the letter table both syntaxes read, '[' included).
constexpr bool IsTypeLetter(char c) noexcept {
  return detail::TypeLetters.CodeWithoutModifier[static_cast<unsigned char>(c)] != InvalidCode;
}

// A pattern as the typed layer's check walks it before any argument type is
// looked at. Beyond what issue() names, the check refuses a width written
// past 2147483647 (or a C-style width of 0) and a DeFormat index past 31
// bits, which the engines would read wrapped, a DeFormat index taken from
// an argument, and a directive reading past the arguments allowed.
enum class CheckIssueKind : std::uint8_t {
  None,
  InvalidDirective,  // at: where the parser left its cursor
  ScanSetNotClosed,
  CurrencyNotConverted,  // %m or %M under the C-style syntax
  IndexFromArgument,     // DeFormat "%*:"
  NeedsMoreArguments,    // argument: the one it would read
  WidthOutOfRange,       // at: the width's first digit
  Other,                 // a refusal that needs argument types, which this walk has none of
};

// One directive as the check walks it.
struct CheckedDirective {
  std::int32_t number = 0;
  std::size_t offset = 0;          // its percent sign
  std::size_t length = 0;          // through the type letter or a scan set's ']'
  std::int32_t argument = -1;      // the argument it stores into, -1 for none
  std::size_t letter_at = 0;       // the type letter
  std::size_t type_at = 0;         // DeFormat: where the modifier or letter begins once the prefix is
                                   // read; 0 when the prefix itself was refused
  std::size_t list_number_at = 0;  // DeFormat: the first '*' taking an index or width from the list; 0 for none
};

struct CheckIssue {
  CheckIssueKind what = CheckIssueKind::None;
  std::int32_t directive = 0;  // its number
  std::size_t offset = 0;      // the text a message quotes
  std::size_t length = 0;
  std::size_t at = 0;
  std::int32_t argument = -1;
};

// The rule for a width written in a pattern, as messages state it.
inline constexpr const char* WidthRule = detail::WidthRule;

// How every message names a directive: "directive <number> \"<text>\"".
using detail::DirectiveLabel;

struct PatternCheck {
  std::vector<CheckedDirective> directives;  // in pattern order, through the one issue is about
  CheckIssue issue;
};

// Walks the pattern's text as the typed layer's check does, with room for
// `arguments` arguments, stopping at the first refusal.
BRINDLE_API PatternCheck CheckPattern(const CompiledPattern& pattern, std::int64_t arguments);

// The directives of a zero-terminated pattern for the engine syntax names,
// in the order the engine meets them, with the argument each reads when
// arguments are given in that order: a view of the pattern compiled. Throws
// EConvertError, worded as runtime_pattern words it, for a directive the
// engine would end on (an invalid one, a scan set not closed, %m or %M under
// Scanf) and for a DeFormat index taken from an argument. Argument types
// are not checked: there are none here.
inline std::vector<PatternDirective> ListDirectives(const char* pattern, PatternSyntax syntax) {
  if (pattern == nullptr) pattern = "";
  const CompiledPattern compiled(pattern, syntax);
  detail::Issue issue;
  const std::span<const PatternDirective> listed = detail::ListedDirectives(compiled, issue);
  if (issue.kind != detail::IssueKind::None)
    throw EConvertError(AnsiString(detail::IssueMessage(issue, compiled.text(), nullptr, 0)));
  return std::vector<PatternDirective>(listed.begin(), listed.end());
}
inline std::vector<PatternDirective> ListDirectives(const std::string& pattern, PatternSyntax syntax) {
  return ListDirectives(pattern.c_str(), syntax);
}

}  // namespace brindle
