// Brindle - the sscanf engine: C scanf directives over a zero-terminated input, or over a bounded one
#include "brindle/sscanf.h"

#include <bit>
#include <climits>
#include <cstring>

#include "brindle/conversion.h"
#include "brindle/detail/scan_cores.h"
#include "brindle/number_scan.h"
#include "brindle/pattern.h"
#include "brindle/strings.h"
#include "scan/compiled_pattern.h"
#include "scan/scanf_prepare.h"
#include "scan/scanf_text.h"
#include "scan/store_rules.h"

namespace brindle {

namespace {

// White space for the C-style engines: codes 1 to 32. The terminating zero is not.
constexpr bool IsScanfSpace(char c) noexcept { return IsSpace(SpaceRule::Scanf, c); }

// memmove for the short runs a field usually is: every byte is loaded
// before any is stored, so overlapping runs move as memmove moves them.
inline void MoveBytes(char* to, const char* from, std::size_t n) noexcept {
  if (n > 16) {
    std::memmove(to, from, n);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n != 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// StoreScannedText, inlined into the engine for the zero-terminated text.
inline void StoreText(char modifier, void* destination, const char* source, std::int32_t length) {
  if (modifier == 0) {
    auto* text = static_cast<char*>(destination);
    MoveBytes(text, source, static_cast<std::size_t>(length));
    text[length] = '\0';
    return;
  }
  StoreScannedText(modifier, destination, source, length);
}

// Steps p over the characters that belong to a field, at most width of them.
// The run works on a copy of the cursor, which the caller's may not be (its
// address is handed to the number scanners), so that it stays in a register.
template <class Belongs>
[[gnu::always_inline]] inline const char* RunOf(const char* p, std::int32_t width, Belongs belongs) noexcept {
  while (width > 0 && belongs(*p)) {
    ++p;
    --width;
  }
  return p;
}

// Converts the field at in for a directive whose code is valid or -1, with
// the white space before it already skipped and a width that is never 0
// (cut by text to the characters left before a bounded input's end).
// Returns false when the scan ends here.
// Inlined into each instantiation of the loop.
template <class Input>
[[gnu::always_inline]] inline bool ConvertField(const char*& in, const char* start, ConversionCode code,
                                                std::int32_t width, void* destination, const ScanSet& set,
                                                const Input& text) {
  if (code == InvalidCode) return false;
  const char* const field = in;
  switch (KindOf(code)) {
    case KindString:
      in = text.RunAtLeast(field, width, 33);
      if (code > 0) StoreText(ModifierOf(code), destination, field, static_cast<std::int32_t>(in - field));
      return true;
    case KindInteger: return ScanNumber(in, width, code, destination, '\0', '\0') >= 1;
    case KindChar:
      in = text.RunAtLeast(field, width, 1);
      if (code > 0) MoveBytes(static_cast<char*>(destination), field, static_cast<std::size_t>(in - field));
      return true;
    case KindReal:
      // A real without a modifier is a 4-byte Single here; the decimal
      // separator is always the full stop and no grouping is accepted.
      code = detail::SizedReal(PatternSyntax::Scanf, code);
      return ScanNumber(in, width, code, destination, '.', '\0') >= 1;
    case KindScanSet:
      // An empty run is not a failure: it stores empty text and counts.
      in = RunOf(field, width, [&set](char c) { return set.Contains(static_cast<unsigned char>(c)); });
      if (code > 0) StoreText(ModifierOf(code), destination, field, static_cast<std::int32_t>(in - field));
      return true;
    case KindCount:
      if (code > 0) StoreCount(ModifierOf(code), destination, static_cast<std::int32_t>(in - start));
      return true;
    default:
      // Currency amounts are not converted by this engine: the scan ends
      // after the white space before the field.
      return false;
  }
}

}  // namespace

void StoreScannedText(char modifier, void* destination, const char* source, std::int32_t length) {
  if (length < 0) length = 0;
  switch (modifier) {
    case 'h':
      // A ShortString holds 255 characters; a longer field is cut there.
      AssignShortString(*static_cast<ShortString*>(destination),
                        std::string_view(source, static_cast<std::size_t>(length)));
      break;
    case 'l': static_cast<AnsiString*>(destination)->Assign(source, static_cast<std::size_t>(length)); break;
    default: {
      auto* text = static_cast<char*>(destination);
      if (length != 0) std::memmove(text, source, static_cast<std::size_t>(length));
      text[length] = '\0';
      break;
    }
  }
}

namespace {

// Where the input ends. A zero-terminated input ends at its zero; a bounded
// one at its end as well, or at a zero before it, so that both read the same
// characters of the same text. A field's width is cut to the characters left,
// so that nothing the scanners read lies past the end.
//
// Each also steps over a run: RunAtLeast(p, width, least) over at most width
// characters whose codes are least or more (%s's text: 33, %c's: 1), and
// SkipSpace(p) over white space. A bounded input reads a field's first eight
// characters one at a time and the rest eight at a time while at least eight
// are left before its end; a zero-terminated one reads one at a time, as
// nothing says how far past its zero it may read.
struct ZeroTerminatedInput {
  static bool AtEnd(const char* p) noexcept { return *p == '\0'; }
  static char Peek(const char* p) noexcept { return *p; }
  static std::int32_t FieldWidth(const char*, std::int32_t width) noexcept { return width; }
  static const char* RunAtLeast(const char* p, std::int32_t width, unsigned least) noexcept {
    return RunOf(p, width, [least](char c) { return static_cast<unsigned char>(c) >= least; });
  }
  static const char* SkipSpace(const char* p) noexcept {
    while (IsScanfSpace(*p)) ++p;
    return p;
  }
};

// Eight characters in one word, the first in its lowest byte.
inline std::uint64_t LoadWord(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101U;
constexpr std::uint64_t kHighBits = 0x8080808080808080U;

// The high bit of each byte of word whose code is least or more, for least
// from 1 to 128. Each byte's low seven bits plus 128 - least stay below 256,
// so nothing carries from one byte into the next.
constexpr std::uint64_t BytesAtLeast(std::uint64_t word, unsigned least) noexcept {
  return (((word & ~kHighBits) + kEveryByte * (128 - least)) | word) & kHighBits;
}

// How many bytes come before the first one marked in mask (high bits), which is not 0.
inline std::size_t BytesBefore(std::uint64_t mask) noexcept {
  return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

struct BoundedInput {
  const char* end;
  bool AtEnd(const char* p) const noexcept { return p == end || *p == '\0'; }
  char Peek(const char* p) const noexcept { return p == end ? '\0' : *p; }
  std::int32_t FieldWidth(const char* p, std::int32_t width) const noexcept {
    const std::ptrdiff_t left = end - p;
    return left < width ? static_cast<std::int32_t>(left) : width;
  }
  // The first kHead characters of a run are read one at a time: where a
  // short run ends is then a branch the processor predicts and runs past,
  // where a word's answer is a result the next field's reads wait for (read
  // by words from its first character, the benchmark log's short fields
  // and single blanks scanned about a fifth slower).
  static constexpr std::int32_t kHead = 8;

  // width is a FieldWidth here, so the words read lie before the end.
  static const char* RunAtLeast(const char* p, std::int32_t width, unsigned least) noexcept {
    const std::int32_t head = width < kHead ? width : kHead;
    const char* const q = ZeroTerminatedInput::RunAtLeast(p, head, least);
    if (q != p + head) return q;
    p = q;
    width -= head;
    for (; width >= 8; p += 8, width -= 8) {
      const std::uint64_t stops = ~BytesAtLeast(LoadWord(p), least) & kHighBits;
      if (stops != 0) return p + BytesBefore(stops);
    }
    return ZeroTerminatedInput::RunAtLeast(p, width, least);
  }
  // White space one character at a time: the runs between fields are
  // mostly none or one blank, where reading a word cost the short fields'
  // scans about 6 % (compiled %d and the compiled record, in bench/).
  const char* SkipSpace(const char* p) const noexcept {
    while (IsScanfSpace(Peek(p))) ++p;
    return p;
  }
};

// MatchScanfLiteral's loop, inlined into the engine. It works on copies of
// the cursors (in registers) and writes them back when it returns.
template <class Input>
inline bool MatchLiteral(const char*& input, const char*& pattern, const Input& text) noexcept {
  const char* in = input;
  const char* pat = pattern;
  bool directive = false;
  for (;;) {
    const char p = *pat;
    if (p == '\0') break;
    if (IsScanfSpace(p)) {
      pat = ZeroTerminatedInput::SkipSpace(pat);
      in = text.SkipSpace(in);
      continue;
    }
    if (p == '%') {
      ++pat;
      if (*pat != '%') {
        directive = true;
        break;
      }
      if (text.Peek(in) != '%') break;
      ++pat;
      ++in;
      continue;
    }
    // The end of the input differs from every pattern character.
    if (text.Peek(in) != p) break;
    ++pat;
    ++in;
  }
  input = in;
  pattern = pat;
  return directive;
}

// Where the scan's directives come from: read from the pattern text as the
// scan meets them, or taken from a compiled pattern, which read them once
// with the same two steps. Read() is called with the pattern cursor just
// after a directive's percent sign and leaves it where the parse did;
// Prepare() prepares the field (PrepareScanfField), with a scan set's
// members read into set or handed over, and Members() gives them.
class TextDirectives {
 public:
  ConversionCode Read(const char*& pattern, std::int32_t& width) noexcept {
    return detail::ReadScanfDirective(pattern, width);
  }
  template <class SkipSpace>
  void Prepare(ConversionCode& code, std::int32_t& width, const char*& pattern, ScanSet& set, SkipSpace skipSpace) {
    detail::PrepareScanfField(code, width, pattern, limit_, set, skipSpace);
  }
  static const ScanSet& Members(const ScanSet& set) noexcept { return set; }

 private:
  // The pattern's limit bounds a scan set; it is found on the first one.
  const char* limit_ = nullptr;
};

// A checked call's directives: the storing ones read before the call (the
// steps, in pattern order), any other from the text as TextDirectives reads
// it. EveryDirective: the steps are all the pattern's directives, each taken
// in turn.
template <bool EveryDirective>
class CheckedDirectives : public TextDirectives {
 public:
  explicit CheckedDirectives(const detail::CheckedText& pattern) noexcept
      : text_(pattern.pattern), next_(pattern.steps), end_(pattern.steps + pattern.count) {}
  ConversionCode Read(const char*& pattern, std::int32_t& width) noexcept {
    if constexpr (EveryDirective) {
      // The pattern has as many directives as steps: it is the text they were read from.
      const detail::CheckedStep& step = *next_++;
      pattern = text_ + step.afterLetter;
      width = step.width;
      return step.code;
    } else {
      if (next_ != end_ && pattern == text_ + next_->percent + 1) {
        const detail::CheckedStep& step = *next_++;
        pattern = text_ + step.afterLetter;
        width = step.width;
        return step.code;
      }
      return TextDirectives::Read(pattern, width);
    }
  }

 private:
  const char* text_;
  const detail::CheckedStep* next_;
  const detail::CheckedStep* end_;
};

class CompiledDirectives {
 public:
  CompiledDirectives(const char* text, const ScanfStep* steps) noexcept : text_(text), next_(steps) {}
  ConversionCode Read(const char*& pattern, std::int32_t& width) noexcept {
    step_ = next_++;
    pattern = text_ + step_->afterLetter;
    width = step_->width;
    return step_->code;
  }
  template <class SkipSpace>
  void Prepare(ConversionCode& code, std::int32_t& width, const char*& pattern, ScanSet&, SkipSpace skipSpace) {
    detail::PrepareScanfField(code, width, skipSpace, [&](ConversionCode& setCode) {
      pattern = text_ + step_->afterSet;
      setCode = step_->setCode;
    });
  }
  const ScanSet& Members(const ScanSet&) const noexcept { return step_->set; }

 private:
  const char* text_;
  const ScanfStep* next_;
  const ScanfStep* step_ = nullptr;
};

// The engine's loop over either kind of input, with its directives from
// either source. Returns the count, with both cursors where it stopped and
// destinationsUsed the number of destinations stored into (%n's included).
template <class Input, class Directives>
[[gnu::always_inline]] inline std::int32_t ScanDirectives(const char*& in, const char*& pat,
                                                          std::span<void* const> destinations, const Input& text,
                                                          Directives& directives, std::size_t& destinationsUsed) {
  const char* const start = in;
  std::int32_t count = 0;
  std::size_t index = 0;

  while (MatchLiteral(in, pat, text)) {
    std::int32_t width = 0;
    ConversionCode code = directives.Read(pat, width);

    void* destination = nullptr;
    if (code > 0) {
      if (index >= destinations.size() || destinations[index] == nullptr) break;
      destination = destinations[index];
    }

    const ConversionCode kind = code == InvalidCode ? InvalidCode : KindOf(code);
    // An integer, the commonest directive, takes the steps below without
    // their two dispatches on its kind: the white space before it, the end
    // of the input, its width cut to what is left, its number.
    if (kind == KindInteger) {
      in = text.SkipSpace(in);
      if (text.AtEnd(in)) break;
      if (ScanNumber(in, text.FieldWidth(in, width == 0 ? INT32_MAX : width), code, destination, '\0', '\0') < 1) break;
      if (code > 0) {
        ++count;
        ++index;
      }
      continue;
    }
    ScanSet set;
    directives.Prepare(code, width, pat, set, [&] { in = text.SkipSpace(in); });

    if (text.AtEnd(in)) break;
    if (width == 0) width = INT32_MAX;
    width = text.FieldWidth(in, width);

    if (!ConvertField(in, start, code, width, destination, directives.Members(set), text)) break;

    if (code > 0) {
      if (kind != KindCount) ++count;
      ++index;
    }
  }
  destinationsUsed = index;
  return count;
}

}  // namespace

bool MatchScanfLiteral(const char*& input, const char*& pattern) {
  return MatchLiteral(input, pattern, ZeroTerminatedInput{});
}

std::int32_t sscanfCore(const char*& input, const char*& pattern, std::span<void* const> destinations) {
  if (input == nullptr || pattern == nullptr) return 0;

  // Work on private cursors: when an exception leaves a conversion, the
  // caller's input cursor keeps its value and the pattern cursor holds the
  // limit (the end of the pattern, found only on that path).
  const char* in = input;
  const char* pat = pattern;
  std::int32_t count;
  std::size_t used = 0;
  try {
    TextDirectives directives;
    count = ScanDirectives(in, pat, destinations, ZeroTerminatedInput{}, directives, used);
  } catch (...) {
    pattern = pat + std::strlen(pat);
    throw;
  }
  input = in;
  pattern = pat;
  return count;
}

std::int32_t sscanf(const char* input, const char* pattern, std::span<void* const> destinations) {
  if (input == nullptr) input = "";
  if (pattern == nullptr) pattern = "";
  const std::int32_t count = sscanfCore(input, pattern, destinations);
  return (count == 0 && *input == '\0') ? -1 : count;
}

std::int32_t sscanf(const char* input, const char* pattern, std::initializer_list<void*> destinations) {
  return sscanf(input, pattern, std::span<void* const>(destinations.begin(), destinations.size()));
}

namespace detail {

namespace {

// The engine's loop over text of either kind, with where it stopped.
template <class Input, class Directives>
ScanfTextStop RunScanfText(const char* input, const char* pattern, std::span<void* const> destinations,
                           const Input& text, Directives&& directives) {
  ScanfTextStop stop{0, 0, input, pattern, false};
  std::size_t used = 0;
  stop.count = ScanDirectives(stop.input, stop.pattern, destinations, text, directives, used);
  stop.destinationsUsed = static_cast<std::int32_t>(used);
  stop.inputEnded = text.AtEnd(stop.input);
  return stop;
}

template <class Input>
ScanfTextStop RunScanfSteps(const char* input, const CheckedText& pattern, std::span<void* const> destinations,
                            const Input& text) {
  if (pattern.everyDirective)
    return RunScanfText(input, pattern.pattern, destinations, text, CheckedDirectives<true>(pattern));
  return RunScanfText(input, pattern.pattern, destinations, text, CheckedDirectives<false>(pattern));
}

}  // namespace

ScanfTextStop ScanfText(const char* input, const char* pattern, std::span<void* const> destinations) {
  return RunScanfText(input, pattern, destinations, ZeroTerminatedInput{}, TextDirectives{});
}

ScanfTextStop ScanfTextBounded(const char* input, std::size_t length, const char* pattern,
                               std::span<void* const> destinations) {
  return RunScanfText(input, pattern, destinations, BoundedInput{input + length}, TextDirectives{});
}

ScanfTextStop ScanfSteps(const char* input, const CheckedText& pattern, std::span<void* const> destinations) {
  return RunScanfSteps(input, pattern, destinations, ZeroTerminatedInput{});
}

ScanfTextStop ScanfStepsBounded(const char* input, std::size_t length, const CheckedText& pattern,
                                std::span<void* const> destinations) {
  return RunScanfSteps(input, pattern, destinations, BoundedInput{input + length});
}

}  // namespace detail

PatternStop CompiledPattern::Scan(std::string_view input, std::span<void* const> destinations) const {
  const Reading& reading = *reading_;
  PatternStop stop;
  if (reading.syntax != PatternSyntax::Scanf) return stop;
  const char* const text = reading.text.c_str();
  const char* const base = input.data() != nullptr ? input.data() : "";
  const char* in = base;
  const char* pat = text;
  const BoundedInput bounded{base + input.size()};
  CompiledDirectives directives(text, reading.scanf.data());
  std::size_t used = 0;
  stop.count = ScanDirectives(in, pat, destinations, bounded, directives, used);
  stop.stored = static_cast<std::int32_t>(used);
  stop.input_stop = static_cast<std::size_t>(in - base);
  stop.pattern_stop = static_cast<std::size_t>(pat - text);
  stop.input_ended = bounded.AtEnd(in);
  return stop;
}

}  // namespace brindle
