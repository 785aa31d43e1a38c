// brindle-scan - the wording of a refused pattern: which directive, what is wrong with it, and where
#include "cli/pattern_refusal.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <brindle/table.h>

namespace brindle::cli {

namespace {

// Arguments a DeFormat pattern may index: the table reader's, which runs it.
constexpr std::int64_t MaxArguments = MaxTableArguments;

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

std::string InQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Where a directive that a parser refused seems to end, for its message:
// past the modifier letters and digits from `from`, and one character more.
std::size_t ShownEnd(std::string_view pattern, std::size_t from) noexcept {
  while (from < pattern.size() && std::strchr("hHlL0123456789*-.:", pattern[from]) != nullptr) ++from;
  return std::min(from + 1, pattern.size());
}

// Why the type parser refused a directive whose type starts at typeStart and
// where it left its cursor, as a message and the offset it is about.
[[noreturn]] void RefuseType(std::string_view pattern, std::size_t start, std::size_t typeStart, std::size_t cursor,
                             int number) {
  if (cursor >= pattern.size()) {
    throw PatternError(DirectiveLabel(number, pattern.substr(start)) + ": the pattern ends inside the directive",
                       pattern.size());
  }
  if (cursor >= typeStart && IsTypeLetter(pattern[cursor])) {
    // The letter refused the size modifier in front of it.
    const std::string_view text = pattern.substr(start, cursor + 1 - start);
    throw PatternError(DirectiveLabel(number, text) + ": '" + std::string(1, pattern[cursor]) +
                           "' does not take the size modifier " +
                           InQuotes(pattern.substr(typeStart, cursor - typeStart)),
                       cursor);
  }
  // The parser steps back from a character that is no type letter.
  const std::size_t rejected = std::min(cursor + 1, pattern.size() - 1);
  throw PatternError(DirectiveLabel(number, pattern.substr(start, rejected + 1 - start)) + ": '" +
                         std::string(1, pattern[rejected]) + "' is not a type letter",
                     rejected);
}

// A width the walk refused: out of the range every width keeps.
[[noreturn]] void RefuseWidth(std::string_view pattern, const CheckIssue& issue) {
  throw PatternError(DirectiveLabel(issue.directive, pattern.substr(issue.offset, issue.length)) + ": " + WidthRule,
                     issue.at);
}

// Refuses, worded for the command line, a scanf pattern that no line could match.
void RefuseScanf(const std::string& pattern) {
  // A scanf pattern may have any number of storing directives.
  const PatternCheck check =
      CheckPattern(CompiledPattern(pattern, Engine::Scanf), std::numeric_limits<std::int32_t>::max());
  const CheckIssue& issue = check.issue;
  for (std::size_t k = 0; k < check.directives.size(); ++k) {
    const CheckedDirective& w = check.directives[k];
    // The issue is about the last directive walked.
    const CheckIssueKind kind = k + 1 == check.directives.size() ? issue.what : CheckIssueKind::None;
    const int number = w.number;
    const std::size_t start = w.offset;
    // The text between the percent sign and the modifier or letter: an
    // optional asterisk, then the width digits.
    std::size_t typeStart = start + 1;
    if (typeStart < pattern.size() && pattern[typeStart] == '*') ++typeStart;
    while (typeStart < pattern.size() && IsDigit(pattern[typeStart])) ++typeStart;
    const std::size_t letter = w.letter_at;
    switch (kind) {
      case CheckIssueKind::None: break;
      case CheckIssueKind::WidthOutOfRange: RefuseWidth(pattern, issue);
      case CheckIssueKind::InvalidDirective: RefuseType(pattern, start, typeStart, issue.at, number);
      case CheckIssueKind::ScanSetNotClosed:
        throw PatternError(DirectiveLabel(number, pattern.substr(start)) + ": the scan set has no closing ']'", letter);
      case CheckIssueKind::CurrencyNotConverted:
        throw PatternError(DirectiveLabel(number, pattern.substr(start, letter + 1 - start)) +
                               ": the scanf engine reads no currency amounts (DeFormat does: --deformat)",
                           letter);
      default:
        // No other refusal is open to a scanf pattern walked with room for every argument.
        throw PatternError(DirectiveLabel(number, pattern.substr(issue.offset, issue.length)) + " is invalid", start);
    }
  }
}

// Refuses, worded for the command line, a DeFormat pattern that no line could match.
void RefuseDeFormat(const std::string& pattern) {
  // Walked with room for MaxArguments arguments, so that an index past them
  // comes back as an argument the walk cannot give.
  const PatternCheck check = CheckPattern(CompiledPattern(pattern, Engine::DeFormat), MaxArguments);
  const CheckIssue& issue = check.issue;
  std::vector<bool> taken;
  for (std::size_t k = 0; k < check.directives.size(); ++k) {
    const CheckedDirective& w = check.directives[k];
    // The issue is about the last directive walked.
    const CheckIssueKind kind = k + 1 == check.directives.size() ? issue.what : CheckIssueKind::None;
    const int number = w.number;
    const std::size_t start = w.offset;
    // A '*' index or width needs an argument list, which the command line
    // does not have; the engine stops at the first one, before anything
    // after it is read, so it is refused first.
    if (w.list_number_at != 0) {
      const std::size_t after = w.list_number_at + 1;
      throw PatternError(DirectiveLabel(number, pattern.substr(start, ShownEnd(pattern, after) - start)) +
                             ": a '*' takes its number from the argument list, and the command line has none;"
                             " write the number itself",
                         w.list_number_at);
    }
    const std::size_t letter = w.letter_at;
    switch (kind) {
      case CheckIssueKind::None: break;
      case CheckIssueKind::InvalidDirective:
        // The type is read only once the prefix is; a prefix refused at a
        // colon rests on it.
        if (w.type_at != 0) RefuseType(pattern, start, w.type_at, issue.at, number);
        if (issue.at < pattern.size() && pattern[issue.at] == ':') {
          throw PatternError(DirectiveLabel(number, pattern.substr(start, ShownEnd(pattern, issue.at) - start)) +
                                 ": a ':' must follow an argument index, once",
                             issue.at);
        }
        // An index past 31 bits, which the engine would read as some other number.
        throw PatternError(DirectiveLabel(number, pattern.substr(issue.offset, issue.length)) + " is invalid",
                           start + 1);
      case CheckIssueKind::WidthOutOfRange: RefuseWidth(pattern, issue);
      case CheckIssueKind::ScanSetNotClosed:
        throw PatternError(DirectiveLabel(number, pattern.substr(start)) + ": the scan set has no closing ']'", letter);
      case CheckIssueKind::NeedsMoreArguments:
        throw PatternError(DirectiveLabel(number, pattern.substr(start, w.length)) + ": argument index " +
                               std::to_string(issue.argument) + " is out of range (0 to " +
                               std::to_string(MaxArguments - 1) + ")",
                           start + 1);
      default:
        throw PatternError(DirectiveLabel(number, pattern.substr(issue.offset, issue.length)) + " is invalid", start);
    }

    // The argument the directive stores into.
    const auto element = static_cast<std::size_t>(w.argument);
    if (element >= taken.size()) taken.resize(element + 1);
    if (taken[element]) {
      throw PatternError(DirectiveLabel(number, pattern.substr(start, w.length)) + " takes argument " +
                             std::to_string(element) +
                             ", which an earlier directive takes already; each directive stores into its own",
                         start + 1);
    }
    taken[element] = true;
  }
}

}  // namespace

void RefusePattern(const std::string& pattern, Engine engine) {
  if (engine == Engine::Scanf) {
    RefuseScanf(pattern);
  } else {
    RefuseDeFormat(pattern);
  }
}

}  // namespace brindle::cli
