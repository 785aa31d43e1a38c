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
// anything is stored. A pattern run many times is checked once with
// compile<T...>(text) (or compile_deformat) and run with its scan (deformat):
//
//   auto p = brindle::compile<std::int32_t, std::string>(text);
//   for (std::string_view line : lines) brindle::ScanResult r = p.scan(line, day, month);
//
// A literal pattern's check runs while the program compiles and leaves the
// call a constant plan; a compiled pattern keeps its plan with each storing
// directive already read, and the engine takes those from there rather than
// from the text. The untyped routines (sscanf, fscanf, DeFormat) stay
// as they are; this layer only calls their engines. The call machinery is in
// brindle/detail/typed_calls.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "brindle/detail/pattern_walk.h"
#include "brindle/format_settings.h"
#include "brindle/pattern.h"
#include "brindle/real48.h"
#include "brindle/streams.h"
#include "brindle/strings.h"
#include "brindle/types.h"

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
// words a compile-time check uses. The text must stay alive for the call
// (for a ScanPattern or compiled pattern made from it, alive and unchanged
// while that is used: the steps read from it are run against it);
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

}  // namespace brindle

#include "brindle/detail/typed_calls.h"  // after ScanResult, RuntimePattern and ScanValues, which it uses

namespace brindle {

// The checked pattern types of scan and deformat. T... is deduced from the
// arguments alone, as {fmt} deduces a format string's.
template <class... T>
using ScanPattern = detail::BasicPattern<PatternSyntax::Scanf, std::type_identity_t<T>...>;
template <class... T>
using DeFormatPattern = detail::BasicPattern<PatternSyntax::DeFormat, std::type_identity_t<T>...>;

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
[[gnu::always_inline]] inline ScanResult deformat(std::string_view input, DeFormatPattern<T...> pattern, T&&... args) {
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
requires(sizeof...(T) > 0) [[nodiscard]] ScanValues<T...> scan(std::string_view input, ScanPattern<T&...> pattern) {
  return detail::ReturnValues<T...>([&](T&... v) { return scan<T&...>(input, pattern, v...); });
}
template <class... T>
requires(sizeof...(T) > 0) [[nodiscard]] ScanValues<T...> scan(const char* input, ScanPattern<T&...> pattern) {
  return detail::ReturnValues<T...>([&](T&... v) { return scan<T&...>(input, pattern, v...); });
}
template <class... T>
requires(sizeof...(T) > 0) [[nodiscard]] ScanValues<T...> scan(const std::string& input, ScanPattern<T&...> pattern) {
  return detail::ReturnValues<T...>([&](T&... v) { return scan<T&...>(input, pattern, v...); });
}
template <class... T>
requires(sizeof...(T) > 0) [[nodiscard]] ScanValues<T...> scan(TStream& stream, ScanPattern<T&...> pattern) {
  return detail::ReturnValues<T...>([&](T&... v) { return scan<T&...>(stream, pattern, v...); });
}
template <class... T>
requires(sizeof...(T) > 0)
    [[nodiscard]] ScanValues<T...> deformat(std::string_view input, DeFormatPattern<T&...> pattern) {
  return detail::ReturnValues<T...>([&](T&... v) { return deformat<T&...>(input, pattern, v...); });
}
template <class... T>
requires(sizeof...(T) > 0)
    [[nodiscard]] ScanValues<T...> deformat(const TFormatSettings& settings, std::string_view input,
                                            DeFormatPattern<T&...> pattern) {
  return detail::ReturnValues<T...>([&](T&... v) { return deformat<T&...>(settings, input, pattern, v...); });
}

// A pattern compiled once and checked once against the types T... of the
// variables it stores into, then run over any number of inputs: the checks
// of scan and deformat, made when it is compiled, and the runs of scan and
// deformat without them. Made by compile (C scanf directives) or
// compile_deformat (the directives of Format). Copies share the text; the
// value is immutable and any number of threads may run it at once.
template <PatternSyntax Syntax, class... T>
class CheckedPattern {
 public:
  using Pattern = detail::BasicPattern<Syntax, T&...>;

  // A pattern checked already; owner keeps its text alive (none for a literal).
  CheckedPattern(const Pattern& pattern, std::shared_ptr<const std::string> owner) noexcept
      : owner_(std::move(owner)), pattern_(pattern) {}

  std::string_view text() const noexcept { return {pattern_.text(), pattern_.plan().length}; }

  // scan(input, pattern, out...) with this pattern (C scanf directives).
  ScanResult scan(std::string_view input, T&... out) const requires(Syntax == PatternSyntax::Scanf) {
    return detail::ScanSteps<T&...>(pattern_, input.data(), input.size(), true, out...);
  }
  ScanResult scan(const char* input, T&... out) const requires(Syntax == PatternSyntax::Scanf) {
    return detail::ScanSteps<T&...>(pattern_, input != nullptr ? input : "", 0, false, out...);
  }
  ScanResult scan(const std::string& input, T&... out) const requires(Syntax == PatternSyntax::Scanf) {
    return detail::ScanSteps<T&...>(pattern_, input.c_str(), input.size(), false, out...);
  }
  ScanResult scan(TStream& stream, T&... out) const requires(Syntax == PatternSyntax::Scanf) {
    return detail::ScanStream<T&...>(pattern_, stream, out...);
  }

  // deformat(input, pattern, out...) with this pattern (Format directives).
  ScanResult deformat(std::string_view input, T&... out) const requires(Syntax == PatternSyntax::DeFormat) {
    return detail::DeFormatText<T&...>(pattern_, input, nullptr, std::index_sequence_for<T...>{}, out...);
  }
  ScanResult deformat(const TFormatSettings& settings, std::string_view input, T&... out) const
      requires(Syntax == PatternSyntax::DeFormat) {
    return detail::DeFormatText<T&...>(pattern_, input, &settings, std::index_sequence_for<T...>{}, out...);
  }

 private:
  std::shared_ptr<const std::string> owner_;
  Pattern pattern_;
};

namespace detail {

// A text compile takes at run time: anything that reads as a string view
// (a null pointer as ""), but not an array, which a literal is.
template <class Text>
concept RunTimeText = !std::is_array_v<std::remove_cvref_t<Text>> &&
                      std::is_convertible_v<const Text&, std::string_view>;

template <PatternSyntax Syntax, class... T, class Text>
CheckedPattern<Syntax, T...> CompileAtRunTime(const Text& text) {
  std::string_view view;
  if constexpr (std::is_convertible_v<const Text&, const char*>) {
    const char* p = text;
    view = p != nullptr ? std::string_view(p) : std::string_view();
  } else {
    view = text;
  }
  auto owner = std::make_shared<const std::string>(view);
  const BasicPattern<Syntax, T&...> pattern(runtime_pattern(*owner));
  return CheckedPattern<Syntax, T...>(pattern, std::move(owner));
}

}  // namespace detail

// Compiles a C scanf pattern for variables of the types T..., given in
// order. A literal is checked while the program compiles (a mismatch is a
// compile error, as for scan); a text known at run time is copied, read up to
// its first zero, and checked when compile is called, which throws
// EConvertError with scan's words when it does not fit. runtime_pattern(text)
// is checked at run time too but not copied: text must outlive the result.
template <class... T>
CheckedPattern<PatternSyntax::Scanf, T...> compile(ScanPattern<T&...> pattern) {
  return CheckedPattern<PatternSyntax::Scanf, T...>(pattern, nullptr);
}
template <class... T, detail::RunTimeText Text>
CheckedPattern<PatternSyntax::Scanf, T...> compile(const Text& text) {
  return detail::CompileAtRunTime<PatternSyntax::Scanf, T...>(text);
}

// The same for a DeFormat pattern.
template <class... T>
CheckedPattern<PatternSyntax::DeFormat, T...> compile_deformat(DeFormatPattern<T&...> pattern) {
  return CheckedPattern<PatternSyntax::DeFormat, T...>(pattern, nullptr);
}
template <class... T, detail::RunTimeText Text>
CheckedPattern<PatternSyntax::DeFormat, T...> compile_deformat(const Text& text) {
  return detail::CompileAtRunTime<PatternSyntax::DeFormat, T...>(text);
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
