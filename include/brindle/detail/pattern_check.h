// Brindle - checking a pattern against its argument types: how they bind to its directives, or why they do not
#pragma once

// The typed layer's check, run in constant evaluation for a literal pattern
// and at run time for runtime_pattern: the walk (pattern_walk.h) gives what
// each directive stores and which argument it reads; here every argument is
// held to it, and the binding records what a call does beyond passing
// addresses (a width for a character array where the pattern gives none, a
// long-string store for std::string) and, for the C-style engines, each
// storing directive as the engine reads it with those additions made
// (brindle/detail/typed_calls.h says what a call keeps of it). Installed only
// because <brindle/scan.h> needs it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "brindle/detail/pattern_walk.h"
#include "brindle/detail/scan_cores.h"
#include "brindle/real48.h"
#include "brindle/strings.h"

namespace brindle::detail {

// What an argument type is, as far as the check cares.
enum class ArgumentClass : std::uint8_t {
  Unsupported,
  Integer,  // a signed or unsigned integer type other than bool and char
  Float,
  Double,
  LongDouble,  // Extended
  Real48,
  Char,
  CharArray,
  StdString,
  ShortString,
  AnsiString,
};

struct ArgumentInfo {
  ArgumentClass kind = ArgumentClass::Unsupported;
  std::uint8_t size = 0;      // Integer: its bytes
  bool isSigned = false;      // Integer
  std::size_t arraySize = 0;  // CharArray: its elements
  bool writable = false;      // a non-const lvalue: something to store into
  bool isInt = false;         // exactly int, what an asterisk reads
};

// T as the forwarding parameter deduced it: U& for a variable, U for a value.
template <class T>
constexpr ArgumentInfo ArgumentInfoOf() noexcept {
  using U = std::remove_cvref_t<T>;
  ArgumentInfo a;
  a.writable = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;
  a.isInt = std::is_same_v<U, int>;
  if constexpr (std::is_same_v<U, char>) {
    a.kind = ArgumentClass::Char;
  } else if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, wchar_t> || std::is_same_v<U, char8_t> ||
                       std::is_same_v<U, char16_t> || std::is_same_v<U, char32_t>) {
    a.kind = ArgumentClass::Unsupported;
  } else if constexpr (std::is_integral_v<U>) {
    a.kind = ArgumentClass::Integer;
    a.size = sizeof(U);
    a.isSigned = std::is_signed_v<U>;
  } else if constexpr (std::is_same_v<U, float>) {
    a.kind = ArgumentClass::Float;
  } else if constexpr (std::is_same_v<U, double>) {
    a.kind = ArgumentClass::Double;
  } else if constexpr (std::is_same_v<U, long double>) {
    a.kind = ArgumentClass::LongDouble;
  } else if constexpr (std::is_same_v<U, brindle::Real48>) {
    a.kind = ArgumentClass::Real48;
  } else if constexpr (std::is_array_v<U> && std::rank_v<U> == 1 && std::extent_v<U> != 0 &&
                       std::is_same_v<std::remove_extent_t<U>, char>) {
    a.kind = ArgumentClass::CharArray;
    a.arraySize = std::extent_v<U>;
  } else if constexpr (std::is_same_v<U, std::string>) {
    a.kind = ArgumentClass::StdString;
  } else if constexpr (std::is_same_v<U, ShortString>) {
    a.kind = ArgumentClass::ShortString;
  } else if constexpr (std::is_same_v<U, AnsiString>) {
    a.kind = ArgumentClass::AnsiString;
  }
  return a;
}

// How a call hands an argument to the engine.
enum class ArgumentRole : std::uint8_t {
  None,
  Store,                   // its address
  StoreThroughAnsiString,  // std::string: a long-string store, then copied into it
  Integer,                 // DeFormat: the value an asterisk reads
};

struct ArgumentPlan {
  ArgumentRole role = ArgumentRole::None;
  bool isCount = false;             // a C-style %n, which the count leaves out
  std::int32_t directive = 0;       // the directive that reads it
  std::size_t directiveOffset = 0;  // that directive's text
  std::size_t directiveLength = 0;
  // An asterisk's width for a directive storing into a character array: the
  // widest field the array takes. A width of 0 or below there (none) becomes
  // this; a larger one is refused before the run.
  std::int32_t widthLimit = 0;
  Expectation limitExpects = Expectation::Nothing;
  std::int32_t limitArgument = -1;  // the argument that directive stores into
};

// Text a call inserts into the pattern before the engine reads it: the width
// of a character array, or the l that makes a text store a long string.
struct Insertion {
  std::size_t at = 0;  // offset in the pattern as written
  std::uint8_t length = 0;
  char text[11] = {};  // a width up to 2^31 - 1 has 10 digits
};

// How N arguments bind to a pattern's directives: the check's result.
template <std::size_t N>
struct ArgumentBinding {
  static constexpr std::size_t Slots = N == 0 ? 1 : N;
  std::size_t length = 0;
  std::int32_t storing = 0;  // directives that store
  std::size_t insertionCount = 0;
  ArgumentPlan arguments[Slots] = {};
  Insertion insertions[Slots] = {};
  // C-style: the storing directives in pattern order, which is argument order.
  CheckedStep steps[Slots] = {};
  std::int32_t directives = 0;  // every directive, storing or not
  Issue issue = {};
};

// Writes the decimal digits of value (0 or more, below 10^11) to out; returns how many.
constexpr int DecimalDigits(char* out, std::int64_t value) noexcept {
  char reversed[11] = {};
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 11);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

constexpr Insertion DigitsInsertion(std::size_t at, std::int64_t value) noexcept {
  Insertion insertion;
  insertion.at = at;
  insertion.length = static_cast<std::uint8_t>(DecimalDigits(insertion.text, value));
  return insertion;
}

// What an integer directive's store needs: an integer of its size.
constexpr bool IntegerFits(const ArgumentInfo& a, std::uint8_t bytes) noexcept {
  return a.kind == ArgumentClass::Integer && a.size == bytes;
}

// The characters an array holds, as a width: no width is wider than 2^31 - 1.
constexpr std::int64_t Room(std::size_t characters) noexcept {
  return characters < static_cast<std::size_t>(INT32_MAX) ? static_cast<std::int64_t>(characters) : INT32_MAX;
}

// Fills the part of an issue that names directive d and the argument k it concerns.
constexpr void DirectiveIssue(Issue& issue, IssueKind kind, const WalkedDirective& d, std::int32_t k) noexcept {
  issue.kind = kind;
  issue.directive = d.number;
  issue.offset = d.offset;
  issue.length = d.length;
  issue.argument = k;
}

// Holds the argument of directive d to what d stores. Returns false with the
// issue filled in when it does not fit; otherwise fills the argument's plan
// and, where the call must add to the pattern, an insertion; widthLimit
// receives the limit an asterisk width must keep (0: none).
constexpr bool FitDestination(const WalkedDirective& d, const ArgumentInfo& a, ArgumentPlan& plan, Insertion& insertion,
                              std::int32_t& widthLimit, Expectation& limitExpects, Issue& issue) noexcept {
  const bool widthFromList = d.widthArgument >= 0;
  Expectation expected = Expectation::Nothing;
  std::int64_t size = 0;
  bool fits = false;
  plan.role = ArgumentRole::Store;
  widthLimit = 0;
  switch (d.stores) {
    case StoredType::Int8: expected = Expectation::Int8, fits = IntegerFits(a, 1); break;
    case StoredType::Int16: expected = Expectation::Int16, fits = IntegerFits(a, 2); break;
    case StoredType::Int32: expected = Expectation::Int32, fits = IntegerFits(a, 4); break;
    case StoredType::Int64: expected = Expectation::Int64, fits = IntegerFits(a, 8); break;
    case StoredType::Currency: expected = Expectation::Currency, fits = IntegerFits(a, 8) && a.isSigned; break;
    case StoredType::Real48: expected = Expectation::Real48, fits = a.kind == ArgumentClass::Real48; break;
    case StoredType::Single: expected = Expectation::Single, fits = a.kind == ArgumentClass::Float; break;
    case StoredType::Double: expected = Expectation::Double, fits = a.kind == ArgumentClass::Double; break;
    case StoredType::Extended: expected = Expectation::Extended, fits = a.kind == ArgumentClass::LongDouble; break;
    case StoredType::ShortString:
      expected = Expectation::ShortString, fits = a.kind == ArgumentClass::ShortString;
      break;
    case StoredType::AnsiString:
      expected = Expectation::AnsiString;
      fits = a.kind == ArgumentClass::AnsiString || a.kind == ArgumentClass::StdString;
      if (a.kind == ArgumentClass::StdString) plan.role = ArgumentRole::StoreThroughAnsiString;
      break;
    case StoredType::Chars: {
      // Without a width (0 in DeFormat too) %c takes one character.
      const std::int64_t width = d.width == 0 ? 1 : d.width;
      if (a.kind == ArgumentClass::Char) {
        fits = widthFromList || width <= 1;
        widthLimit = 1;
      } else if (a.kind == ArgumentClass::CharArray) {
        const std::int64_t room = Room(a.arraySize);
        fits = widthFromList || width <= room;
        widthLimit = static_cast<std::int32_t>(room);
        // An array without a width is filled whole.
        if (fits && !widthFromList && d.width == 0 && room > 1) {
          insertion = DigitsInsertion(d.widthAt, room);
        }
      }
      expected = width <= 1 && !widthFromList ? Expectation::Char : Expectation::CharArray;
      size = width;
      break;
    }
    case StoredType::Text: {
      expected = Expectation::TextArray;
      size = d.width == 0 ? 0 : static_cast<std::int64_t>(d.width) + 1;
      if (a.kind == ArgumentClass::StdString) {
        // The whole field, however long: stored as a long string.
        fits = true;
        plan.role = ArgumentRole::StoreThroughAnsiString;
        insertion.at = d.letterAt;
        insertion.length = 1;
        insertion.text[0] = 'l';
      } else if (a.kind == ArgumentClass::CharArray) {
        // Room for the characters and the zero after them.
        const std::int64_t room = Room(a.arraySize - 1);
        fits = room >= 1 && (widthFromList || d.width <= room);
        if (room < 1 && size == 0) size = 2;
        widthLimit = static_cast<std::int32_t>(room);
        if (fits && !widthFromList && d.width == 0) {
          insertion = DigitsInsertion(d.widthAt, room);
        }
      }
      break;
    }
    default: break;
  }
  limitExpects = expected;
  if (fits && a.writable) return true;
  DirectiveIssue(issue, IssueKind::DirectiveExpects, d, d.argument);
  issue.expected = expected;
  issue.size = size;
  return false;
}

// A storing C-style directive as the engine's parser reads it once the
// insertion is made: digits give the width (the array's room, widthLimit),
// an l before the letter makes the store a long string's.
constexpr CheckedStep StepOf(const WalkedDirective& d, const Insertion& insertion, std::int32_t widthLimit) noexcept {
  CheckedStep step;
  step.percent = d.offset;
  step.afterLetter = d.letterAt + 1;
  step.code = d.code;
  step.width = d.width;
  if (insertion.length == 1 && insertion.text[0] == 'l') {
    step.code |= MakeCode(0, 'l', 0);
  } else if (insertion.length != 0) {
    step.width = widthLimit;
  }
  return step;
}

// Records that directive d reads argument k; an argument is read once.
template <std::size_t N>
constexpr bool Claim(ArgumentBinding<N>& plan, const WalkedDirective& d, std::int32_t k) noexcept {
  ArgumentPlan& arg = plan.arguments[k];
  if (arg.role != ArgumentRole::None) {
    DirectiveIssue(plan.issue, IssueKind::ArgumentReadTwice, d, k);
    plan.issue.firstDirective = arg.directive;
    return false;
  }
  arg.directive = d.number;
  arg.directiveOffset = d.offset;
  arg.directiveLength = d.length;
  return true;
}

// An asterisk reads an int.
template <std::size_t N>
constexpr bool FitInteger(ArgumentBinding<N>& plan, const WalkedDirective& d, std::int32_t k,
                          const ArgumentInfo& a) noexcept {
  if (!Claim(plan, d, k)) return false;
  plan.arguments[k].role = ArgumentRole::Integer;
  if (a.isInt) return true;
  DirectiveIssue(plan.issue, IssueKind::DirectiveExpects, d, k);
  plan.issue.expected = Expectation::Integer;
  return false;
}

// The check itself: the binding of arguments of the types infos describe to
// a pattern read by syntax, or the first issue.
template <std::size_t N>
constexpr ArgumentBinding<N> Analyze(PatternSyntax syntax, const char* pattern, const ArgumentInfo* infos) noexcept {
  ArgumentBinding<N> plan;
  PatternWalker walker(syntax, pattern, static_cast<std::int64_t>(N));
  plan.length = walker.Length();
  WalkedDirective d;
  while (walker.Next(d, plan.issue)) {
    ++plan.directives;
    // In the engine's order: the asterisk's width, the precision, the destination.
    if (d.widthArgument >= 0 && !FitInteger(plan, d, d.widthArgument, infos[d.widthArgument])) return plan;
    if (d.precisionArgument >= 0 && !FitInteger(plan, d, d.precisionArgument, infos[d.precisionArgument])) return plan;
    if (d.argument < 0) continue;
    ++plan.storing;
    if (!Claim(plan, d, d.argument)) return plan;
    ArgumentPlan& arg = plan.arguments[d.argument];
    arg.isCount = syntax == PatternSyntax::Scanf && KindOf(d.code) == KindCount;
    Insertion insertion;
    std::int32_t widthLimit = 0;
    Expectation limitExpects = Expectation::Nothing;
    if (!FitDestination(d, infos[d.argument], arg, insertion, widthLimit, limitExpects, plan.issue)) return plan;
    if (insertion.length != 0) plan.insertions[plan.insertionCount++] = insertion;
    if (syntax == PatternSyntax::Scanf) plan.steps[d.argument] = StepOf(d, insertion, widthLimit);
    if (d.widthArgument >= 0 && widthLimit > 0) {
      ArgumentPlan& width = plan.arguments[d.widthArgument];
      width.widthLimit = widthLimit;
      width.limitExpects = limitExpects;
      width.limitArgument = d.argument;
    }
  }
  if (plan.issue.kind != IssueKind::None) return plan;
  if (syntax == PatternSyntax::DeFormat) {
    // The engine takes the pattern's length as a 32-bit number.
    std::size_t total = plan.length;
    for (std::size_t i = 0; i < plan.insertionCount; ++i) total += plan.insertions[i].length;
    if (total > static_cast<std::size_t>(INT32_MAX)) {
      plan.issue.kind = IssueKind::PatternIsTooLong;
      return plan;
    }
  }
  for (std::size_t k = 0; k < N; ++k) {
    if (plan.arguments[k].role != ArgumentRole::None) continue;
    plan.issue.kind = IssueKind::ArgumentReadByNoDirective;
    plan.issue.argument = static_cast<std::int32_t>(k);
    return plan;
  }
  return plan;
}

// The type as the compiler spells it, for run-time messages that match the
// compiler's.
template <class T>
constexpr std::string_view SpelledType() noexcept {
  if constexpr (std::is_same_v<T, std::string>) {
    return "std::string";
  } else if constexpr (std::is_same_v<T, const std::string>) {
    return "const std::string";
  } else {
    constexpr std::string_view function = __PRETTY_FUNCTION__;
    constexpr std::size_t start = function.find("T = ") + 4;
    // "[with T = char [8]; ...]" or "[T = char[8]]": the type may hold brackets itself.
    constexpr std::size_t semicolon = function.find(';', start);
    constexpr std::size_t end = semicolon != std::string_view::npos ? semicolon : function.rfind(']');
    return function.substr(start, end - start);
  }
}

// How an argument's type reads in a message: "short int", "const int",
// "char [8]", and for a value passed where a variable is needed, "int (a value)".
template <class T>
std::string ArgumentTypeName() {
  std::string name(SpelledType<std::remove_reference_t<T>>());
  if (!std::is_lvalue_reference_v<T>) name += " (a value)";
  return name;
}

// The words for what a directive expects, as the messages use them.
inline std::string ExpectationText(Expectation expected, std::int64_t size) {
  switch (expected) {
    case Expectation::Int8: return "int8_t or uint8_t";
    case Expectation::Int16: return "int16_t or uint16_t";
    case Expectation::Int32: return "int32_t or uint32_t";
    case Expectation::Int64: return "int64_t or uint64_t";
    case Expectation::Real48: return "Real48";
    case Expectation::Single: return "float";
    case Expectation::Double: return "double";
    case Expectation::Extended: return "Extended (long double)";
    case Expectation::Currency: return "Currency (int64_t)";
    case Expectation::Char: return "char";
    case Expectation::CharArray: return "char[" + std::to_string(size) + "] or larger";
    case Expectation::TextArray:
      return size == 0 ? std::string("a char array or std::string")
                       : "char[" + std::to_string(size) + "] or larger, or std::string";
    case Expectation::ShortString: return "ShortString";
    case Expectation::AnsiString: return "AnsiString or std::string";
    case Expectation::Integer: return "int";
    default: return "nothing";
  }
}

// The longest pattern a message quotes.
inline constexpr std::size_t QuotedPatternLimit = 4096;

// How every message names a directive: its number and its text, quoted.
inline std::string DirectiveLabel(std::int32_t number, std::string_view text) {
  return "directive " + std::to_string(number) + " \"" + std::string(text) + "\"";
}

// The message for an issue, in the words the compile-time report uses.
inline std::string IssueMessage(const Issue& issue, std::string_view pattern, const std::string* typeNames,
                                std::size_t given) {
  const std::string directive = DirectiveLabel(issue.directive, pattern.substr(issue.offset, issue.length));
  const std::string argument = "argument " + std::to_string(issue.argument + 1) +
                               (issue.argument >= 0 && static_cast<std::size_t>(issue.argument) < given
                                    ? " (" + typeNames[issue.argument] + ")"
                                    : std::string());
  std::string text;
  switch (issue.kind) {
    case IssueKind::DirectiveIsInvalid: text = directive + " is invalid"; break;
    case IssueKind::ScanSetIsNotClosed: text = directive + ": scan set is not closed"; break;
    case IssueKind::ScanDoesNotConvertCurrency:
      text = directive + ": scan does not convert currency, use deformat";
      break;
    case IssueKind::IndexFromAnArgument:
      text = directive + ": argument index taken from an argument cannot be checked";
      break;
    case IssueKind::NeedsMoreArguments:
      text = directive + " needs more arguments than given: it reads argument " + std::to_string(issue.argument + 1) +
             ", " + std::to_string(given) + " given";
      break;
    case IssueKind::ArgumentReadByNoDirective: text = argument + " is read by no directive"; break;
    case IssueKind::ArgumentReadTwice:
      text = argument + " is read by two directives: directive " + std::to_string(issue.firstDirective) + " and " +
             directive;
      break;
    case IssueKind::DirectiveExpects:
      text = directive + " expects " + ExpectationText(issue.expected, issue.size) + ", but argument " +
             std::to_string(issue.argument + 1) + " is " + typeNames[issue.argument];
      break;
    case IssueKind::WidthOutOfRange: text = directive + ": " + WidthRule; break;
    case IssueKind::PatternIsTooLong:
      text = "the pattern is longer than DeFormat reads (" + std::to_string(INT32_MAX) + " characters)";
      break;
    default: break;
  }
  // A pattern is quoted whole up to the length of a Format result; a longer
  // one is named by its length, which keeps the message a message.
  if (pattern.size() > QuotedPatternLimit)
    return "Pattern of " + std::to_string(pattern.size()) + " characters: " + text;
  return "Pattern \"" + std::string(pattern) + "\": " + text;
}

}  // namespace brindle::detail
