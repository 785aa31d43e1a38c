// Brindle - the typed front end: scan and deformat, with patterns checked against their arguments at compile time
#pragma once

// brindle::scan reads C scanf directives (over the sscanf and stream engines)
// and brindle::deformat the directives of the library's Format (over the
// DeFormat engine) into ordinary C++ variables:
//
//   std::int32_t day;  std::string month;
//   brindle::ScanResult r = brindle::scan("12 March", "%d %s", day, month);
//
// A literal pattern is checked against the argument types while the program
// compiles, by the engines' own directive parsers run in constant
// evaluation: each directive that stores must meet an argument that stores
// exactly what the engine writes (%hd an int16_t or uint16_t, %f a float,
// %lf a double, %Lf an Extended, ...), the arguments must match the
// directives in number, and a char array gets a width that fits it. A
// mismatch is a compile error naming the directive and the type it expects.
// A pattern known only at run time goes through runtime_pattern(text), which
// makes the same checks and raises EConvertError with the same words before
// anything is stored. The untyped routines (sscanf, fscanf, DeFormat) stay
// as they are; this layer only calls their engines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "brindle/api.h"
#include "brindle/conversion.h"
#include "brindle/deformat.h"
#include "brindle/detail/pattern_check.h"
#include "brindle/detail/pattern_report.h"
#include "brindle/detail/pattern_walk.h"
#include "brindle/detail/scan_cores.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "brindle/fscanf.h"
#include "brindle/pattern.h"
#include "brindle/real48.h"
#include "brindle/streams.h"
#include "brindle/strings.h"
#include "brindle/types.h"
#include "brindle/var_rec.h"

namespace brindle {

// Which engine reads a pattern, and what a directive stores (see
// brindle/detail/pattern_walk.h for the list).
using detail::PatternSyntax;
using detail::StoredType;

// What a scan did. count is the engine's result with its rule for -1: scan
// over text gives -1 when nothing was stored and the input was used up (as
// sscanf), scan over a stream when a directive ran into the end of the
// stream with nothing stored (as fscanf); deformat never gives -1.
// input_stop and pattern_stop are the offsets where scanning stopped (for a
// stream, the bytes read from its position at the call). Values stored
// before the stop stay stored; arguments after it are not touched.
struct [[nodiscard]] ScanResult {
  std::int32_t count = 0;
  std::size_t input_stop = 0;
  std::size_t pattern_stop = 0;
  std::int32_t stored = 0;   // directives that stored, %n included (which count leaves out)
  std::int32_t storing = 0;  // directives in the pattern that store

  // Every directive that stores did: every argument was stored.
  bool all_stored() const noexcept { return stored == storing; }
};

// A pattern known only at run time, for the pattern parameter of scan and
// deformat: the arguments are checked against it when the call is made,
// before anything is read, and a mismatch raises EConvertError with the
// words a compile-time check uses. The text must stay alive for the call;
// it is read up to its terminating zero (a null pointer reads as ""). A
// std::string_view is not taken: the engines read a pattern up to its zero,
// which a view does not promise (make a std::string of it). Nor is a
// temporary std::string or AnsiString: the pattern would point into a string
// gone by the time a call reads it (keep the string in a variable).
class RuntimePattern {
 public:
  explicit RuntimePattern(const char* text) noexcept : text_(text != nullptr ? text : "") {}
  const char* text() const noexcept { return text_; }

 private:
  const char* text_;
};

inline RuntimePattern runtime_pattern(const char* text) noexcept { return RuntimePattern(text); }
inline RuntimePattern runtime_pattern(const std::string& text) noexcept { return RuntimePattern(text.c_str()); }
inline RuntimePattern runtime_pattern(const AnsiString& text) noexcept { return RuntimePattern(text.c_str()); }
RuntimePattern runtime_pattern(std::string_view text) = delete;
RuntimePattern runtime_pattern(const std::string&& text) = delete;
RuntimePattern runtime_pattern(const AnsiString&& text) = delete;

namespace detail {

// A pattern checked against the argument types T... (as a forwarding
// parameter deduces them: U& for a variable, U for a value). Made from a
// literal (or any constant zero-terminated text) by the consteval
// constructor, which runs the check while the program compiles; made from
// runtime_pattern(text), by the other one, which runs it at run time.
template <PatternSyntax Syntax, class... T>
class BasicPattern {
 public:
  static constexpr std::size_t Arity = sizeof...(T);

  // NOLINTNEXTLINE(google-explicit-constructor): a literal converts to its checked pattern.
  consteval BasicPattern(const char* text) : text_(text), plan_(Analyze<Arity>(Syntax, text, Infos.data())) {
    if (plan_.issue.kind != IssueKind::None) pattern_error::ReportAtCompileTime<T...>(plan_.issue, text);
  }

  // Throws EConvertError when the pattern does not fit the arguments.
  // NOLINTNEXTLINE(google-explicit-constructor)
  BasicPattern(RuntimePattern runtime) : text_(runtime.text()), plan_(Analyze<Arity>(Syntax, text_, Infos.data())) {
    if (plan_.issue.kind == IssueKind::None) return;
    const std::array<std::string, Arity> names = {ArgumentTypeName<T>()...};
    const std::string_view text(text_, plan_.length);
    throw EConvertError(AnsiString(IssueMessage(plan_.issue, text, names.data(), Arity)));
  }

  const char* text() const noexcept { return text_; }
  const PatternPlan<Arity>& plan() const noexcept { return plan_; }

 private:
  static constexpr std::array<ArgumentInfo, Arity> Infos = {ArgumentInfoOf<T>()...};

  const char* text_;
  PatternPlan<Arity> plan_;
};

}  // namespace detail

// The checked pattern types of scan and deformat. T... is deduced from the
// arguments alone, as {fmt} deduces a format string's.
template <class... T>
using ScanPattern = detail::BasicPattern<PatternSyntax::Scanf, std::type_identity_t<T>...>;
template <class... T>
using DeFormatPattern = detail::BasicPattern<PatternSyntax::DeFormat, std::type_identity_t<T>...>;

// The result of a values-returning scan: the ScanResult and the values, by
// structured binding (auto [r, day, month] = brindle::scan<std::int32_t,
// std::string>(...)) or through result and values(). A value not stored
// keeps its value-initialized state.
template <class... T>
class ScanValues {
 public:
  ScanResult result;

  std::tuple<T...>& values() & noexcept { return values_; }
  const std::tuple<T...>& values() const& noexcept { return values_; }
  std::tuple<T...>&& values() && noexcept { return std::move(values_); }

  template <std::size_t I>
  decltype(auto) get() & noexcept {
    if constexpr (I == 0) return (result);
    else return (std::get<I - 1>(values_));
  }
  template <std::size_t I>
  decltype(auto) get() const& noexcept {
    if constexpr (I == 0) return (result);
    else return (std::get<I - 1>(values_));
  }
  template <std::size_t I>
  decltype(auto) get() && noexcept {
    // NOLINTNEXTLINE(performance-move-const-arg): decltype(auto) makes it an rvalue reference to the member
    if constexpr (I == 0) return std::move(result);
    else return std::move(std::get<I - 1>(values_));
  }

 private:
  std::tuple<T...> values_{};
};

namespace detail {

// The mark a long-string store has not replaced: a std::string argument is
// written only when its directive stored.
inline const AnsiString& UnstoredText() {
  static const AnsiString marker("\x01");
  return marker;
}

template <class T>
inline constexpr bool IsStdString = std::is_same_v<std::remove_cvref_t<T>, std::string>;

// How the arguments reach the engine: most by address; a std::string through
// an AnsiString the engine assigns, copied into it afterwards. The scratch
// strings are one flat array rather than a tuple of slots, so that a call
// with hundreds of arguments compiles in time proportional to their number.
template <class... T>
class ArgumentSlots {
 public:
  static constexpr std::size_t Strings = (std::size_t{IsStdString<T>} + ... + 0);

  explicit ArgumentSlots(T&... out) noexcept {
    std::size_t k = 0;
    std::size_t s = 0;
    ((addresses_[k++] = Address(out, s)), ...);
    (void)k, (void)s;  // a call without arguments has none
  }

  std::span<void* const> Addresses() const noexcept { return {addresses_.data(), addresses_.size()}; }

  // Copies what the engine assigned into each std::string; one whose
  // directive did not store keeps its value.
  void Finish(T&... out) {
    std::size_t s = 0;
    (FinishOne(out, s), ...);
    (void)s;
  }

 private:
  template <class U>
  void* Address(U& value, std::size_t& s) noexcept {
    if constexpr (IsStdString<U>) {
      return &scratch_[s++];
    } else {
      // None of the types a directive stores into overloads its address-of operator.
      return const_cast<void*>(static_cast<const void*>(&value));
    }
  }

  template <class U>
  void FinishOne(U& value, std::size_t& s) {
    if constexpr (IsStdString<U>) {
      const AnsiString& scratch = scratch_[s++];
      if constexpr (!std::is_const_v<U>) {
        if (scratch.Handle() != UnstoredText().Handle()) value.assign(scratch.data(), scratch.size());
      }
    }
  }

  static std::array<AnsiString, Strings> Unstored() {
    std::array<AnsiString, Strings> texts;
    for (AnsiString& text : texts) text = UnstoredText();
    return texts;
  }

  std::array<AnsiString, Strings> scratch_ = Unstored();
  std::array<void*, sizeof...(T)> addresses_ = {};
};

// The pattern text the engine reads: the pattern as written, or a copy with
// the plan's insertions made. Offsets the engine reports in it map back to
// the pattern as written with Original.
struct EngineText {
  const char* data;
  std::size_t size;
  const Insertion* insertions;
  std::size_t count;

  std::size_t Original(std::size_t offset) const noexcept {
    std::size_t removed = 0;
    std::size_t shift = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = insertions[i].at + shift;  // where it stands in the engine's text
      if (offset <= at) break;
      const std::size_t inside = offset - at < insertions[i].length ? offset - at : insertions[i].length;
      removed += inside;
      shift += insertions[i].length;
    }
    return offset - removed;
  }
};

// Copies the pattern with the insertions made (they come in pattern order)
// to out, which has room for total characters and a zero.
[[gnu::always_inline]] inline void BuildEngineText(char* out, const char* text, std::size_t length,
                                                   const Insertion* insertions, std::size_t count) noexcept {
  std::size_t from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Insertion& insertion = insertions[i];
    std::memcpy(out, text + from, insertion.at - from);
    out += insertion.at - from;
    std::memcpy(out, insertion.text, insertion.length);
    out += insertion.length;
    from = insertion.at;
  }
  std::memcpy(out, text + from, length - from);
  out[length - from] = '\0';
}

// A pattern too long for the stack buffer, built on the heap.
template <class Run>
[[gnu::noinline]] auto WithHeapText(const char* text, std::size_t length, std::size_t total,
                                    const Insertion* insertions, std::size_t count, Run& run) {
  std::string heap(total, '\0');
  BuildEngineText(heap.data(), text, length, insertions, count);
  return run(EngineText{heap.data(), total, insertions, count});
}

// Runs run(EngineText) over the pattern as the plan has it: as written, or
// a copy with the insertions made, on the stack up to a few hundred
// characters.
template <std::size_t N, class Run>
[[gnu::always_inline]] inline auto WithEngineText(const char* text, const PatternPlan<N>& plan, Run&& run) {
  if (plan.insertionCount == 0) return run(EngineText{text, plan.length, nullptr, 0});
  std::size_t total = plan.length;
  for (std::size_t i = 0; i < plan.insertionCount; ++i) total += plan.insertions[i].length;
  char local[256];
  if (total >= sizeof local) return WithHeapText(text, plan.length, total, plan.insertions, plan.insertionCount, run);
  BuildEngineText(local, text, plan.length, plan.insertions, plan.insertionCount);
  return run(EngineText{local, total, plan.insertions, plan.insertionCount});
}

// Runs run(destinations) over the arguments' addresses, finishing the
// std::string arguments on return and on an exception alike.
template <class Run, class... T>
[[gnu::always_inline]] inline auto WithSlots(Run&& run, T&... out) {
  ArgumentSlots<T...> arguments(out...);
  if constexpr (ArgumentSlots<T...>::Strings != 0) {
    try {
      auto result = run(arguments.Addresses());
      arguments.Finish(out...);
      return result;
    } catch (...) {
      arguments.Finish(out...);
      throw;
    }
  } else {
    return run(arguments.Addresses());
  }
}

// scan over text: the bounded engine for a view, the zero-terminated one
// otherwise. Inlined into the caller, where the pattern's plan is a
// constant: what the plan does not ask for (insertions, slots) is then
// compiled out, and the pattern object is never built.
template <class... T>
[[gnu::always_inline]] inline ScanResult ScanText(const BasicPattern<PatternSyntax::Scanf, T...>& pattern,
                                                  const char* input, std::size_t length, bool bounded, T&... out) {
  return WithEngineText(pattern.text(), pattern.plan(), [&](const EngineText& engine) {
    const ScanfTextStop stop = WithSlots(
        [&](std::span<void* const> destinations) {
          return bounded ? ScanfTextBounded(input, length, engine.data, destinations)
                         : ScanfText(input, engine.data, destinations);
        },
        out...);
    ScanResult r;
    r.count = stop.count == 0 && stop.inputEnded ? -1 : stop.count;
    r.input_stop = static_cast<std::size_t>(stop.input - input);
    r.pattern_stop = engine.Original(static_cast<std::size_t>(stop.pattern - engine.data));
    r.stored = stop.destinationsUsed;
    r.storing = pattern.plan().storing;
    return r;
  });
}

template <class... T>
[[gnu::always_inline]] inline ScanResult ScanStream(const BasicPattern<PatternSyntax::Scanf, T...>& pattern,
                                                    TStream& stream, T&... out) {
  return WithEngineText(pattern.text(), pattern.plan(), [&](const EngineText& engine) {
    const std::int64_t start = stream.Position();
    const char* cursor = engine.data;
    const std::int32_t count = WithSlots(
        [&](std::span<void* const> destinations) { return fscanfCore(stream, cursor, destinations); }, out...);
    ScanResult r;
    r.count = count;
    r.input_stop = static_cast<std::size_t>(stream.Position() - start);
    r.pattern_stop = engine.Original(static_cast<std::size_t>(cursor - engine.data));
    r.storing = pattern.plan().storing;
    // The stream engine counts what it stores, %n aside; a %n was carried out
    // when the scan went past it (the engine stops on the percent sign of one
    // that meets the end of the stream).
    r.stored = count > 0 ? count : 0;
    for (std::size_t k = 0; k < sizeof...(T); ++k) {
      const ArgumentPlan& arg = pattern.plan().arguments[k];
      if (arg.isCount && arg.directiveOffset + arg.directiveLength <= r.pattern_stop) ++r.stored;
    }
    return r;
  });
}

// Refuses an asterisk's width that a character array cannot take, in the
// check's words. Out of line: the calls that get here are the rare ones.
template <class... All>
[[noreturn, gnu::noinline, gnu::cold]] void RefuseWidth(const BasicPattern<PatternSyntax::DeFormat, All...>& pattern,
                                                        const ArgumentPlan& arg, int width) {
  const std::array<std::string, sizeof...(All)> names = {ArgumentTypeName<All>()...};
  Issue issue;
  issue.kind = IssueKind::DirectiveExpects;
  issue.directive = arg.directive;
  issue.offset = arg.directiveOffset;
  issue.length = arg.directiveLength;
  issue.argument = arg.limitArgument;
  issue.expected = arg.limitExpects;
  issue.size = arg.limitExpects == Expectation::TextArray ? static_cast<std::int64_t>(width) + 1 : width;
  throw EConvertError(AnsiString(
      IssueMessage(issue, std::string_view(pattern.text(), pattern.plan().length), names.data(), sizeof...(All))));
}

// The TVarRec an argument becomes: its address, or for an asterisk its int
// (a width 0 or below for a character array is the array's, a larger one
// is refused).
template <class T, class... All>
[[gnu::always_inline]] inline TVarRec Element(const BasicPattern<PatternSyntax::DeFormat, All...>& pattern,
                                              std::size_t k, void* address, T& value) {
  const ArgumentPlan& arg = pattern.plan().arguments[k];
  if (arg.role != ArgumentRole::Integer) return TVarRec::FromPointer(address);
  if constexpr (std::is_same_v<std::remove_cvref_t<T>, int>) {
    int width = value;
    if (arg.widthLimit > 0) {
      if (width <= 0) width = arg.widthLimit;
      if (width > arg.widthLimit) RefuseWidth(pattern, arg, width);
    }
    return TVarRec::FromInteger(width);
  } else {
    return TVarRec::FromPointer(address);
  }
}

template <class... T, std::size_t... K>
[[gnu::always_inline]] inline ScanResult DeFormatText(const BasicPattern<PatternSyntax::DeFormat, T...>& pattern,
                                                      std::string_view input, const TFormatSettings* settings,
                                                      std::index_sequence<K...>, T&... out) {
  return WithEngineText(pattern.text(), pattern.plan(), [&](const EngineText& engine) {
    // The engine takes 32-bit lengths: a longer input is read as its first
    // 2^31-1 characters; the check refuses a pattern longer than that.
    constexpr std::size_t Limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    const auto inputLength = static_cast<std::int32_t>(input.size() < Limit ? input.size() : Limit);
    const auto patternLength = static_cast<std::int32_t>(engine.size);
    const char* in = input.data();
    const char* pat = engine.data;
    const std::int32_t count = WithSlots(
        [&](std::span<void* const> addresses) {
          (void)addresses;  // a pattern without arguments has none
          const std::array<TVarRec, sizeof...(T)> elements = {Element<T>(pattern, K, addresses[K], out)...};
          const std::span<const TVarRec> list(elements.data(), elements.size());
          return settings != nullptr
                     ? DeFormatCore(in, inputLength, pat, patternLength, list, *settings)
                     : DeFormatCore(in, inputLength, pat, patternLength, list, FormatSettings.DecimalSeparator,
                                    FormatSettings.ThousandSeparator);
        },
        out...);
    ScanResult r;
    r.count = count;
    r.input_stop = static_cast<std::size_t>(in - input.data());
    r.pattern_stop = engine.Original(static_cast<std::size_t>(pat - engine.data));
    r.stored = count;
    r.storing = pattern.plan().storing;
    return r;
  });
}

}  // namespace detail

// Scans input under the C scanf pattern, storing into out... as the
// directives say (the sscanf engine, with its results). input is read only
// within its bounds and need not be zero-terminated (a zero inside ends it,
// as it ends a C string); nothing is copied or allocated to make that so.
// Allocates only for %ls-style stores and std::string arguments. Throws what
// the engine throws (EOverflow when a real overflows its destination; the
// values stored before stay stored).
template <class... T>
[[gnu::always_inline]] inline ScanResult scan(std::string_view input, ScanPattern<T...> pattern, T&&... out) {
  return detail::ScanText<T...>(pattern, input.data(), input.size(), true, out...);
}
template <class... T>
[[gnu::always_inline]] inline ScanResult scan(const char* input, ScanPattern<T...> pattern, T&&... out) {
  return detail::ScanText<T...>(pattern, input != nullptr ? input : "", 0, false, out...);
}
template <class... T>
[[gnu::always_inline]] inline ScanResult scan(const std::string& input, ScanPattern<T...> pattern, T&&... out) {
  return detail::ScanText<T...>(pattern, input.c_str(), input.size(), false, out...);
}

// Scans the stream from its position (the stream engine, with its results);
// input_stop counts the bytes consumed.
template <class... T>
[[gnu::always_inline]] inline ScanResult scan(TStream& stream, ScanPattern<T...> pattern, T&&... out) {
  return detail::ScanStream<T...>(pattern, stream, out...);
}

// Scans input under the Format-style pattern (the DeFormat engine, with its
// results), with FormatSettings' separators as they are at the call; an
// asterisk width or precision reads an int argument. Allocates nothing for
// numeric, character and char-array directives.
template <class... T>
[[gnu::always_inline]] inline ScanResult deformat(std::string_view input, DeFormatPattern<T...> pattern,
                                                  T&&... args) {
  return detail::DeFormatText<T...>(pattern, input, nullptr, std::index_sequence_for<T...>{}, args...);
}

// The same with settings of the caller's own, for threads that do not read
// the global FormatSettings.
template <class... T>
[[gnu::always_inline]] inline ScanResult deformat(const TFormatSettings& settings, std::string_view input,
                                                  DeFormatPattern<T...> pattern, T&&... args) {
  return detail::DeFormatText<T...>(pattern, input, &settings, std::index_sequence_for<T...>{}, args...);
}

// The values-returning forms: the types are given, the values come back
// with the result, under the same checks.
template <class... T>
  requires(sizeof...(T) > 0)
[[nodiscard]] ScanValues<T...> scan(std::string_view input, ScanPattern<T&...> pattern) {
  ScanValues<T...> v;
  v.result = std::apply(
      [&](T&... values) { return detail::ScanText<T&...>(pattern, input.data(), input.size(), true, values...); },
      v.values());
  return v;
}
template <class... T>
  requires(sizeof...(T) > 0)
[[nodiscard]] ScanValues<T...> scan(const char* input, ScanPattern<T&...> pattern) {
  ScanValues<T...> v;
  v.result = std::apply(
      [&](T&... values) {
        return detail::ScanText<T&...>(pattern, input != nullptr ? input : "", 0, false, values...);
      },
      v.values());
  return v;
}
template <class... T>
  requires(sizeof...(T) > 0)
[[nodiscard]] ScanValues<T...> scan(const std::string& input, ScanPattern<T&...> pattern) {
  return scan<T...>(input.c_str(), pattern);
}
template <class... T>
  requires(sizeof...(T) > 0)
[[nodiscard]] ScanValues<T...> scan(TStream& stream, ScanPattern<T&...> pattern) {
  ScanValues<T...> v;
  v.result = std::apply([&](T&... values) { return detail::ScanStream<T&...>(pattern, stream, values...); },
                        v.values());
  return v;
}
template <class... T>
  requires(sizeof...(T) > 0)
[[nodiscard]] ScanValues<T...> deformat(std::string_view input, DeFormatPattern<T&...> pattern) {
  ScanValues<T...> v;
  v.result = std::apply(
      [&](T&... values) {
        return detail::DeFormatText<T&...>(pattern, input, nullptr, std::index_sequence_for<T...>{}, values...);
      },
      v.values());
  return v;
}
template <class... T>
  requires(sizeof...(T) > 0)
[[nodiscard]] ScanValues<T...> deformat(const TFormatSettings& settings, std::string_view input,
                                        DeFormatPattern<T&...> pattern) {
  ScanValues<T...> v;
  v.result = std::apply(
      [&](T&... values) {
        return detail::DeFormatText<T&...>(pattern, input, &settings, std::index_sequence_for<T...>{}, values...);
      },
      v.values());
  return v;
}

}  // namespace brindle

// Structured bindings of ScanValues.
template <class... T>
struct std::tuple_size<brindle::ScanValues<T...>> : std::integral_constant<std::size_t, 1 + sizeof...(T)> {};
template <class... T>
struct std::tuple_element<0, brindle::ScanValues<T...>> {
  using type = brindle::ScanResult;
};
template <std::size_t I, class... T>
struct std::tuple_element<I, brindle::ScanValues<T...>> {
  using type = std::tuple_element_t<I - 1, std::tuple<T...>>;
};
