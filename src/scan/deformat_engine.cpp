// Brindle - the DeFormat engine: Format-style patterns read back into TVarRec destinations
#include "brindle/deformat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "brindle/conversion.h"
#include "brindle/currency.h"
#include "brindle/detail/directive_rules.h"
#include "brindle/format_settings.h"
#include "brindle/number_scan.h"
#include "brindle/pattern.h"
#include "rtl/string_blocks.h"
#include "scan/compiled_pattern.h"
#include "scan/deformat_steps.h"

namespace brindle {

namespace {

constexpr std::int32_t NoWidthLimit = std::numeric_limits<std::int32_t>::max();
constexpr ConversionCode RadixFlags = RadixHex | RadixDecimal | RadixOctal;

// White space for this engine includes the zero character: its texts are
// bounded by lengths, so a zero inside them is just another blank.
constexpr bool IsWhite(char c) noexcept { return IsSpace(SpaceRule::DeFormat, c); }
constexpr char FoldLetter(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

constexpr ConversionCode WithModifier(ConversionCode code, char modifier) noexcept {
  return (code & ~ConversionCode{0xFF00}) | (static_cast<ConversionCode>(static_cast<unsigned char>(modifier)) << 8);
}

bool InList(const DeFormatRun& run, std::int64_t index) noexcept {
  return index >= 0 && index < static_cast<std::int64_t>(run.Destinations.size());
}

// Stores the text taken for s or [ by the modifier and the element's VType.
// Returns false when the element cannot take a text, which ends the run.
bool StoreText(char modifier, const TVarRec& element, const char* text, std::size_t length) {
  const std::string_view taken(text, length);
  switch (modifier) {
    case 'h':
      // The value is taken as a ShortString's address; only the two element
      // kinds that hold one can be written through safely.
      if (element.VType != vtPointer && element.VType != vtString) return false;
      AssignShortString(*static_cast<ShortString*>(element.VPointer), taken);
      return true;
    case 'l':
      // The address of an AnsiString variable; a vtAnsiString holds a
      // string's characters instead, so it is not accepted here.
      if (element.VType != vtPointer) return false;
      static_cast<AnsiString*>(element.VPointer)->Assign(text, length);
      return true;
    default: break;
  }
  switch (element.VType) {
    case vtString: AssignShortString(*element.VString, taken); return true;
    case vtPointer:
    case vtPChar: {
      char* out = static_cast<char*>(element.VPointer);
      if (length != 0) std::memmove(out, text, length);
      out[length] = '\0';
      return true;
    }
    case vtAnsiString: {
      // Written in place, so the caller's variable keeps its block. A block
      // shared with another string would change that string's text too, and
      // the block has room for its current length only.
      char* handle = element.VAnsiString;
      if (HandleRefCount(handle) != 1) return false;
      const std::size_t room = static_cast<std::size_t>(std::max(HandleLength(handle), 0));
      const std::size_t n = std::min(length, room);
      if (n != 0) std::memmove(handle, text, n);
      SetHandleLength(handle, static_cast<std::int32_t>(n));
      return true;
    }
    default: return false;
  }
}

// MatchDeFormatLiteral's loop, inlined into the engine.
inline bool MatchLiteral(DeFormatRun& run) noexcept {
  for (;;) {
    if (run.Pattern >= run.PatternEnd || run.Input >= run.InputEnd) return false;
    const char p = *run.Pattern;

    // A run of pattern blanks takes any run of input blanks, none included.
    if (IsWhite(p)) {
      while (run.Input < run.InputEnd && IsWhite(*run.Input)) ++run.Input;
      while (run.Pattern < run.PatternEnd && IsWhite(*run.Pattern)) ++run.Pattern;
      continue;
    }

    // A percent sign starts a directive unless a second one follows it.
    if (p == '%') {
      ++run.Pattern;
      if (run.Pattern >= run.PatternEnd || *run.Pattern != '%') return true;
      if (*run.Input != '%') return false;
      ++run.Pattern;
      ++run.Input;
      continue;
    }

    if (FoldLetter(p) != FoldLetter(*run.Input)) return false;
    ++run.Pattern;
    ++run.Input;
  }
}

}  // namespace

bool MatchDeFormatLiteral(DeFormatRun& run) { return MatchLiteral(run); }

int ParseDeFormatPrefix(DeFormatRun& run) {
  // The engine's side of the prefix rules, which the typed layer's check
  // follows too: an asterisk reads a vtInteger element of the list.
  struct RunElements {
    const DeFormatRun& run;
    bool Integer(std::int64_t index, std::int32_t& value) const noexcept {
      if (!InList(run, index) || run.Destinations[index].VType != vtInteger) return false;
      value = run.Destinations[index].VInteger;
      return true;
    }
    void PassedOver(std::int64_t) const noexcept {}
    void IndexFromList() const noexcept {}
    void NumberAt(const char*) const noexcept {}
  } elements{run};
  return detail::ParseDeFormatPrefix(run.Pattern, run.ArgIndex, run.Width, elements);
}

namespace {

// Where the run's directives come from: read from the pattern text as the
// run meets them, or taken from a compiled pattern, which read them once
// with the same steps. Read() is called with the pattern cursor just after a
// directive's percent sign: it sets the run's width (and argument index),
// gives the code and leaves the cursor where the parse did; false ends the
// run. ReadSet() gives a scan set's members, or null when it is not closed
// (the run ends), with the cursor after them.
class TextDirectives {
 public:
  // A type letter with at most a one-letter modifier and nothing before it,
  // the common directive, is read straight from the letter table: no prefix
  // character can start it, so the prefix parser would read nothing.
  // Anything else takes the prefix, then the modifier and letter.
  static bool Read(DeFormatRun& run, ConversionCode& code) {
    run.Width = 0;
    code = detail::ParseCommonScanfDirective(run.Pattern);
    if (code != InvalidCode) return true;
    if (ParseDeFormatPrefix(run) != 0) return false;
    code = ParseConversionType(run.Pattern);
    return code != InvalidCode;
  }
  const ScanSet* ReadSet(DeFormatRun& run) { return ParseScanSet(run.Pattern, run.PatternEnd, set_) ? &set_ : nullptr; }

 private:
  ScanSet set_;
};

class CompiledDirectives {
 public:
  CompiledDirectives(const char* text, const DeFormatStep* steps) noexcept : text_(text), next_(steps) {}
  bool Read(DeFormatRun& run, ConversionCode& code) {
    step_ = next_++;
    // A prefix with an asterisk depends on the list: it is read now.
    if (step_->fromList) return TextDirectives::Read(run, code);
    run.Width = step_->width;
    if (step_->setsIndex) run.ArgIndex = step_->index;
    if (step_->prefixRefused) {
      run.Pattern = text_ + step_->afterPrefix;
      return false;
    }
    run.Pattern = text_ + step_->afterLetter;
    code = step_->code;
    return code != InvalidCode;
  }
  const ScanSet* ReadSet(DeFormatRun& run) const noexcept {
    run.Pattern = text_ + step_->afterSet;
    return step_->setClosed ? &step_->set : nullptr;
  }

 private:
  const char* text_;
  const DeFormatStep* next_;
  const DeFormatStep* step_ = nullptr;
};

// The engine's loop: DeFormatCore and DeFormat run it on a run they set up,
// with the directives read from the text or compiled once. Numbers are read
// with the two separators; an upper-case M takes the symbol and layouts from
// currency. Returns the number of values stored, with the run's cursors where
// it ended.
template <class Directives>
std::int32_t ScanDirectives(DeFormatRun& run, char decimalSeparator, char thousandSeparator,
                            const TFormatSettings& currency, Directives& directives) {
  std::int32_t count = 0;

  for (;;) {
    // Literal text up to the next directive.
    if (!MatchLiteral(run)) break;

    ConversionCode code;
    if (!directives.Read(run, code)) break;

    // The destination: every directive uses up one element; a zero value
    // means the field is read and dropped.
    if (!InList(run, run.ArgIndex)) break;
    const TVarRec& element = run.Destinations[run.ArgIndex];
    const bool hasDestination = element.VType == vtInteger ? element.VInteger != 0 : element.VPointer != nullptr;
    if (!hasDestination) code |= Suppressed;
    void* destination = hasDestination ? element.VPointer : nullptr;
    const bool storing = code > 0;

    // n reads a real in which thousands may be grouped.
    if (KindOf(code) == KindCount) code = (code & ~ConversionCode{0xFF}) | KindReal | Thousands;
    const ConversionCode kind = KindOf(code);

    // A negative width (from '*' or an overflowing number) would move the
    // cursor backwards or lift every bound: it is read as no width.
    std::int32_t width = std::max(run.Width, 0);

    // Prepare by kind.
    const ScanSet* set = nullptr;
    if (kind == KindChar) {
      if (width == 0) width = 1;
    } else if (kind == KindScanSet) {
      set = directives.ReadSet(run);
      if (set == nullptr) break;
    } else {
      while (run.Input < run.InputEnd && IsWhite(*run.Input)) ++run.Input;
      if (run.Input >= run.InputEnd) break;
    }

    // The field never reaches past the input end.
    const std::int32_t left = static_cast<std::int32_t>(run.InputEnd - run.Input);
    if (width == 0) width = NoWidthLimit;
    if (width > left) width = left;
    const char* const fieldStart = run.Input;
    const char* const fieldEnd = fieldStart + width;

    // Read the field.
    bool carriedOut = true;
    switch (kind) {
      case KindInteger:
        if (storing && element.VType != vtPointer) {
          carriedOut = false;
          break;
        }
        // i reads decimal or hexadecimal only; o keeps its octal.
        if ((code & RadixFlags) != RadixOctal) code &= ~RadixOctal;
        carriedOut = ScanNumber(run.Input, width, code, destination, decimalSeparator, thousandSeparator) >= 1;
        break;

      case KindChar:
        if (storing && element.VType != vtPointer && element.VType != vtPChar) {
          carriedOut = false;
          break;
        }
        if (storing) std::memmove(destination, fieldStart, static_cast<std::size_t>(width));
        run.Input = fieldEnd;
        break;

      case KindReal:
        if (ModifierOf(code) == 0) code = WithModifier(code, 'L');
        if (storing && element.VType != vtExtended && element.VType != vtPointer) {
          carriedOut = false;
          break;
        }
        carriedOut = ScanNumber(run.Input, width, code, destination, decimalSeparator, thousandSeparator) >= 1;
        break;

      case KindString:
        while (run.Input < fieldEnd && !IsWhite(*run.Input)) ++run.Input;
        if (storing) {
          carriedOut =
              StoreText(ModifierOf(code), element, fieldStart, static_cast<std::size_t>(run.Input - fieldStart));
        }
        break;

      case KindScanSet:
        while (run.Input < fieldEnd && set->Contains(static_cast<unsigned char>(*run.Input))) ++run.Input;
        if (storing) {
          carriedOut =
              StoreText(ModifierOf(code), element, fieldStart, static_cast<std::size_t>(run.Input - fieldStart));
        }
        break;

      case KindCurrency:
        // Both letters write a Currency through the value, so only the two
        // element kinds that address one are written through.
        if (storing && element.VType != vtPointer && element.VType != vtCurrency) {
          carriedOut = false;
          break;
        }
        if (code & CurrencySymbol) {
          carriedOut = ScanCurrencyAmount(run.Input, width, static_cast<Currency*>(destination),
                                          currency.CurrencyString.c_str(), currency.CurrencyFormat,
                                          currency.NegCurrFormat, decimalSeparator, thousandSeparator) >= 1;
        } else {
          // With no destination the amount is read and dropped, as every
          // other field is.
          carriedOut = ScanNumber(run.Input, width, code, destination, decimalSeparator, thousandSeparator) >= 1;
        }
        break;

      default: carriedOut = false; break;
    }
    if (!carriedOut) break;

    if (storing) ++count;
    ++run.ArgIndex;
  }
  return count;
}

// The run over inputLength characters at input and patternLength at pattern;
// a negative length is read as 0.
DeFormatRun MakeRun(const char* input, std::int32_t inputLength, const char* pattern, std::int32_t patternLength,
                    std::span<const TVarRec> destinations) noexcept {
  return DeFormatRun{input, input + std::max(inputLength, 0), pattern, pattern + std::max(patternLength, 0),
                     destinations};
}

}  // namespace

std::int32_t DeFormatCore(const char*& input, std::int32_t inputLength, const char*& pattern,
                          std::int32_t patternLength, std::span<const TVarRec> destinations, char decimalSeparator,
                          char thousandSeparator) {
  DeFormatRun run = MakeRun(input, inputLength, pattern, patternLength, destinations);
  TextDirectives directives;
  const std::int32_t count = ScanDirectives(run, decimalSeparator, thousandSeparator, FormatSettings, directives);
  input = run.Input;
  pattern = run.Pattern;
  return count;
}

std::int32_t DeFormatCore(const char*& input, std::int32_t inputLength, const char*& pattern,
                          std::int32_t patternLength, std::span<const TVarRec> destinations,
                          const TFormatSettings& settings) {
  DeFormatRun run = MakeRun(input, inputLength, pattern, patternLength, destinations);
  TextDirectives directives;
  const std::int32_t count =
      ScanDirectives(run, settings.DecimalSeparator, settings.ThousandSeparator, settings, directives);
  input = run.Input;
  pattern = run.Pattern;
  return count;
}

std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::span<const TVarRec> args,
                      const TFormatSettings& settings) {
  // The engine runs directly: the final cursors are not wanted.
  DeFormatRun run = MakeRun(input.data(), static_cast<std::int32_t>(input.size()), pattern.data(),
                            static_cast<std::int32_t>(pattern.size()), args);
  TextDirectives directives;
  return ScanDirectives(run, settings.DecimalSeparator, settings.ThousandSeparator, settings, directives);
}

std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::initializer_list<TVarRec> args,
                      const TFormatSettings& settings) {
  return DeFormat(input, pattern, std::span<const TVarRec>(args.begin(), args.size()), settings);
}

std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::span<const TVarRec> args) {
  return DeFormat(input, pattern, args, FormatSettings);
}

std::int32_t DeFormat(const AnsiString& input, const AnsiString& pattern, std::initializer_list<TVarRec> args) {
  return DeFormat(input, pattern, std::span<const TVarRec>(args.begin(), args.size()), FormatSettings);
}

PatternStop CompiledPattern::DeFormat(std::string_view input, std::span<const TVarRec> destinations,
                                      const TFormatSettings& settings) const {
  const Reading& reading = *reading_;
  PatternStop stop;
  if (reading.syntax != PatternSyntax::DeFormat) return stop;
  // The engine takes 32-bit lengths: a longer text is read as its first 2^31-1 characters.
  constexpr std::size_t Limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  const char* const base = input.data() != nullptr ? input.data() : "";
  const char* const text = reading.text.c_str();
  DeFormatRun run = MakeRun(base, static_cast<std::int32_t>(std::min(input.size(), Limit)), text,
                            static_cast<std::int32_t>(std::min(reading.text.size(), Limit)), destinations);
  CompiledDirectives directives(text, reading.deformat.data());
  stop.count = ScanDirectives(run, settings.DecimalSeparator, settings.ThousandSeparator, settings, directives);
  stop.stored = stop.count;
  stop.input_stop = static_cast<std::size_t>(run.Input - base);
  stop.pattern_stop = static_cast<std::size_t>(run.Pattern - text);
  stop.input_ended = run.Input >= run.InputEnd;
  return stop;
}

PatternStop CompiledPattern::DeFormat(std::string_view input, std::span<const TVarRec> destinations) const {
  return DeFormat(input, destinations, FormatSettings);
}

}  // namespace brindle
