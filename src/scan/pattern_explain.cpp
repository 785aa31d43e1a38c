// Brindle - explaining a run step by step, from runs of the compiled pattern up to each step's start and end
#include "brindle/explain.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "brindle/int64_text.h"
#include "brindle/real48.h"
#include "rtl/string_blocks.h"

namespace brindle {

namespace {

// One run of a prefix of the pattern: where it stopped, or what it raised.
struct PrefixRun {
  PatternStop stop;
  bool raised = false;
  std::string className;
  std::string message;
};

// A destination of the probe's own, for a directive that stores nothing in
// the caller's run: large enough for any field of the input.
class Scratch {
 public:
  Scratch(StoredType type, std::size_t inputLength)
      : longString_(type == StoredType::AnsiString),
        words_(new std::max_align_t[(inputLength + 320) / sizeof(std::max_align_t) + 1]()) {}
  void* Address() noexcept { return longString_ ? static_cast<void*>(&text_) : static_cast<void*>(words_.get()); }

 private:
  bool longString_;
  AnsiString text_;
  std::unique_ptr<std::max_align_t[]> words_;
};

bool IsSigned(char letter) noexcept { return letter == 'd' || letter == 'i' || letter == 'n'; }

std::size_t IntegerBytes(StoredType type) noexcept {
  switch (type) {
    case StoredType::Int8: return 1;
    case StoredType::Int16: return 2;
    case StoredType::Int32: return 4;
    default: return 8;
  }
}

// Runs the pattern's steps, prefix by prefix, over one input and one
// destination list of either kind.
class Explainer {
 public:
  Explainer(const CompiledPattern& pattern, std::string_view input, std::span<void* const> pointers,
            std::span<const TVarRec> elements, const TFormatSettings* settings)
      : pattern_(pattern), input_(input), pointers_(pointers), elements_(elements), settings_(settings) {}

  Explanation Run();

 private:
  PrefixRun RunPrefix(std::size_t length, std::span<void* const> pointers, std::span<const TVarRec> elements,
                      std::string_view text) const;
  PrefixRun RunPrefix(std::size_t length) const { return RunPrefix(length, pointers_, elements_, pattern_.text()); }
  bool Scanf() const noexcept { return pattern_.syntax() == PatternSyntax::Scanf; }
  std::size_t PatternEnd() const noexcept;
  void ExplainLiteral(ExplainedStep& step, const PrefixRun& before, const PrefixRun& after) const;
  void ExplainDirective(ExplainedStep& step, const PatternDirective& d, const PrefixRun& before,
                        const PrefixRun& after) const;
  std::optional<bool> ProbeUnstored(const PatternDirective& d, const PrefixRun& before) const;
  const void* DestinationOf(const PatternDirective& d) const noexcept;
  bool HasDestination(const PatternDirective& d) const noexcept;
  bool ElementTakes(const PatternDirective& d) const noexcept;
  bool Stores(const PatternDirective& d) const noexcept;
  void ReadValue(ExplainedStep& step, const PatternDirective& d) const;

  const CompiledPattern& pattern_;
  std::string_view input_;
  std::span<void* const> pointers_;
  std::span<const TVarRec> elements_;
  const TFormatSettings* settings_;
};

std::size_t Explainer::PatternEnd() const noexcept {
  const std::string_view text = pattern_.text();
  if (!Scanf()) return text.size();
  const std::size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text.size() : zero;
}

PrefixRun Explainer::RunPrefix(std::size_t length, std::span<void* const> pointers, std::span<const TVarRec> elements,
                               std::string_view text) const {
  PrefixRun run;
  try {
    // The whole pattern runs as compiled; a prefix is compiled for the run.
    std::optional<CompiledPattern> prefix;
    const CompiledPattern* compiled = &pattern_;
    if (length != pattern_.text().size() || text.data() != pattern_.text().data()) {
      prefix.emplace(text.substr(0, length), pattern_.syntax());
      compiled = &*prefix;
    }
    run.stop = Scanf() ? compiled->Scan(input_, pointers) : compiled->DeFormat(input_, elements, *settings_);
  } catch (const Exception& e) {
    run.raised = true;
    run.className = e.ClassName();
    run.message = std::string_view(e.Message());
  }
  return run;
}

void Explainer::ExplainLiteral(ExplainedStep& step, const PrefixRun& before, const PrefixRun& after) const {
  const std::size_t end = step.pattern_offset + step.pattern_length;
  step.input_from = step.field_from = before.stop.input_stop;
  step.input_to = after.stop.input_stop;
  if (after.stop.pattern_stop >= end) {
    step.outcome = StepOutcome::CarriedOut;
    return;
  }
  step.pattern_stop = after.stop.pattern_stop;
  const bool ended = after.stop.input_stop >= input_.size() || (Scanf() && input_[after.stop.input_stop] == '\0');
  step.outcome = ended ? StepOutcome::InputEnded : StepOutcome::Mismatch;
}

bool Explainer::HasDestination(const PatternDirective& d) const noexcept {
  if (d.argument < 0) return true;  // DeFormat with an index from the list: the run says
  const auto at = static_cast<std::size_t>(d.argument);
  if (Scanf()) return at < pointers_.size() && pointers_[at] != nullptr;
  return at < elements_.size();
}

// Whether the run stores through the directive: a C-style one that is not
// suppressed, a DeFormat one whose element is not zero.
bool Explainer::Stores(const PatternDirective& d) const noexcept {
  if (d.code <= 0 || d.argument < 0) return d.code > 0 && Scanf();
  if (Scanf()) return true;
  const auto at = static_cast<std::size_t>(d.argument);
  if (at >= elements_.size()) return false;
  const TVarRec& e = elements_[at];
  return e.VType == vtInteger ? e.VInteger != 0 : e.VPointer != nullptr;
}

// Whether a DeFormat element is of a kind the directive writes through.
bool Explainer::ElementTakes(const PatternDirective& d) const noexcept {
  if (Scanf() || d.argument < 0 || static_cast<std::size_t>(d.argument) >= elements_.size()) return true;
  const std::uint8_t v = elements_[static_cast<std::size_t>(d.argument)].VType;
  switch (KindOf(d.code)) {
    case KindInteger: return v == vtPointer;
    case KindChar: return v == vtPointer || v == vtPChar;
    case KindReal:
    case KindCount: return v == vtPointer || v == vtExtended;
    case KindCurrency: return v == vtPointer || v == vtCurrency;
    case KindString:
    case KindScanSet:
      if (d.modifier == 'h') return v == vtPointer || v == vtString;
      if (d.modifier == 'l') return v == vtPointer;
      return v == vtPointer || v == vtPChar || v == vtString || v == vtAnsiString;
    default: return true;
  }
}

const void* Explainer::DestinationOf(const PatternDirective& d) const noexcept {
  if (d.argument < 0) return nullptr;
  const auto at = static_cast<std::size_t>(d.argument);
  if (Scanf()) return at < pointers_.size() ? pointers_[at] : nullptr;
  if (at >= elements_.size()) return nullptr;
  const TVarRec& e = elements_[at];
  return e.VType == vtInteger ? nullptr : e.VPointer;
}

// Whether a directive that stores nothing in the caller's run was carried
// out: the same prefix runs with the directive storing into a destination of
// the probe's own, and its store (or its overflow, which comes after the
// read) says. Empty where no probe can be made.
std::optional<bool> Explainer::ProbeUnstored(const PatternDirective& d, const PrefixRun& before) const {
  const std::size_t end = d.offset + d.length;
  const std::string_view text = pattern_.text();
  if (Scanf()) {
    // "%*d" runs as "%d" into the probe's destination, after the
    // destinations of the directives before it.
    if (d.length < 2 || text[d.offset + 1] != '*') return std::nullopt;
    std::string variant(text.substr(0, end));
    variant.erase(d.offset + 1, 1);
    const ConversionCode code = d.code & ~Suppressed;
    Scratch scratch(detail::StoredTypeOf(PatternSyntax::Scanf, code), input_.size());
    std::int32_t before_count = 0;
    for (const PatternDirective& other : pattern_.directives())
      if (other.offset < d.offset && other.code > 0) ++before_count;
    if (static_cast<std::size_t>(before_count) > pointers_.size()) return std::nullopt;
    std::vector<void*> pointers(pointers_.begin(), pointers_.begin() + before_count);
    pointers.push_back(scratch.Address());
    // Spans from a pointer and a size: the range constructor would bring the
    // standard library's range objects into a debug build's exports.
    const PrefixRun probe =
        RunPrefix(variant.size(), std::span<void* const>(pointers.data(), pointers.size()), elements_, variant);
    return probe.raised || probe.stop.stored == before.stop.stored + 1;
  }
  if (d.argument < 0 || static_cast<std::size_t>(d.argument) >= elements_.size()) return std::nullopt;
  Scratch scratch(d.stores, input_.size());
  std::vector<TVarRec> elements(elements_.begin(), elements_.end());
  elements[static_cast<std::size_t>(d.argument)] = TVarRec::FromPointer(scratch.Address());
  const PrefixRun probe = RunPrefix(end, pointers_, std::span<const TVarRec>(elements.data(), elements.size()), text);
  return probe.raised || probe.stop.count == before.stop.count + 1;
}

void Explainer::ExplainDirective(ExplainedStep& step, const PatternDirective& d, const PrefixRun& before,
                                 const PrefixRun& after) const {
  step.input_from = before.stop.input_stop;
  std::size_t field = step.input_from;
  while (field < input_.size() && IsSpace(d.skips, input_[field]) && !(Scanf() && input_[field] == '\0')) ++field;
  step.field_from = field;
  step.input_to = after.stop.input_stop;

  const PatternIssue& issue = pattern_.issue();
  if (issue.what != PatternIssueKind::None && issue.directive == d.number) {
    step.outcome = StepOutcome::PatternIssue;
    step.input_to = std::max(step.input_from, after.raised ? step.input_from : after.stop.input_stop);
    return;
  }
  if (after.raised) {
    step.outcome = StepOutcome::Raised;
    step.input_to = field;
    return;
  }
  if (!HasDestination(d) || (d.code > 0 && !ElementTakes(d))) {
    step.outcome = StepOutcome::NoDestination;
    return;
  }

  bool carried;
  const bool stores = Stores(d);
  if (stores && !(Scanf() && KindOf(d.code) == KindCount)) {
    carried = after.stop.count == before.stop.count + 1;
  } else if (stores) {
    carried = after.stop.stored == before.stop.stored + 1;
  } else if (d.code > 0 && d.argument < 0) {
    // A DeFormat index from the list: the count says whether it stored.
    carried = after.stop.count == before.stop.count + 1 || after.stop.pattern_stop > d.offset + d.length;
  } else {
    const std::optional<bool> probed = ProbeUnstored(d, before);
    carried = probed ? *probed : after.stop.input_stop > field;
  }
  if (!carried) {
    const bool ended = field >= input_.size() || (Scanf() && input_[field] == '\0');
    step.outcome = ended ? StepOutcome::InputEnded : StepOutcome::NoField;
    return;
  }
  step.outcome = StepOutcome::CarriedOut;
  if (stores) ReadValue(step, d);
}

void Explainer::ReadValue(ExplainedStep& step, const PatternDirective& d) const {
  const void* at = DestinationOf(d);
  if (at == nullptr) return;
  StoredValue& v = step.value;
  v.type = d.stores;
  v.letter = d.letter;
  const auto* bytes = static_cast<const unsigned char*>(at);
  // The characters a text directive took: its field, the white space before it left out.
  const std::size_t taken = step.input_to > step.field_from ? step.input_to - step.field_from : 0;
  switch (d.stores) {
    case StoredType::None: return;
    case StoredType::Int8:
    case StoredType::Int16:
    case StoredType::Int32:
    case StoredType::Int64:
    case StoredType::Currency:
      std::memcpy(&v.bits, bytes, d.stores == StoredType::Currency ? 8 : IntegerBytes(d.stores));
      break;
    case StoredType::Real48: v.real = LoadReal48(bytes); break;
    case StoredType::Single: {
      float f;
      std::memcpy(&f, bytes, sizeof f);
      v.real = f;
      break;
    }
    case StoredType::Double: {
      double f;
      std::memcpy(&f, bytes, sizeof f);
      v.real = f;
      break;
    }
    case StoredType::Extended:
      // Ten bytes stored; the padding of a long double is not.
      std::memcpy(&v.real, bytes, 10);
      break;
    case StoredType::Chars:
    case StoredType::Text:
      if (!Scanf() && elements_[static_cast<std::size_t>(d.argument)].VType == vtString) {
        v.text = std::string(static_cast<const ShortString*>(at)->view());
      } else if (!Scanf() && elements_[static_cast<std::size_t>(d.argument)].VType == vtAnsiString) {
        // Written in place, within the block's length.
        const char* handle = static_cast<const char*>(at);
        v.text.assign(handle, static_cast<std::size_t>(std::max(HandleLength(handle), 0)));
      } else {
        v.text.assign(reinterpret_cast<const char*>(bytes), taken);
      }
      break;
    case StoredType::ShortString: v.text = std::string(static_cast<const ShortString*>(at)->view()); break;
    case StoredType::AnsiString: v.text = std::string(std::string_view(*static_cast<const AnsiString*>(at))); break;
  }
  step.stored = true;
}

Explanation Explainer::Run() {
  Explanation out;
  const std::span<const PatternDirective> directives = pattern_.directives();
  const std::span<const LiteralRun> literals = pattern_.literals();
  // The Scanf entry runs Scanf patterns only, the DeFormat entry (with settings) DeFormat ones.
  const bool runs = Scanf() == (settings_ == nullptr);

  // The steps in pattern order.
  std::size_t l = 0;
  for (std::size_t k = 0; k <= directives.size(); ++k) {
    const std::size_t until = k < directives.size() ? directives[k].offset : PatternEnd();
    for (; l < literals.size() && literals[l].offset < until; ++l) {
      ExplainedStep step;
      step.pattern_offset = literals[l].offset;
      step.pattern_length = std::min(literals[l].length, until - literals[l].offset);
      out.steps.push_back(step);
    }
    if (k < directives.size()) {
      ExplainedStep step;
      step.directive = static_cast<std::int32_t>(k);
      step.pattern_offset = directives[k].offset;
      step.pattern_length = directives[k].length;
      out.steps.push_back(step);
    }
  }
  out.stopped_step = runs ? out.steps.size() : 0;
  if (!runs) return out;

  // Each step between the runs up to its start and up to its end.
  PrefixRun before;  // the empty prefix: nothing read
  for (std::size_t s = 0; s < out.steps.size(); ++s) {
    ExplainedStep& step = out.steps[s];
    const PrefixRun after = RunPrefix(step.pattern_offset + step.pattern_length);
    if (step.IsDirective()) ExplainDirective(step, directives[static_cast<std::size_t>(step.directive)], before, after);
    else ExplainLiteral(step, before, after);
    if (step.outcome != StepOutcome::CarriedOut) {
      out.stopped_step = s;
      break;
    }
    before = after;
  }

  // The whole run, last, so that the destinations hold what it leaves.
  const PrefixRun whole = RunPrefix(pattern_.text().size());
  out.stop = whole.stop;
  out.raised = whole.raised;
  out.exception_class = whole.className;
  out.exception_message = whole.message;
  return out;
}

// Decimal digits of an integer, by the library's own Int64 text. (The
// standard library's integer formatting is an inline template whose pieces
// a shared library would export.)
std::string DecimalText(std::int64_t value) { return std::string(std::string_view(Int64ToDecText(value))); }

std::string DecimalText(std::uint64_t value) {
  constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (value <= top) return DecimalText(static_cast<std::int64_t>(value));
  return DecimalText(static_cast<std::int64_t>(value / 10)) + static_cast<char>('0' + value % 10);
}

// The shortest text that reads back as the same real.
template <class T>
std::string ShortestText(T value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

Explanation Explain(const CompiledPattern& pattern, std::string_view input, std::span<void* const> destinations) {
  return Explainer(pattern, input, destinations, {}, nullptr).Run();
}

Explanation Explain(const CompiledPattern& pattern, std::string_view input, std::span<const TVarRec> destinations,
                    const TFormatSettings& settings) {
  return Explainer(pattern, input, {}, destinations, &settings).Run();
}

std::string StoredValueText(const StoredValue& value) {
  switch (value.type) {
    case StoredType::None: return {};
    case StoredType::Int8:
    case StoredType::Int16:
    case StoredType::Int32:
    case StoredType::Int64: {
      const std::size_t bits = IntegerBytes(value.type) * 8;
      const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      const std::uint64_t u = value.bits & mask;
      if (value.letter == 'p') {
        static constexpr char Hex[] = "0123456789ABCDEF";
        std::string text = "$";
        for (int shift = static_cast<int>(bits) - 4; shift >= 0; shift -= 4) text += Hex[(u >> shift) & 15];
        return text;
      }
      if (IsSigned(value.letter)) {
        const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        return DecimalText(static_cast<std::int64_t>((u ^ sign) - sign));
      }
      return DecimalText(u);
    }
    case StoredType::Single: return ShortestText(static_cast<float>(value.real));
    case StoredType::Double:
    case StoredType::Real48: return ShortestText(static_cast<double>(value.real));  // a Real is exact in a double
    case StoredType::Extended: return ShortestText(value.real);
    case StoredType::Currency: {
      const auto amount = static_cast<std::int64_t>(value.bits);
      const std::uint64_t magnitude = amount < 0 ? 0 - static_cast<std::uint64_t>(amount)
                                                 : static_cast<std::uint64_t>(amount);
      std::string text = amount < 0 ? "-" : "";
      text += DecimalText(magnitude / 10000);
      std::string decimals = DecimalText(magnitude % 10000 + 10000).substr(1);
      while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
      if (!decimals.empty()) text += "." + decimals;
      return text;
    }
    case StoredType::Chars:
    case StoredType::Text:
    case StoredType::ShortString:
    case StoredType::AnsiString: return value.text;
  }
  return {};
}

std::string_view StoredTypeName(StoredType type) noexcept {
  switch (type) {
    case StoredType::None: return "nothing";
    case StoredType::Int8: return "Int8";
    case StoredType::Int16: return "Int16";
    case StoredType::Int32: return "Int32";
    case StoredType::Int64: return "Int64";
    case StoredType::Real48: return "Real";
    case StoredType::Single: return "Single";
    case StoredType::Double: return "Double";
    case StoredType::Extended: return "Extended";
    case StoredType::Currency: return "Currency";
    case StoredType::Chars: return "Chars";
    case StoredType::Text: return "Text";
    case StoredType::ShortString: return "ShortString";
    case StoredType::AnsiString: return "AnsiString";
  }
  return "nothing";
}

std::size_t PatternIssueColumn(const CompiledPattern& pattern) noexcept {
  const PatternIssue& issue = pattern.issue();
  switch (issue.what) {
    case PatternIssueKind::InvalidDirective: return issue.offset + (issue.length > 0 ? issue.length - 1 : 0);
    case PatternIssueKind::ScanSetNotClosed: return issue.offset + issue.length;
    default: return issue.offset;
  }
}

}  // namespace brindle
