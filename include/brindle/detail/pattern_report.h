// Brindle - reporting a pattern's issue at compile time, in the compiler's own message
#pragma once

// As {fmt} does, a pattern that does not fit its arguments stops the
// compilation by calling a function that is not constexpr, whose name (and
// template argument) says what is wrong. A compiler's message can carry
// only what is written in the program, not values computed while checking,
// so the directive's number and text are spelled out through the chain of
// calls that leads there: each call is a template named for one character
// (directive_number<'2'>, directive_text<'%'>, directive_text<'f'>), and the
// compiler lists the chain. A message then reads, abridged:
//
//   in 'constexpr' expansion of 'brindle::detail::pattern_error::argument<2, double&>(...)'
//   in 'constexpr' expansion of 'brindle::detail::pattern_error::directive_number<'2'>(...)'
//   in 'constexpr' expansion of 'brindle::detail::pattern_error::directive_text<'%'>(...)'
//   in 'constexpr' expansion of 'brindle::detail::pattern_error::directive_text<'f'>(...)'
//   error: call to non-'constexpr' function 'void brindle::detail::pattern_error::
//          directive_expects() [with Expected = float]'
//
// and the run-time check (runtime_pattern) raises EConvertError with the same words.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "brindle/detail/pattern_check.h"

namespace brindle::detail::pattern_error {

// What a directive expects, for the types that no one C++ type names.
namespace expected {
struct int8_t_or_uint8_t;
struct int16_t_or_uint16_t;
struct int32_t_or_uint32_t;
struct int64_t_or_uint64_t;
struct Currency_int64_t;
struct char_array_at_least_as_long_as_the_width;
struct char_array_longer_than_the_width_or_std_string;
struct AnsiString_or_std_string;
}  // namespace expected

// The endings. They do nothing and are never reached outside a failing
// constant evaluation; they are not constexpr so that reaching one is the error.
inline void directive_is_invalid() {}
inline void scan_set_is_not_closed() {}
inline void scan_does_not_convert_currency_use_deformat() {}
inline void argument_index_taken_from_an_argument_cannot_be_checked() {}
inline void directive_needs_more_arguments_than_given() {}
inline void argument_is_read_by_no_directive() {}
inline void argument_is_read_by_two_directives() {}
inline void pattern_is_longer_than_deformat_reads() {}
inline void width_must_be_a_number_from_1_to_2147483647() {}
template <class Expected>
inline void directive_expects() {}

// What the chain carries: the issue and the characters still to spell.
struct Spelling {
  const Issue* issue;
  const char* pattern;
  char number[12];  // the directive's number, then (argument_number, array_size) the second number
  int numberLength;
  int position;  // in number, or in the directive's text
};

constexpr void Finish(const Spelling& s) {
  switch (s.issue->kind) {
    case IssueKind::DirectiveIsInvalid: directive_is_invalid(); break;
    case IssueKind::ScanSetIsNotClosed: scan_set_is_not_closed(); break;
    case IssueKind::ScanDoesNotConvertCurrency: scan_does_not_convert_currency_use_deformat(); break;
    case IssueKind::IndexFromAnArgument: argument_index_taken_from_an_argument_cannot_be_checked(); break;
    case IssueKind::NeedsMoreArguments: directive_needs_more_arguments_than_given(); break;
    case IssueKind::ArgumentReadByNoDirective: argument_is_read_by_no_directive(); break;
    case IssueKind::ArgumentReadTwice: argument_is_read_by_two_directives(); break;
    case IssueKind::PatternIsTooLong: pattern_is_longer_than_deformat_reads(); break;
    case IssueKind::WidthOutOfRange: width_must_be_a_number_from_1_to_2147483647(); break;
    case IssueKind::DirectiveExpects:
      switch (s.issue->expected) {
        case Expectation::Int8: directive_expects<expected::int8_t_or_uint8_t>(); break;
        case Expectation::Int16: directive_expects<expected::int16_t_or_uint16_t>(); break;
        case Expectation::Int32: directive_expects<expected::int32_t_or_uint32_t>(); break;
        case Expectation::Int64: directive_expects<expected::int64_t_or_uint64_t>(); break;
        case Expectation::Real48: directive_expects<brindle::Real48>(); break;
        case Expectation::Single: directive_expects<float>(); break;
        case Expectation::Double: directive_expects<double>(); break;
        case Expectation::Extended: directive_expects<long double>(); break;
        case Expectation::Currency: directive_expects<expected::Currency_int64_t>(); break;
        case Expectation::Char: directive_expects<char>(); break;
        case Expectation::CharArray: directive_expects<expected::char_array_at_least_as_long_as_the_width>(); break;
        case Expectation::TextArray:
          directive_expects<expected::char_array_longer_than_the_width_or_std_string>();
          break;
        case Expectation::ShortString: directive_expects<ShortString>(); break;
        case Expectation::AnsiString: directive_expects<expected::AnsiString_or_std_string>(); break;
        case Expectation::Integer: directive_expects<int>(); break;
        default: break;
      }
      break;
    default: break;
  }
}

// The steps between the layers, defined after the layers they name (a
// constant evaluation needs a template's definition where it is used).
constexpr void AfterText(Spelling s);
constexpr void StartText(Spelling s);
constexpr void NextCharacter(Spelling s);

// One layer per character. The switch names the next layer by the next
// character, so that each layer's name carries its own.
// NOLINTBEGIN(bugprone-macro-parentheses): layer names a template, which a parenthesis would not
#define BRINDLE_NEXT_DIGIT(layer, done)            \
  if (++s.position >= s.numberLength) return done; \
  switch (s.number[s.position]) {                  \
    case '0': return layer<'0'>(s);                \
    case '1': return layer<'1'>(s);                \
    case '2': return layer<'2'>(s);                \
    case '3': return layer<'3'>(s);                \
    case '4': return layer<'4'>(s);                \
    case '5': return layer<'5'>(s);                \
    case '6': return layer<'6'>(s);                \
    case '7': return layer<'7'>(s);                \
    case '8': return layer<'8'>(s);                \
    default: return layer<'9'>(s);                 \
  }
// NOLINTEND(bugprone-macro-parentheses)

template <char C>
constexpr void argument_number(Spelling s) {
  BRINDLE_NEXT_DIGIT(argument_number, Finish(s))
}

template <char C>
constexpr void array_size(Spelling s) {
  BRINDLE_NEXT_DIGIT(array_size, Finish(s))
}

// The directive's number comes first; its text follows.
template <char C>
constexpr void directive_number(Spelling s) {
  BRINDLE_NEXT_DIGIT(directive_number, StartText(s))
}

template <char C>
constexpr void directive_text(Spelling s) {
  NextCharacter(s);
}

// A number's layers start before its first digit.
constexpr void StartNumber(Spelling& s, std::int64_t value) noexcept {
  s.numberLength = DecimalDigits(s.number, value);
  s.position = -1;
}

// The layer after the directive's text: the argument a directive reads past
// the list, or the array size it needs, then the ending.
constexpr void AfterText(Spelling s) {
  const Issue& issue = *s.issue;
  if (issue.kind == IssueKind::NeedsMoreArguments && issue.argument >= 0) {
    StartNumber(s, issue.argument + 1);
    BRINDLE_NEXT_DIGIT(argument_number, Finish(s))
  }
  if (issue.kind == IssueKind::DirectiveExpects && issue.size > 0 &&
      (issue.expected == Expectation::CharArray || issue.expected == Expectation::TextArray)) {
    StartNumber(s, issue.size);
    BRINDLE_NEXT_DIGIT(array_size, Finish(s))
  }
  Finish(s);
}

// The text always opens with '%'.
constexpr void StartText(Spelling s) {
  s.position = 0;
  directive_text<'%'>(s);
}

// The directive, number first.
constexpr void SpellDirective(Spelling s) {
  if (s.issue->directive <= 0) return Finish(s);
  StartNumber(s, s.issue->directive);
  BRINDLE_NEXT_DIGIT(directive_number, StartText(s))
}

#undef BRINDLE_NEXT_DIGIT

// The character after the one a layer names: the switch picks the layer
// that names it.
constexpr void NextCharacter(Spelling s) {
  const Issue& issue = *s.issue;
  if (static_cast<std::size_t>(++s.position) >= issue.length) return AfterText(s);
  // Printable characters are named as they are; any other as '?'.
  switch (static_cast<unsigned char>(s.pattern[issue.offset + static_cast<std::size_t>(s.position)])) {
// Sixteen cases a line, which clang-format would run together:
// clang-format off
#define BRINDLE_TEXT_CASE(c) \
  case c: return directive_text<static_cast<char>(c)>(s);
#define BRINDLE_TEXT_CASES_16(b)                                                                                \
  BRINDLE_TEXT_CASE((b) + 0) BRINDLE_TEXT_CASE((b) + 1) BRINDLE_TEXT_CASE((b) + 2) BRINDLE_TEXT_CASE((b) + 3)   \
  BRINDLE_TEXT_CASE((b) + 4) BRINDLE_TEXT_CASE((b) + 5) BRINDLE_TEXT_CASE((b) + 6) BRINDLE_TEXT_CASE((b) + 7)   \
  BRINDLE_TEXT_CASE((b) + 8) BRINDLE_TEXT_CASE((b) + 9) BRINDLE_TEXT_CASE((b) + 10) BRINDLE_TEXT_CASE((b) + 11) \
  BRINDLE_TEXT_CASE((b) + 12) BRINDLE_TEXT_CASE((b) + 13) BRINDLE_TEXT_CASE((b) + 14) BRINDLE_TEXT_CASE((b) + 15)
    BRINDLE_TEXT_CASES_16(0x20)
    BRINDLE_TEXT_CASES_16(0x30)
    BRINDLE_TEXT_CASES_16(0x40)
    BRINDLE_TEXT_CASES_16(0x50)
    BRINDLE_TEXT_CASES_16(0x60)
    BRINDLE_TEXT_CASES_16(0x70)
    // clang-format on
#undef BRINDLE_TEXT_CASES_16
#undef BRINDLE_TEXT_CASE
    default: return directive_text<'?'>(s);
  }
}

// The outermost layers, which name the argument concerned by its number and type.
template <int Number, class Type>
constexpr void argument(Spelling s) {
  SpellDirective(s);
}

template <int Given>
constexpr void only_arguments_given(Spelling s) {
  SpellDirective(s);
}

template <class... T, std::size_t... K>
constexpr void ForArgument(Spelling s, std::index_sequence<K...>) {
  const std::int32_t k = s.issue->argument;
  bool named = false;
  ((k == static_cast<std::int32_t>(K) ? (argument<static_cast<int>(K) + 1, T>(s), named = true) : false), ...);
  if (!named) SpellDirective(s);
}

// Stops the compilation with issue spelled out; the pattern's arguments are T...
template <class... T>
constexpr void ReportAtCompileTime(const Issue& issue, const char* pattern) {
  Spelling s{&issue, pattern, {}, 0, 0};
  switch (issue.kind) {
    case IssueKind::NeedsMoreArguments: return only_arguments_given<static_cast<int>(sizeof...(T))>(s);
    case IssueKind::ArgumentReadByNoDirective: {
      Spelling alone = s;
      // Only the argument is named: no directive reads it.
      Issue withoutDirective = issue;
      withoutDirective.directive = 0;
      alone.issue = &withoutDirective;
      return ForArgument<T...>(alone, std::index_sequence_for<T...>{});
    }
    case IssueKind::ArgumentReadTwice:
    case IssueKind::DirectiveExpects: return ForArgument<T...>(s, std::index_sequence_for<T...>{});
    default: return SpellDirective(s);
  }
}

}  // namespace brindle::detail::pattern_error
