// Brindle - the walk over a pattern's directives as the engines read them, in constant-evaluable form
#pragma once

// The typed layer (<brindle/scan.h>) checks a pattern by walking it with the
// engines' own parsers (directive_rules.h): each directive with its text,
// code, width and what it stores, and for DeFormat which element of the
// argument list each directive and each asterisk reads. Installed only
// because that layer's templates need it; <brindle/scan.h> re-exports the
// vocabulary (PatternSyntax, StoredType).

#include <cstddef>
#include <cstdint>

#include "brindle/conversion.h"
#include "brindle/detail/directive_rules.h"

namespace brindle::detail {

// Which engine reads the pattern: sscanf/fscanf (C scanf directives) or
// DeFormat (the directives of the library's Format).
enum class PatternSyntax : std::uint8_t { Scanf, DeFormat };

// What a directive stores, by the engines' store rules.
enum class StoredType : std::uint8_t {
  None,         // nothing: a suppressed directive
  Int8,         // an 8-bit integer, signed or unsigned
  Int16,        // a 16-bit integer
  Int32,        // a 32-bit integer
  Int64,        // a 64-bit integer
  Real48,       // the 6-byte Real
  Single,       // float
  Double,       // double
  Extended,     // long double, the 80-bit extended real
  Currency,     // a signed 64-bit count of ten-thousandths
  Chars,        // %c: exactly its width's characters, no terminator
  Text,         // %s, %[: the characters and a zero byte, into a character array
  ShortString,  // %hs, %h[
  AnsiString,   // %ls, %l[: a new string assigned to an AnsiString variable
};

// A real's size without a modifier: a Single ('h') for the C-style engines,
// an Extended ('L') for DeFormat. Returns the code of a real directive with
// that modifier added when it has none.
constexpr ConversionCode SizedReal(PatternSyntax syntax, ConversionCode code) noexcept {
  if (ModifierOf(code) != 0) return code;
  return code | MakeCode(0, syntax == PatternSyntax::Scanf ? 'h' : 'L', 0);
}

// The text of a refused directive, from its percent sign at offset, runs
// through the character that made it invalid: the parsers leave the cursor p
// on it, on the character before it (a character that is no type letter), or
// on the pattern's end. Every report of a refused directive quotes this text.
constexpr std::size_t RefusedDirectiveLength(const char* pattern, std::size_t offset, const char* p) noexcept {
  const char* last = p;
  if (*p != '\0' && TypeLetters.CodeWithoutModifier[static_cast<unsigned char>(*p)] == InvalidCode && p[1] != '\0')
    ++last;
  const char* stop = *last == '\0' ? last : last + 1;
  if (stop < pattern + offset + 1) stop = pattern + offset + 1;
  return static_cast<std::size_t>(stop - pattern) - offset;
}

// The store rule of each engine for a directive's code.
constexpr StoredType StoredTypeOf(PatternSyntax syntax, ConversionCode code) noexcept {
  if (code < 0) return StoredType::None;
  const char modifier = ModifierOf(code);
  const auto bySize = [](char m) {
    switch (m) {
      case 'H': return StoredType::Int8;
      case 'h': return StoredType::Int16;
      case 'L': return StoredType::Int64;
      default: return StoredType::Int32;
    }
  };
  const auto real = [](char m) {
    switch (m) {
      case 'H': return StoredType::Real48;
      case 'h': return StoredType::Single;
      case 'l': return StoredType::Double;
      default: return StoredType::Extended;
    }
  };
  const auto text = [](char m) {
    return m == 'h' ? StoredType::ShortString : m == 'l' ? StoredType::AnsiString : StoredType::Text;
  };
  switch (KindOf(code)) {
    case KindInteger: return bySize(modifier);
    case KindReal: return real(ModifierOf(SizedReal(syntax, code)));
    // DeFormat reads n as a real with thousands; the C-style engines store the count.
    case KindCount:
      return syntax == PatternSyntax::Scanf ? bySize(modifier) : real(ModifierOf(SizedReal(syntax, code)));
    case KindChar: return StoredType::Chars;
    case KindString:
    case KindScanSet: return text(modifier);
    case KindCurrency: return StoredType::Currency;
    default: return StoredType::None;
  }
}

// One directive as the engine reads it. Offsets count from the pattern's start.
struct WalkedDirective {
  std::int32_t number = 0;            // from 1, every directive counted (not "%%")
  std::size_t offset = 0;             // its percent sign
  std::size_t length = 0;             // through the type letter, or a scan set's closing bracket
  ConversionCode code = InvalidCode;  // as the parser gives it (Suppressed for a C-style '*')
  std::int32_t width = 0;             // the width written in it; 0 for none (and for a '*' width)
  StoredType stores = StoredType::None;
  std::int32_t argument = -1;           // the argument it stores into, -1 for none
  std::int32_t widthArgument = -1;      // DeFormat: the argument a '*' width reads
  std::int32_t precisionArgument = -1;  // DeFormat: the argument a '*' precision passes over
  std::size_t widthAt = 0;              // where width digits would stand when none are given
  std::size_t letterAt = 0;             // the type letter
  std::size_t typeAt = 0;               // DeFormat: where the modifier or type letter begins, once the prefix is read
  std::size_t listNumberAt = 0;  // DeFormat: the first '*' that takes an index or width from the list; 0 for none
};

// What the walk can refuse, before any argument type is looked at.
enum class IssueKind : std::uint8_t {
  None,
  DirectiveIsInvalid,  // the engine ends the run there
  ScanSetIsNotClosed,
  ScanDoesNotConvertCurrency,  // %m and %M end a C-style scan unconverted
  IndexFromAnArgument,         // DeFormat "%*:": which argument is meant is known only at run time
  NeedsMoreArguments,          // a directive or asterisk reads past the last argument
  ArgumentReadByNoDirective,
  ArgumentReadTwice,
  DirectiveExpects,  // the argument does not store what the directive stores
  PatternIsTooLong,  // DeFormat: longer, with what a call inserts, than its 32-bit length reaches
  WidthOutOfRange,   // a width written past 2147483647 (or a C-style 0), see WidthRule
};

// The one rule for widths written in a pattern, for the typed layer's check
// and brindle-scan alike: a number from 1 to 2147483647 (in DeFormat also 0,
// for none). The engines accumulate width digits in 32 bits without a check,
// so that a longer run wraps to some other width (%4294967297s reads one
// character) or to one they refuse; the walk refuses every such run instead.
inline constexpr const char* WidthRule = "a width must be a number from 1 to 2147483647";

// What a directive needs of an argument, for the messages.
enum class Expectation : std::uint8_t {
  Nothing,
  Int8,
  Int16,
  Int32,
  Int64,
  Real48,
  Single,
  Double,
  Extended,
  Currency,
  Char,       // a char (a width of 1)
  CharArray,  // char[size] or larger
  TextArray,  // char[size] or larger, or std::string
  ShortString,
  AnsiString,  // AnsiString or std::string
  Integer,     // an int read by an asterisk
};

struct Issue {
  IssueKind kind = IssueKind::None;
  std::int32_t directive = 0;  // the directive's number (the second one for ArgumentReadTwice)
  std::size_t offset = 0;      // the directive's text
  std::size_t length = 0;
  std::int32_t argument = -1;  // the argument concerned (NeedsMoreArguments: the one it reads)
  Expectation expected = Expectation::Nothing;
  std::int64_t size = 0;            // CharArray and TextArray: the array size needed
  std::int32_t firstDirective = 0;  // ArgumentReadTwice: the directive that read it first
  std::size_t at = 0;               // DirectiveIsInvalid: where the parser left its cursor
};

// Walks the directives of a zero-terminated pattern in the order the engine
// meets them. argumentCount bounds the argument list for DeFormat's
// asterisks (which find no element past it); a walk that only lists
// directives passes a count no pattern can reach.
class PatternWalker {
 public:
  constexpr PatternWalker(PatternSyntax syntax, const char* pattern, std::int64_t argumentCount) noexcept
      : syntax_(syntax), pattern_(pattern), cursor_(pattern), end_(pattern), argumentCount_(argumentCount) {
    while (*end_ != '\0') ++end_;
  }

  constexpr std::size_t Length() const noexcept { return static_cast<std::size_t>(end_ - pattern_); }

  // The next directive. Returns false at the end of the pattern, and at a
  // directive the walk refuses, with issue.kind saying why.
  constexpr bool Next(WalkedDirective& d, Issue& issue) {
    if (!SkipLiteral()) return false;
    d = WalkedDirective{};
    d.number = ++number_;
    d.offset = static_cast<std::size_t>(cursor_ - pattern_);
    const char* p = cursor_ + 1;
    const bool read = syntax_ == PatternSyntax::Scanf ? ReadScanf(p, d, issue) : ReadDeFormat(p, d, issue);
    cursor_ = p;
    if (read) return true;
    issue.directive = d.number;
    issue.offset = d.offset;
    if (issue.length == 0) issue.length = static_cast<std::size_t>(p - pattern_) - d.offset;
    return false;
  }

 private:
  // Steps over literal text and "%%" to the next directive's percent sign.
  constexpr bool SkipLiteral() noexcept {
    for (;;) {
      if (*cursor_ == '\0') return false;
      if (*cursor_ == '%') {
        if (cursor_[1] != '%') return true;
        cursor_ += 2;
        continue;
      }
      ++cursor_;
    }
  }

  constexpr std::size_t Refused(std::size_t offset, const char* p) const noexcept {
    return RefusedDirectiveLength(pattern_, offset, p);
  }

  constexpr bool Fail(Issue& issue, IssueKind kind) noexcept {
    issue.kind = kind;
    return false;
  }

  // After the type letter: a scan set's members, then the directive's extent.
  constexpr bool ReadTypeEnd(const char*& p, ConversionCode code, WalkedDirective& d, Issue& issue) {
    d.code = code;
    d.letterAt = static_cast<std::size_t>(p - pattern_) - 1;
    if (KindOf(code) == KindScanSet) {
      ScanSet set;
      if (!detail::ParseScanSet(p, end_, set)) return Fail(issue, IssueKind::ScanSetIsNotClosed);
    }
    d.length = static_cast<std::size_t>(p - pattern_) - d.offset;
    return true;
  }

  constexpr bool ReadScanf(const char*& p, WalkedDirective& d, Issue& issue) {
    d.widthAt = d.offset + 1;
    const char* const digits = *p == '*' ? p + 1 : p;
    const std::int64_t written = WrittenNumber(digits);
    // The C-style prefix refuses a width of 0 itself.
    const bool widthOutOfRange = written == 0 || written > INT32_MAX;
    std::int32_t width = 0;
    const ConversionCode code = detail::ParseScanfPrefix(p, width);
    d.width = width;
    if (code == InvalidCode) return widthOutOfRange ? WidthRefused(digits, p, d, issue) : Invalid(p, d, issue);
    if (!ReadTypeEnd(p, code, d, issue)) return false;
    if (widthOutOfRange) return WidthRefused(digits, nullptr, d, issue);
    if (KindOf(code) == KindCurrency) return Fail(issue, IssueKind::ScanDoesNotConvertCurrency);
    if (code > 0) {
      d.stores = StoredTypeOf(syntax_, code);
      d.argument = static_cast<std::int32_t>(nextArgument_++);
      if (d.argument >= argumentCount_) {
        issue.argument = d.argument;
        return Fail(issue, IssueKind::NeedsMoreArguments);
      }
    }
    return true;
  }

  // How the DeFormat prefix meets the argument list during the walk.
  struct Elements {
    PatternWalker& walker;
    WalkedDirective& d;
    const char* numberAt = nullptr;
    std::int64_t lastAsterisk = -1;
    bool missing = false;  // an asterisk read past the list (the walk reads on, to the directive's end)
    std::int64_t missingIndex = 0;
    bool indexFromList = false;
    constexpr bool Integer(std::int64_t index, std::int32_t& value) {
      if ((index < 0 || index >= walker.argumentCount_) && !missing) {
        missing = true;
        missingIndex = index;
      }
      lastAsterisk = index;
      if (d.listNumberAt == 0) d.listNumberAt = static_cast<std::size_t>(numberAt - walker.pattern_);
      value = 0;
      return true;
    }
    constexpr void PassedOver(std::int64_t index) {
      if (index >= 0 && index < walker.argumentCount_) d.precisionArgument = static_cast<std::int32_t>(index);
    }
    constexpr void IndexFromList() {
      indexFromList = true;
      lastAsterisk = -1;
    }
    constexpr void NumberAt(const char* position) { numberAt = position; }
  };

  constexpr bool ReadDeFormat(const char*& p, WalkedDirective& d, Issue& issue) {
    Elements elements{*this, d};
    std::int64_t index = nextArgument_;
    std::int32_t width = 0;
    const char* const prefixStart = p;
    if (detail::ParseDeFormatPrefix(p, index, width, elements) != 0) return Invalid(p, d, issue);
    // An index past 31 bits wraps too; the engine would read it as some
    // other argument. Refused rather than guessed at.
    const char* wideWidth = nullptr;
    if (const char* wide = NumberPast31Bits(prefixStart, p); wide != nullptr) {
      const char* after = wide;
      while (*after >= '0' && *after <= '9') ++after;
      if (*after == ':') return Invalid(p, d, issue);
      wideWidth = wide;
    }
    d.widthArgument = elements.lastAsterisk >= 0 ? static_cast<std::int32_t>(elements.lastAsterisk) : -1;
    d.width = elements.lastAsterisk >= 0 ? 0 : width;
    // Width digits inserted after any written ones keep their value (a written 0 means none).
    const char* digits = elements.numberAt != nullptr ? elements.numberAt : p;
    while (*digits >= '0' && *digits <= '9') ++digits;
    d.widthAt = static_cast<std::size_t>(digits - pattern_);
    d.typeAt = static_cast<std::size_t>(p - pattern_);

    const ConversionCode code = detail::ParseConversionType(p);
    if (code == InvalidCode) return wideWidth != nullptr ? WidthRefused(wideWidth, p, d, issue) : Invalid(p, d, issue);
    if (!ReadTypeEnd(p, code, d, issue)) return false;
    if (wideWidth != nullptr) return WidthRefused(wideWidth, nullptr, d, issue);
    if (elements.indexFromList) return Fail(issue, IssueKind::IndexFromAnArgument);
    if (elements.missing) {
      if (elements.missingIndex < 0) return Invalid(p, d, issue);
      issue.argument = static_cast<std::int32_t>(elements.missingIndex);
      return Fail(issue, IssueKind::NeedsMoreArguments);
    }
    if (index < 0 || index > INT32_MAX) return Invalid(p, d, issue);
    if (index >= argumentCount_) {
      issue.argument = static_cast<std::int32_t>(index);
      return Fail(issue, IssueKind::NeedsMoreArguments);
    }
    d.argument = static_cast<std::int32_t>(index);
    d.stores = StoredTypeOf(syntax_, code);
    nextArgument_ = index + 1;
    return true;
  }

  // The value of the run of decimal digits at p as written, without the
  // engines' 32-bit wrap: -1 for no digits, INT32_MAX + 1 for any value past
  // INT32_MAX.
  static constexpr std::int64_t WrittenNumber(const char* p) noexcept {
    if (*p < '0' || *p > '9') return -1;
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      value = value * 10 + (*p - '0');
      if (value > INT32_MAX) return std::int64_t{INT32_MAX} + 1;
    }
    return value;
  }

  // The first run of digits in the prefix [p, end), before any precision,
  // whose value does not fit in 31 bits; null for none.
  static constexpr const char* NumberPast31Bits(const char* p, const char* end) noexcept {
    while (p < end && *p != '.') {
      if (*p < '0' || *p > '9') {
        ++p;
        continue;
      }
      if (WrittenNumber(p) > INT32_MAX) return p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    return nullptr;
  }

  // A width out of range, whose digits start at digits. The directive's text
  // runs through its type letter when the rest of it was read (stop null),
  // else as for an invalid one from where the parser stopped.
  constexpr bool WidthRefused(const char* digits, const char* stop, WalkedDirective& d, Issue& issue) noexcept {
    issue.length = stop != nullptr ? Refused(d.offset, stop) : d.length;
    issue.at = static_cast<std::size_t>(digits - pattern_);
    return Fail(issue, IssueKind::WidthOutOfRange);
  }

  constexpr bool Invalid(const char* p, WalkedDirective& d, Issue& issue) noexcept {
    issue.length = Refused(d.offset, p);
    issue.at = static_cast<std::size_t>(p - pattern_);
    return Fail(issue, IssueKind::DirectiveIsInvalid);
  }

  PatternSyntax syntax_;
  const char* pattern_;
  const char* cursor_;
  const char* end_;
  std::int64_t argumentCount_;
  std::int64_t nextArgument_ = 0;
  std::int32_t number_ = 0;
};

}  // namespace brindle::detail
