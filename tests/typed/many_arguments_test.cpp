// Tests of calls with hundreds of arguments: every insertion the check plans is made, in both syntaxes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brindle/deformat.h"
#include "brindle/scan.h"
#include "brindle/sscanf.h"
#include "engine_stop.h"
#include "format_settings_scope.h"

namespace brindle {
namespace {

// piece written N times, as a constant the compile-time check can read.
template <std::size_t N, std::size_t L>
constexpr std::array<char, N*(L - 1) + 1> Repeated(const char (&piece)[L]) {
  // Each copy drops the terminator of piece, and the one extra element, zero from the
  // initialisation, ends the whole text. For "%s " L is 4, so 300 copies take 300 * 3 + 1 = 901
  // characters.
  std::array<char, N*(L - 1) + 1> out{};
  for (std::size_t i = 0; i < N; ++i) {
    // Stops before the terminator of piece; a zero copied here would end the pattern after its
    // first directive.
    for (std::size_t j = 0; j + 1 < L; ++j) out[i * (L - 1) + j] = piece[j];
  }
  return out;
}

// Each directive of these needs an insertion: a width for a char array, an l for a std::string.
constexpr auto kTexts256 = Repeated<256>("%s ");
// Both counts are past 255, the most a byte can hold. At namespace scope the arrays have static
// storage, which lets them be template arguments by reference.
constexpr auto kTexts300 = Repeated<300>("%s ");

std::string Times(std::size_t n, std::string_view piece) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// A two-character array with guard bytes after it, which a store past the array would overwrite.
struct GuardedField {
  // Room for one character and its terminator, so the width that fits is 1.
  char text[2];
  // A whole field "abcdefgh" stored without a width takes nine bytes, seven past text, and so
  // lands inside these 14 and not in the next element.
  char guard[14];
};

template <std::size_t N>
struct GuardedFields {
  GuardedFields() {
    for (GuardedField& f : at) {
      std::memset(f.text, '#', sizeof f.text);
      std::memset(f.guard, '#', sizeof f.guard);
    }
  }
  bool GuardsIntact() const {
    for (const GuardedField& f : at) {
      for (char c : f.guard) {
        if (c != '#') return false;
      }
    }
    return true;
  }
  std::array<GuardedField, N> at;
};

// What the untyped engine of syntax gives over pattern and the destinations at addresses.
EngineStop Untyped(PatternSyntax syntax, const std::string& input, const std::string& pattern,
                   const std::vector<void*>& addresses) {
  // The engine moves these two cursors; the offsets returned are their distance from the start of
  // each string.
  const char* in = input.c_str();
  const char* pat = pattern.c_str();
  std::int32_t count = 0;
  if (syntax == PatternSyntax::Scanf) {
    count = sscanfCore(in, pat, std::span<void* const>(addresses.data(), addresses.size()));
    // Applies sscanf's end-of-input rule: nothing stored with the input used up is -1, while
    // nothing stored with input left stays 0.
    if (count == 0 && *in == '\0') count = -1;
  } else {
    std::vector<TVarRec> list;
    for (void* a : addresses) list.push_back(TVarRec::FromPointer(a));
    count = DeFormatCore(in, static_cast<std::int32_t>(input.size()), pat, static_cast<std::int32_t>(pattern.size()),
                         list, '.', ',');
  }
  return {count, static_cast<std::size_t>(in - input.c_str()), static_cast<std::size_t>(pat - pattern.c_str())};
}

// Literal hands the characters over directly, to be checked while compiling; Runtime wraps the
// same characters in runtime_pattern.
enum class Form { Literal, Runtime };

// The typed call over N fields, with the pattern as a literal or at run time.
template <PatternSyntax Syntax, const auto& Pattern, class Field, std::size_t N>
ScanResult TypedCall(Form form, std::string_view input, std::array<Field, N>& fields) {
  // The index pack turns the array into N separate arguments, in order, so one function makes
  // calls of any size.
  return [&]<std::size_t... K>(std::index_sequence<K...>) {
    // The result must be a reference: returned by value, text would decay to a pointer and lose
    // the size its width is worked out from.
    auto get = [](Field & f) -> auto& {
      if constexpr (std::is_same_v<Field, std::string>) return f;
      else return f.text;
    };
    (void)get;
    if constexpr (Syntax == PatternSyntax::Scanf) {
      return form == Form::Literal ? scan(input, Pattern.data(), get(fields[K])...)
                                   : scan(input, runtime_pattern(Pattern.data()), get(fields[K])...);
    } else {
      return form == Form::Literal ? deformat(input, Pattern.data(), get(fields[K])...)
                                   : deformat(input, runtime_pattern(Pattern.data()), get(fields[K])...);
    }
  }
  (std::make_index_sequence<N>{});
}

// Runs the typed call on the plain pattern and the untyped engine on the pattern with the widths
// already written, then holds one to the other. N must equal the number of directives in Pattern,
// as it also sizes the fields and the input.
template <PatternSyntax Syntax, const auto& Pattern, std::size_t N>
void ExpectEveryArrayGetsItsWidth(Form form) {
  SCOPED_TRACE(std::to_string(N) + " char[2], " + (Syntax == PatternSyntax::Scanf ? "scan" : "deformat") + ", " +
               (form == Form::Literal ? "literal" : "runtime_pattern"));
  const std::string input = Times(N, "abcdefgh ");
  GuardedFields<N> typed;
  const ScanResult r = TypedCall<Syntax, Pattern>(form, input, typed.at);
  EXPECT_TRUE(typed.GuardsIntact());

  // The engine over the pattern with the widths written in.
  GuardedFields<N> engine;
  std::vector<void*> addresses;
  // The engine stores through these pointers, so the fields must stay in place until it returns.
  for (GuardedField& f : engine.at) addresses.push_back(f.text);
  const EngineStop stop = Untyped(Syntax, input, Times(N, "%1s "), addresses);
  // Shows that the reference run itself filled every field; without this, two runs that stopped
  // equally early would agree.
  ASSERT_EQ(stop.count, static_cast<std::int32_t>(N));
  EXPECT_EQ(r.count, stop.count);
  EXPECT_EQ(r.input_stop, stop.input);
  // The pattern as written is one character shorter per directive.
  EXPECT_EQ(r.pattern_stop, stop.pattern - N);
  EXPECT_TRUE(r.all_stored());
  for (std::size_t k = 0; k < N; ++k) {
    // Each directive takes one letter, so eight of them use up a word and the ninth starts the
    // next: k = 8 gets 'a' again, k = 9 gets 'b'.
    EXPECT_EQ(std::string(typed.at[k].text), std::string(1, "abcdefgh"[k % 8])) << "argument " << k + 1;
  }
}

// Needs no engine run, as the outcome is known beforehand: each string holds a whole word, and
// input and pattern are both read to their ends.
template <PatternSyntax Syntax, const auto& Pattern, std::size_t N>
void ExpectEveryStringTakesItsWholeField(Form form) {
  SCOPED_TRACE(std::to_string(N) + " std::string, " + (Syntax == PatternSyntax::Scanf ? "scan" : "deformat") + ", " +
               (form == Form::Literal ? "literal" : "runtime_pattern"));
  const std::string input = Times(N, "abcdefgh ");
  std::array<std::string, N> typed;
  const ScanResult r = TypedCall<Syntax, Pattern>(form, input, typed);
  EXPECT_EQ(r.count, static_cast<std::int32_t>(N));
  EXPECT_EQ(r.input_stop, input.size());
  // The array's size counts the terminator: 901 - 1 = 900 for 300 directives.
  EXPECT_EQ(r.pattern_stop, Pattern.size() - 1);
  for (std::size_t k = 0; k < N; ++k) EXPECT_EQ(typed[k], "abcdefgh") << "argument " << k + 1;
}

TEST(ManyArguments, GivesEachOfHundredsOfCharArraysTheWidthThatFitsIt) {
  // Declared ahead of the loop so that the settings hold for every call in it.
  FormatSettingsScope scope(FormatSettingsScope::FromDefaults);
  for (Form form : {Form::Literal, Form::Runtime}) {
    ExpectEveryArrayGetsItsWidth<PatternSyntax::Scanf, kTexts256, 256>(form);
    ExpectEveryArrayGetsItsWidth<PatternSyntax::Scanf, kTexts300, 300>(form);
    ExpectEveryArrayGetsItsWidth<PatternSyntax::DeFormat, kTexts256, 256>(form);
    ExpectEveryArrayGetsItsWidth<PatternSyntax::DeFormat, kTexts300, 300>(form);
  }
}

TEST(ManyArguments, StoresEachOfHundredsOfStdStringsAsALongString) {
  FormatSettingsScope scope(FormatSettingsScope::FromDefaults);
  for (Form form : {Form::Literal, Form::Runtime}) {
    ExpectEveryStringTakesItsWholeField<PatternSyntax::Scanf, kTexts256, 256>(form);
    ExpectEveryStringTakesItsWholeField<PatternSyntax::Scanf, kTexts300, 300>(form);
    ExpectEveryStringTakesItsWholeField<PatternSyntax::DeFormat, kTexts256, 256>(form);
    ExpectEveryStringTakesItsWholeField<PatternSyntax::DeFormat, kTexts300, 300>(form);
  }
}

TEST(ManyArguments, PlansAnInsertionForEveryDirectivePastTwoHundredAndFiftyFive) {
  // As a constexpr variable this makes the compiler run the analysis, so a plan it could not work
  // out while compiling would break the build.
  constexpr auto count = [] {
    std::array<detail::ArgumentInfo, 300> infos{};
    for (detail::ArgumentInfo& a : infos) a = detail::ArgumentInfoOf<char(&)[2]>();
    return detail::Analyze<300>(PatternSyntax::Scanf, kTexts300.data(), infos.data()).insertionCount;
  }();
  // A count kept in one byte would come out as 300 - 256 = 44.
  EXPECT_EQ(count, 300u);
}

}  // namespace
}  // namespace brindle
