// Brindle - a compiled pattern walked as the typed layer's check walks it, for callers that word its refusals
#include <limits>

#include "brindle/pattern.h"

namespace brindle {

namespace {

CheckIssueKind KindOf(detail::IssueKind kind) noexcept {
  switch (kind) {
    case detail::IssueKind::None: return CheckIssueKind::None;
    case detail::IssueKind::DirectiveIsInvalid: return CheckIssueKind::InvalidDirective;
    case detail::IssueKind::ScanSetIsNotClosed: return CheckIssueKind::ScanSetNotClosed;
    case detail::IssueKind::ScanDoesNotConvertCurrency: return CheckIssueKind::CurrencyNotConverted;
    case detail::IssueKind::IndexFromAnArgument: return CheckIssueKind::IndexFromArgument;
    case detail::IssueKind::NeedsMoreArguments: return CheckIssueKind::NeedsMoreArguments;
    case detail::IssueKind::WidthOutOfRange: return CheckIssueKind::WidthOutOfRange;
    default: return CheckIssueKind::Other;
  }
}

}  // namespace

PatternCheck CheckPattern(const CompiledPattern& pattern, std::int64_t arguments) {
  // The compiled text is the pattern as the engine reads it: a C-style one
  // ends at its first zero, and the walk reads to the first zero too.
  const std::string text(pattern.text());
  detail::PatternWalker walker(pattern.syntax(), text.c_str(), arguments);
  PatternCheck check;
  for (;;) {
    detail::WalkedDirective w;
    detail::Issue issue;
    const bool read = walker.Next(w, issue);
    if (!read && issue.kind == detail::IssueKind::None) break;
    check.directives.push_back(
        CheckedDirective{w.number, w.offset, w.length, w.argument, w.letterAt, w.typeAt, w.listNumberAt});
    if (!read) {
      check.issue =
          CheckIssue{KindOf(issue.kind), issue.directive, issue.offset, issue.length, issue.at, issue.argument};
      break;
    }
  }
  return check;
}

}  // namespace brindle
