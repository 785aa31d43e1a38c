// Brindle - the typed layer's call machinery: checked patterns, the arguments handed to the engines, the results
#pragma once

// Installed only because the templates of <brindle/scan.h> need it, which
// includes it after ScanResult and RuntimePattern; not an interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "brindle/conversion.h"
#include "brindle/deformat.h"
#include "brindle/detail/pattern_check.h"
#include "brindle/detail/pattern_report.h"
#include "brindle/detail/pattern_walk.h"
#include "brindle/detail/scan_cores.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "brindle/fscanf.h"
#include "brindle/streams.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle::detail {

// The arguments a call may have to add text for (a width, an l): character
// arrays and std::strings.
template <class T>
constexpr bool TakesInsertion() noexcept {
  constexpr ArgumentClass kind = ArgumentInfoOf<T>().kind;
  return kind == ArgumentClass::CharArray || kind == ArgumentClass::StdString;
}

// What a DeFormat call that inserts nothing keeps of the binding: what it
// gives the engine beyond the arguments' addresses, so that a call of a
// literal pattern does not build the whole binding in its frame. A C-style
// call, and a DeFormat call that inserts a width, keep the binding itself,
// which the compilers fold into the call's few stores as they do not fold a
// compact plan with insertions (measured in bench/README.md, the typed layer).
template <std::size_t N>
struct CallPlan {
  static constexpr std::size_t insertionCount = 0;
  static constexpr std::array<Insertion, 0> insertions = {};
  std::size_t length = 0;
  std::int32_t storing = 0;
  std::array<ArgumentPlan, N> arguments = {};

  static constexpr CallPlan Of(const ArgumentBinding<N>& binding) noexcept {
    CallPlan plan;
    plan.length = binding.length;
    plan.storing = binding.storing;
    for (std::size_t k = 0; k < N; ++k) plan.arguments[k] = binding.arguments[k];
    return plan;
  }
};

// A pattern checked against the argument types T... (as a forwarding
// parameter deduces them: U& for a variable, U for a value). Made from a
// literal (or any constant zero-terminated text) by the consteval
// constructor, which runs the check while the program compiles, so that the
// call's plan is a constant; made from runtime_pattern(text) by the other
// one, which runs it at run time.
template <PatternSyntax Syntax, class... T>
class BasicPattern {
 public:
  static constexpr std::size_t Arity = sizeof...(T);
  static constexpr std::size_t Insertable = (std::size_t{TakesInsertion<T>()} + ... + 0);
  using Plan =
      std::conditional_t<Syntax == PatternSyntax::DeFormat && Insertable == 0, CallPlan<Arity>, ArgumentBinding<Arity>>;

  // NOLINTNEXTLINE(google-explicit-constructor): a literal converts to its checked pattern.
  consteval BasicPattern(const char* text) : text_(text), plan_(CheckedAtCompileTime(text)) {}

  // Throws EConvertError when the pattern does not fit the arguments.
  // NOLINTNEXTLINE(google-explicit-constructor)
  BasicPattern(RuntimePattern runtime) : text_(runtime.text()), plan_(CheckedAtRunTime(runtime.text())) {}

  constexpr const char* text() const noexcept { return text_; }
  constexpr const Plan& plan() const noexcept { return plan_; }

 private:
  static constexpr std::array<ArgumentInfo, Arity> Infos = {ArgumentInfoOf<T>()...};

  static consteval Plan CheckedAtCompileTime(const char* text) {
    const ArgumentBinding<Arity> binding = Analyze<Arity>(Syntax, text, Infos.data());
    if (binding.issue.kind != IssueKind::None) pattern_error::ReportAtCompileTime<T...>(binding.issue, text);
    return Kept(binding);
  }

  static Plan CheckedAtRunTime(const char* text) {
    const ArgumentBinding<Arity> binding = Analyze<Arity>(Syntax, text, Infos.data());
    if (binding.issue.kind != IssueKind::None) {
      const std::array<std::string, Arity> names = {ArgumentTypeName<T>()...};
      throw EConvertError(
          AnsiString(IssueMessage(binding.issue, std::string_view(text, binding.length), names.data(), Arity)));
    }
    return Kept(binding);
  }

  static constexpr Plan Kept(const ArgumentBinding<Arity>& binding) noexcept {
    if constexpr (std::is_same_v<Plan, ArgumentBinding<Arity>>) {
      return binding;
    } else {
      return Plan::Of(binding);
    }
  }

  const char* text_;
  Plan plan_;
};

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

// The pattern text an engine that reads the text reads: the pattern as
// written, or a copy with the plan's insertions made. Offsets the engine
// reports in it map back to the pattern as written with Original.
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
template <class Plan, class Run>
[[gnu::always_inline]] inline auto WithEngineText(const char* text, const Plan& plan, Run&& run) {
  if (plan.insertionCount == 0) return run(EngineText{text, plan.length, nullptr, 0});
  std::size_t total = plan.length;
  for (std::size_t i = 0; i < plan.insertionCount; ++i) total += plan.insertions[i].length;
  char local[256];
  if (total >= sizeof local)
    return WithHeapText(text, plan.length, total, std::data(plan.insertions), plan.insertionCount, run);
  BuildEngineText(local, text, plan.length, std::data(plan.insertions), plan.insertionCount);
  return run(EngineText{local, total, std::data(plan.insertions), plan.insertionCount});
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
// otherwise. Inlined into the caller, where the plan of a literal pattern is
// a constant: what the plan does not ask for (insertions, slots) is then
// compiled out, and the engine reads the pattern text as the plan has it (a
// copy with the insertions made, when there are any). Handing the engine
// the storing directives' steps instead would first store the plan in the
// caller's frame, which costs more than the engine's reading of the type
// letters; a pattern compiled once keeps its plan, and ScanSteps hands them
// over.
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

// The same with the engine taking the storing directives from the plan's
// steps and reading the pattern as written.
template <class... T>
[[gnu::always_inline]] inline ScanResult ScanSteps(const BasicPattern<PatternSyntax::Scanf, T...>& pattern,
                                                   const char* input, std::size_t length, bool bounded, T&... out) {
  const auto& plan = pattern.plan();
  const CheckedText checked{pattern.text(), plan.steps, sizeof...(T), plan.directives == plan.storing};
  const ScanfTextStop stop = WithSlots(
      [&](std::span<void* const> destinations) {
        return bounded ? ScanfStepsBounded(input, length, checked, destinations)
                       : ScanfSteps(input, checked, destinations);
      },
      out...);
  ScanResult r;
  r.count = stop.count == 0 && stop.inputEnded ? -1 : stop.count;
  r.input_stop = static_cast<std::size_t>(stop.input - input);
  r.pattern_stop = static_cast<std::size_t>(stop.pattern - checked.pattern);
  r.stored = stop.destinationsUsed;
  r.storing = plan.storing;
  return r;
}

template <class... T>
[[gnu::always_inline]] inline ScanResult ScanStream(const BasicPattern<PatternSyntax::Scanf, T...>& pattern,
                                                    TStream& stream, T&... out) {
  return WithEngineText(pattern.text(), pattern.plan(), [&](const EngineText& engine) {
    const std::int64_t start = stream.Position();
    const char* cursor = engine.data;
    const std::int32_t count =
        WithSlots([&](std::span<void* const> destinations) { return fscanfCore(stream, cursor, destinations); },
                  out...);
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
      const CheckedStep& step = pattern.plan().steps[k];
      if (KindOf(step.code) == KindCount && step.afterLetter <= r.pattern_stop) ++r.stored;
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
          return settings != nullptr ? DeFormatCore(in, inputLength, pat, patternLength, list, *settings)
                                     : DeFormatCore(in, inputLength, pat, patternLength, list,
                                                    FormatSettings.DecimalSeparator, FormatSettings.ThousandSeparator);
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

// The values-returning forms, over the call each names: values are
// value-initialized, handed to call as variables, and come back with the
// result.
template <class... T, class Call>
[[gnu::always_inline]] inline ScanValues<T...> ReturnValues(Call&& call) {
  ScanValues<T...> v;
  v.result = std::apply([&](T&... values) { return call(values...); }, v.values());
  return v;
}

}  // namespace brindle::detail
