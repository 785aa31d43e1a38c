// Brindle - compiling a pattern: each directive read once, with the engine's own parsers, in the engine's order
#include "scan/compiled_pattern.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "brindle/detail/directive_rules.h"
#include "brindle/detail/pattern_check.h"
#include "scan/scanf_prepare.h"

namespace brindle {

namespace {

std::size_t At(const char* text, const char* p) noexcept { return static_cast<std::size_t>(p - text); }

// Whether a directive's field starts after white space: numbers, strings and
// currency amounts skip it; characters, scan sets and counts do not. DeFormat
// reads n as a real.
SpaceRule SkipsOf(PatternSyntax syntax, ConversionCode code) noexcept {
  if (code == InvalidCode) return SpaceRule::None;
  switch (KindOf(code)) {
    case KindInteger:
    case KindReal:
    case KindString:
    case KindCurrency: return SpaceRuleOf(syntax);
    case KindCount: return syntax == PatternSyntax::DeFormat ? SpaceRule::DeFormat : SpaceRule::None;
    default: return SpaceRule::None;
  }
}

void SetIssue(CompiledPattern::Reading& r, PatternIssueKind what, const PatternDirective& d, std::size_t length,
              std::size_t stop) {
  r.issue.what = what;
  r.issue.directive = d.number;
  r.issue.offset = d.offset;
  r.issue.length = length;
  r.issue.stop = stop;
}

// The directive's fields that follow from its code.
void Describe(PatternDirective& d, PatternSyntax syntax, const char* text, ConversionCode code, std::int32_t width,
              const char* afterLetter) {
  d.code = code;
  d.width = width;
  if (code == InvalidCode) return;
  d.letter = afterLetter[-1];
  d.modifier = ModifierOf(code);
  d.stores = detail::StoredTypeOf(syntax, code);
  d.skips = SkipsOf(syntax, code);
  d.length = static_cast<std::size_t>(afterLetter - text) - d.offset;
}

PatternDirective NewDirective(std::int32_t number, std::size_t offset) noexcept {
  return PatternDirective{number, offset, 1, InvalidCode, 0, StoredType::None, -1, -1, -1};
}

// A C-style pattern: nothing in a directive depends on the input or the list.
void ReadScanf(CompiledPattern::Reading& r) {
  const char* const text = r.text.c_str();
  const char* const limit = text + std::strlen(text);
  const char* p = text;
  std::int32_t argument = 0;
  for (;;) {
    // Literal text, as MatchScanfLiteral moves over it: "%%" is one percent sign.
    const char* const literal = p;
    while (*p != '\0' && !(p[0] == '%' && p[1] != '%')) p += p[0] == '%' ? 2 : 1;
    if (p != literal) r.literals.push_back({At(text, literal), static_cast<std::size_t>(p - literal)});
    if (*p == '\0') return;

    PatternDirective d = NewDirective(static_cast<std::int32_t>(r.directives.size()) + 1, At(text, p));
    const char* q = p + 1;
    std::int32_t width = 0;
    const ConversionCode code = detail::ReadScanfDirective(q, width);
    ScanfStep step{code, width, At(text, q), code, At(text, q), ScanSet{}};
    Describe(d, PatternSyntax::Scanf, text, code, width, q);
    if (code > 0) d.argument = argument++;
    if (code == InvalidCode) {
      SetIssue(r, PatternIssueKind::InvalidDirective, d, detail::RefusedDirectiveLength(text, d.offset, q),
               At(text, q));
      d.length = r.issue.length;
    } else if (KindOf(code) == KindScanSet) {
      detail::ReadScanfSet(step.setCode, q, limit, step.set);
      step.afterSet = At(text, q);
      d.length = step.afterSet - d.offset;
      if (step.setCode == InvalidCode) SetIssue(r, PatternIssueKind::ScanSetNotClosed, d, d.length, step.afterSet);
    } else if (KindOf(code) == KindCurrency) {
      SetIssue(r, PatternIssueKind::CurrencyNotConverted, d, d.length, step.afterLetter);
    }
    r.scanf.push_back(step);
    r.directives.push_back(d);
    if (r.issue.what != PatternIssueKind::None) return;
    p = q;
  }
}

// How a DeFormat prefix meets the list while the pattern compiles: an
// asterisk's number is known only when the pattern runs; where arguments
// are given in order, which element each asterisk reads is known here.
struct ListElements {
  bool fromList = false;
  bool indexFromList = false;
  bool widthFromList = false;
  std::int64_t widthElement = -1;
  std::int64_t precisionElement = -1;
  bool Integer(std::int64_t index, std::int32_t& value) noexcept {
    fromList = true;
    widthFromList = true;
    widthElement = index;
    value = 0;
    return true;
  }
  void PassedOver(std::int64_t index) noexcept {
    fromList = true;
    precisionElement = index;
  }
  void IndexFromList() noexcept {
    indexFromList = true;
    widthFromList = false;
    widthElement = -1;
  }
  void NumberAt(const char*) const noexcept {}
};

// An element of the list as an argument number; -1 for none.
std::int32_t ArgumentNumber(std::int64_t element) noexcept {
  return element >= 0 && element <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(element) : -1;
}

// A DeFormat pattern over its whole text (a zero is white space in it; the
// zero after it ends a directive cut short).
void ReadDeFormat(CompiledPattern::Reading& r) {
  const char* const text = r.text.c_str();
  const char* const end = text + r.text.size();
  const char* p = text;
  // The argument index as it runs when arguments come in order; unknown
  // after an index taken from the list.
  std::int64_t argIndex = 0;
  bool indexKnown = true;
  for (;;) {
    // Literal text, as MatchDeFormatLiteral moves over it.
    const char* const literal = p;
    while (p < end && !(p[0] == '%' && (p + 1 >= end || p[1] != '%'))) p += p[0] == '%' ? 2 : 1;
    if (p != literal) r.literals.push_back({At(text, literal), static_cast<std::size_t>(p - literal)});
    if (p >= end) return;

    PatternDirective d = NewDirective(static_cast<std::int32_t>(r.directives.size()) + 1, At(text, p));
    DeFormatStep step{};
    const char* q = p + 1;
    ConversionCode code = detail::ParseCommonScanfDirective(q);
    ListElements elements;
    if (code == InvalidCode) {
      // The prefix as the run reads it, with an index recognised by the
      // argument index it sets (a value no prefix can give marks none).
      constexpr std::int64_t NoIndex = std::numeric_limits<std::int64_t>::min();
      std::int64_t index = NoIndex;
      std::int32_t width = 0;
      const char* c = q;
      const int prefix = detail::ParseDeFormatPrefix(c, index, width, elements);
      step.fromList = elements.fromList;
      step.prefixRefused = prefix != 0;
      step.setsIndex = index != NoIndex && !elements.fromList;
      step.index = step.setsIndex ? static_cast<std::int32_t>(index) : 0;
      step.width = width;
      step.afterPrefix = At(text, c);
      // Again from the argument index as it stands here, for which elements it reads.
      elements = ListElements{};
      index = argIndex;
      width = 0;
      q = p + 1;
      (void)detail::ParseDeFormatPrefix(q, index, width, elements);
      if (!step.prefixRefused) {
        if (elements.indexFromList) indexKnown = false;
        argIndex = index;
        d.width_from_argument = elements.widthFromList;
        d.index_from_argument = elements.indexFromList;
        if (indexKnown) {
          d.width_argument = ArgumentNumber(elements.widthElement);
          d.precision_argument = ArgumentNumber(elements.precisionElement);
        }
        code = detail::ParseConversionType(q);
      }
    }
    step.code = code;
    step.afterLetter = At(text, q);
    Describe(d, PatternSyntax::DeFormat, text, code, d.width_from_argument ? 0 : step.width, q);
    if (step.prefixRefused || code == InvalidCode) {
      d.code = InvalidCode;
      SetIssue(r, PatternIssueKind::InvalidDirective, d, detail::RefusedDirectiveLength(text, d.offset, q),
               At(text, q));
      d.length = r.issue.length;
    } else {
      if (KindOf(code) == KindScanSet) {
        step.setClosed = ParseScanSet(q, end, step.set);
        step.afterSet = At(text, q);
        d.length = step.afterSet - d.offset;
        if (!step.setClosed) SetIssue(r, PatternIssueKind::ScanSetNotClosed, d, d.length, step.afterSet);
      }
      if (indexKnown) d.argument = ArgumentNumber(argIndex);
      ++argIndex;
    }
    r.deformat.push_back(step);
    r.directives.push_back(d);
    if (r.issue.what != PatternIssueKind::None) return;
    p = q;
  }
}

// What the typed layer's walk accepts of the pattern, for ListDirectives.
void ReadListing(CompiledPattern::Reading& r) {
  detail::PatternWalker walker(r.syntax, r.text.c_str(), std::numeric_limits<std::int32_t>::max());
  detail::WalkedDirective d;
  while (walker.Next(d, r.listingIssue)) ++r.listed;
  if (r.listed > r.directives.size()) r.listed = r.directives.size();
}

const CompiledPattern::Reading* Compile(std::string_view text, PatternSyntax syntax) {
  auto owned = std::make_unique<CompiledPattern::Reading>();
  CompiledPattern::Reading* const r = owned.get();
  r->syntax = syntax;
  // A C-style pattern ends at its first zero, as the engines read it.
  if (syntax == PatternSyntax::Scanf) text = text.substr(0, text.find('\0'));
  // DeFormat's lengths are 32-bit: a longer pattern is read as its first 2^31-1 characters.
  constexpr std::size_t DeFormatLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (syntax == PatternSyntax::DeFormat && text.size() > DeFormatLimit) text = text.substr(0, DeFormatLimit);
  r->text.assign(text.data() != nullptr ? text.data() : "", text.size());
  if (syntax == PatternSyntax::Scanf) {
    ReadScanf(*r);
  } else {
    ReadDeFormat(*r);
  }
  for (const PatternDirective& d : r->directives) {
    if (d.code != InvalidCode && d.stores != StoredType::None) ++r->storing;
  }
  ReadListing(*r);
  return owned.release();
}

}  // namespace

CompiledPattern::CompiledPattern() : reading_(Compile(std::string_view(), PatternSyntax::Scanf)) {}

CompiledPattern::CompiledPattern(std::string_view text, PatternSyntax syntax) : reading_(Compile(text, syntax)) {}

CompiledPattern::CompiledPattern(const CompiledPattern& other) noexcept : reading_(other.reading_) {
  reading_->references.fetch_add(1, std::memory_order_relaxed);
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): the new reference is taken before the old is dropped
CompiledPattern& CompiledPattern::operator=(const CompiledPattern& other) noexcept {
  other.reading_->references.fetch_add(1, std::memory_order_relaxed);
  const Reading* old = reading_;
  reading_ = other.reading_;
  if (old->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete old;
  return *this;
}

CompiledPattern::~CompiledPattern() {
  if (reading_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete reading_;
}

PatternSyntax CompiledPattern::syntax() const noexcept { return reading_->syntax; }
std::string_view CompiledPattern::text() const noexcept { return reading_->text; }
// Spans made from a pointer and a size: the range constructor would put
// the standard library's customisation objects among the exports.
std::span<const PatternDirective> CompiledPattern::directives() const noexcept {
  return {reading_->directives.data(), reading_->directives.size()};
}
std::span<const LiteralRun> CompiledPattern::literals() const noexcept {
  return {reading_->literals.data(), reading_->literals.size()};
}
const PatternIssue& CompiledPattern::issue() const noexcept { return reading_->issue; }
std::int32_t CompiledPattern::storing() const noexcept { return reading_->storing; }

std::span<const PatternDirective> detail::ListedDirectives(const CompiledPattern& pattern, Issue& issue) {
  const CompiledPattern::Reading& r = *pattern.reading_;
  issue = r.listingIssue;
  return std::span<const PatternDirective>(r.directives.data(), r.listed);
}

}  // namespace brindle
