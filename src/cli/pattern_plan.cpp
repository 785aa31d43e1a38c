// brindle-scan - a pattern known only at run time: its directives, the typed column each stores, and where a scan stopped
#include "cli/pattern_plan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include <brindle/detail/pattern_walk.h>

namespace brindle::cli {

namespace {

// Arguments a DeFormat pattern may index; far more than any line has fields.
constexpr std::int64_t MaxArguments = 4096;

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The letters ParseConversionType takes as a type, from the one letter table.
bool IsTypeLetter(char c) noexcept {
  return detail::TypeLetters.CodeWithoutModifier[static_cast<unsigned char>(c)] != InvalidCode;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Where a directive that a parser refused seems to end, for its message:
// past the modifier letters and digits from `from`, and one character more.
std::size_t ShownEnd(std::string_view pattern, std::size_t from) noexcept {
  while (from < pattern.size() && std::strchr("hHlL0123456789*-.:", pattern[from]) != nullptr) ++from;
  return std::min(from + 1, pattern.size());
}

std::string DirectiveLabel(int number, std::string_view text) {
  return "directive " + std::to_string(number) + " " + Quoted(text);
}

// Why the type parser refused a directive whose type starts at typeStart and
// where it left its cursor, as a message and the offset it is about.
[[noreturn]] void RefuseType(std::string_view pattern, std::size_t start, std::size_t typeStart,
                             std::size_t cursor, int number) {
  if (cursor >= pattern.size()) {
    throw PatternError(DirectiveLabel(number, pattern.substr(start)) + ": the pattern ends inside the directive",
                       pattern.size());
  }
  if (cursor >= typeStart && IsTypeLetter(pattern[cursor])) {
    // The letter refused the size modifier in front of it.
    const std::string_view text = pattern.substr(start, cursor + 1 - start);
    throw PatternError(DirectiveLabel(number, text) + ": '" + std::string(1, pattern[cursor]) +
                           "' does not take the size modifier " +
                           Quoted(pattern.substr(typeStart, cursor - typeStart)),
                       cursor);
  }
  // The parser steps back from a character that is no type letter.
  const std::size_t rejected = std::min(cursor + 1, pattern.size() - 1);
  throw PatternError(DirectiveLabel(number, pattern.substr(start, rejected + 1 - start)) + ": '" +
                         std::string(1, pattern[rejected]) + "' is not a type letter",
                     rejected);
}

// A width the walk refused: out of the range every width keeps.
[[noreturn]] void RefuseWidth(std::string_view pattern, const detail::Issue& issue) {
  throw PatternError(DirectiveLabel(issue.directive, pattern.substr(issue.offset, issue.length)) + ": " +
                         detail::WidthRule,
                     issue.at);
}

// The store form of an integer or %n destination by its modifier.
StoreForm IntegerForm(char modifier) noexcept {
  switch (modifier) {
    case 'H': return StoreForm::Int8;
    case 'h': return StoreForm::Int16;
    case 'L': return StoreForm::Int64;
    default: return StoreForm::Int32;
  }
}

// The store form of a real by its modifier, once the engine has given a
// modifier-less real its own.
StoreForm RealForm(char modifier) noexcept {
  switch (modifier) {
    case 'H': return StoreForm::Real48;
    case 'h': return StoreForm::Single;
    case 'l': return StoreForm::Double;
    default: return StoreForm::Extended;
  }
}

StoreForm TextForm(char modifier) noexcept {
  switch (modifier) {
    case 'h': return StoreForm::ShortText;
    case 'l': return StoreForm::LongText;
    default: return StoreForm::ZeroText;
  }
}

// d and i read signed numbers; u, o, x and p unsigned ones.
bool ReadsSigned(ConversionCode code) noexcept { return (code & RadixDecimal) != 0 && (code & Unsigned) == 0; }

}  // namespace

PatternPlan::PatternPlan(std::string_view pattern, Engine engine) : engine_(engine), pattern_(pattern) {
  if (engine_ == Engine::Scanf) {
    PlanScanf();
  } else {
    PlanDeFormat();
  }
  enginePattern_.append(pattern_, copied_, std::string::npos);
  countedTotal_ = directives_.empty() ? 0 : CountedThrough(directives_.size() - 1);
  endsWithCount_ = !directives_.empty() && directives_.back().Rule == DoneRule::InputLeft &&
                   directives_.back().EngineEnd == enginePattern_.size();
}

bool PatternPlan::IsSpace(char c) const noexcept {
  const auto code = static_cast<unsigned char>(c);
  return code <= 32 && (code != 0 || engine_ == Engine::DeFormat);
}

void PatternPlan::AddDirective(Directive d, bool isSigned, const std::string& engineText) {
  // The engine pattern is the pattern's text up to here, then the
  // directive as the engine is to read it.
  enginePattern_.append(pattern_, copied_, d.Start - copied_);
  d.EngineStart = enginePattern_.size();
  enginePattern_ += engineText;
  d.EngineEnd = enginePattern_.size();
  copied_ = d.End;
  d.Number = static_cast<int>(directives_.size()) + 1;
  d.Text = pattern_.substr(d.Start, d.End - d.Start);
  if (d.Column >= 0) {
    d.Column = static_cast<int>(columns_.size());
    columns_.push_back(Column{directives_.size(), d.Form, isSigned, std::to_string(d.Number) + ":" + d.Text});
  }
  directives_.push_back(std::move(d));
}

void PatternPlan::PlanScanf() {
  // A scanf pattern may have any number of storing directives.
  detail::PatternWalker walker(detail::PatternSyntax::Scanf, pattern_.c_str(), std::numeric_limits<std::int32_t>::max());
  detail::WalkedDirective w;
  detail::Issue issue;
  for (;;) {
    const bool read = walker.Next(w, issue);
    if (!read && issue.kind == detail::IssueKind::None) break;
    const int number = w.number;
    const std::size_t start = w.offset;
    // The text between the percent sign and the modifier or letter: an
    // optional asterisk, then the width digits.
    std::size_t typeStart = start + 1;
    if (typeStart < pattern_.size() && pattern_[typeStart] == '*') ++typeStart;
    const std::size_t digitsStart = typeStart;
    while (typeStart < pattern_.size() && IsDigit(pattern_[typeStart])) ++typeStart;
    const std::size_t letter = w.letterAt;
    switch (issue.kind) {
      case detail::IssueKind::None: break;
      case detail::IssueKind::WidthOutOfRange: RefuseWidth(pattern_, issue);
      case detail::IssueKind::DirectiveIsInvalid: RefuseType(pattern_, start, typeStart, issue.at, number);
      case detail::IssueKind::ScanSetIsNotClosed:
        throw PatternError(DirectiveLabel(number, pattern_.substr(start)) + ": the scan set has no closing ']'",
                           letter);
      case detail::IssueKind::ScanDoesNotConvertCurrency:
        throw PatternError(DirectiveLabel(number, pattern_.substr(start, letter + 1 - start)) +
                               ": the scanf engine reads no currency amounts (DeFormat does: --deformat)",
                           letter);
      default:
        // No other refusal is open to a scanf pattern walked with room for every argument.
        throw PatternError(DirectiveLabel(number, pattern_.substr(issue.offset, issue.length)) + " is invalid",
                           start);
    }

    const ConversionCode code = w.code;
    const ConversionCode kind = KindOf(code);
    Directive d;
    d.Start = start;
    d.End = start + w.length;
    d.Code = code;
    d.Width = w.width;
    d.SkipsSpace = kind == KindInteger || kind == KindReal || kind == KindString;
    const char modifier = ModifierOf(code);
    switch (kind) {
      case KindInteger:
      case KindCount: d.Form = IntegerForm(modifier); break;
      case KindReal: d.Form = RealForm(modifier == 0 ? 'h' : modifier); break;
      case KindChar: d.Form = StoreForm::Chars; break;
      default: d.Form = TextForm(modifier); break;
    }
    std::string engineText = pattern_.substr(d.Start, d.End - d.Start);
    bool isSigned = kind == KindCount || (kind == KindInteger && ReadsSigned(code));

    if (code > 0) {
      d.Column = 0;
      d.Slot = static_cast<int>(slotCount_++);
      d.Rule = kind == KindCount ? DoneRule::InputLeft : DoneRule::Counted;
    } else if (kind == KindCount) {
      d.Rule = DoneRule::InputLeft;
    } else {
      // A suppressed field stores into a hidden destination instead and is
      // counted, so that the count shows whether it was carried out (the
      // cursors alone do not when plain text or the pattern's end follows
      // it). The engine reads it exactly as before: a modifier changes only
      // the store. Its common form (no asterisk) also takes the engine's
      // inline directive reader. A real stores as Extended, which never
      // overflows, and a text as a plain array, which allocates nothing.
      d.Slot = static_cast<int>(slotCount_++);
      d.Rule = DoneRule::Counted;
      engineText.assign(1, '%');
      if (kind == KindReal) {
        d.Form = StoreForm::Extended;
        engineText.append(pattern_, digitsStart, typeStart - digitsStart).append(1, 'L').append(1, pattern_[letter]);
      } else if (kind == KindString || kind == KindScanSet) {
        d.Form = StoreForm::ZeroText;
        engineText.append(pattern_, digitsStart, typeStart - digitsStart).append(pattern_, letter, d.End - letter);
      } else {
        engineText.append(pattern_, start + 2, d.End - start - 2);
      }
    }
    AddDirective(std::move(d), isSigned, engineText);
  }
}

void PatternPlan::PlanDeFormat() {
  // Walked with room for MaxArguments arguments, so that an index past them
  // comes back as an argument the walk cannot give.
  detail::PatternWalker walker(detail::PatternSyntax::DeFormat, pattern_.c_str(), MaxArguments);
  detail::WalkedDirective w;
  detail::Issue issue;
  std::vector<bool> taken;
  for (;;) {
    const bool read = walker.Next(w, issue);
    if (!read && issue.kind == detail::IssueKind::None) break;
    const int number = w.number;
    const std::size_t start = w.offset;
    // A '*' index or width needs an argument list, which the command line
    // does not have; the engine stops at the first one, before anything
    // after it is read, so it is refused first.
    if (w.listNumberAt != 0) {
      const std::size_t after = w.listNumberAt + 1;
      throw PatternError(DirectiveLabel(number, pattern_.substr(start, ShownEnd(pattern_, after) - start)) +
                             ": a '*' takes its number from the argument list, and the command line has none;"
                             " write the number itself",
                         w.listNumberAt);
    }
    const std::size_t letter = w.letterAt;
    switch (issue.kind) {
      case detail::IssueKind::None: break;
      case detail::IssueKind::DirectiveIsInvalid:
        // The type is read only once the prefix is; a prefix refused at a
        // colon rests on it.
        if (w.typeAt != 0) RefuseType(pattern_, start, w.typeAt, issue.at, number);
        if (issue.at < pattern_.size() && pattern_[issue.at] == ':') {
          throw PatternError(DirectiveLabel(number, pattern_.substr(start, ShownEnd(pattern_, issue.at) - start)) +
                                 ": a ':' must follow an argument index, once",
                             issue.at);
        }
        // An index past 31 bits, which the engine would read as some other number.
        throw PatternError(DirectiveLabel(number, pattern_.substr(issue.offset, issue.length)) + " is invalid",
                           start + 1);
      case detail::IssueKind::WidthOutOfRange: RefuseWidth(pattern_, issue);
      case detail::IssueKind::ScanSetIsNotClosed:
        throw PatternError(DirectiveLabel(number, pattern_.substr(start)) + ": the scan set has no closing ']'",
                           letter);
      case detail::IssueKind::NeedsMoreArguments:
        throw PatternError(DirectiveLabel(number, pattern_.substr(start, w.length)) + ": argument index " +
                               std::to_string(issue.argument) + " is out of range (0 to " +
                               std::to_string(MaxArguments - 1) + ")",
                           start + 1);
      default:
        throw PatternError(DirectiveLabel(number, pattern_.substr(issue.offset, issue.length)) + " is invalid",
                           start);
    }

    const ConversionCode code = w.code;
    const ConversionCode kind = KindOf(code);
    bool setHoldsZero = false;
    if (kind == KindScanSet) {
      // The walk has read the set already; what it holds decides the store.
      ScanSet set;
      const char* members = pattern_.c_str() + letter + 1;
      detail::ParseScanSet(members, pattern_.c_str() + start + w.length, set);
      setHoldsZero = set.Contains(0);
    }

    // The argument the directive stores into.
    const auto element = static_cast<std::size_t>(w.argument);
    Directive d;
    d.Start = start;
    d.End = start + w.length;
    if (element >= taken.size()) taken.resize(element + 1);
    if (taken[element]) {
      throw PatternError(DirectiveLabel(number, pattern_.substr(d.Start, d.End - d.Start)) + " takes argument " +
                             std::to_string(element) +
                             ", which an earlier directive takes already; each directive stores into its own",
                         start + 1);
    }
    taken[element] = true;

    d.Code = code;
    d.Width = w.width;
    d.Slot = static_cast<int>(element);
    d.Column = 0;
    d.Rule = DoneRule::Counted;
    d.SkipsSpace = kind != KindChar && kind != KindScanSet;
    const char modifier = ModifierOf(code);
    std::string engineText = pattern_.substr(d.Start, d.End - d.Start);
    switch (kind) {
      case KindInteger: d.Form = IntegerForm(modifier); break;
      case KindCount:  // n reads a real with thousands
      case KindReal: d.Form = RealForm(modifier); break;
      case KindCurrency: d.Form = StoreForm::Currency; break;
      case KindChar: d.Form = StoreForm::Chars; break;
      default:
        d.Form = TextForm(modifier);
        // A set that takes the zero byte stores into an AnsiString, which
        // keeps its length; a character array would end the text there.
        if (kind == KindScanSet && modifier == 0 && setHoldsZero) {
          d.Form = StoreForm::LongText;
          engineText = pattern_.substr(d.Start, letter - d.Start) + "l" + pattern_.substr(letter, d.End - letter);
        }
        break;
    }
    slotCount_ = std::max(slotCount_, element + 1);
    AddDirective(std::move(d), kind == KindInteger && ReadsSigned(code), engineText);
  }
}

std::int32_t PatternPlan::CountedThrough(std::size_t index) const noexcept {
  std::int32_t n = 0;
  for (std::size_t k = 0; k <= index && k < directives_.size(); ++k) n += directives_[k].Rule == DoneRule::Counted;
  return n;
}

std::size_t PatternPlan::UserOffsetOfLiteral(std::size_t p, std::size_t k) const noexcept {
  // Literal text is copied as it stands: an offset into the text before the
  // k-th directive keeps its distance from that text's start.
  const std::size_t engineFrom = k == 0 ? 0 : directives_[k - 1].EngineEnd;
  const std::size_t userFrom = k == 0 ? 0 : directives_[k - 1].End;
  return userFrom + (p - engineFrom);
}

StopPoint PatternPlan::LocateStop(std::size_t p, std::int32_t count, bool inputEnded) const noexcept {
  const auto onlySpaceBetween = [this](std::size_t from, std::size_t to) {
    for (std::size_t q = from; q < to; ++q) {
      if (!IsSpace(enginePattern_[q])) return false;
    }
    return true;
  };

  std::int32_t counted = 0;
  for (std::size_t k = 0; k < directives_.size(); ++k) {
    const Directive& d = directives_[k];
    if (p < d.EngineStart) {
      // In the text before the directive. White space alone there would
      // have matched: the run ended for want of input at the directive.
      if (onlySpaceBetween(p, d.EngineStart)) return StopPoint{false, k, false, d.Start};
      return StopPoint{false, k, true, UserOffsetOfLiteral(p, k)};
    }
    if (p < d.EngineEnd) return StopPoint{false, k, false, d.Start};
    bool done = p > d.EngineEnd;
    if (!done) {
      switch (d.Rule) {
        case DoneRule::Counted: done = count > counted; break;
        case DoneRule::InputLeft: done = !inputEnded; break;
      }
    }
    if (!done) return StopPoint{false, k, false, d.Start};
    if (d.Rule == DoneRule::Counted) ++counted;
  }
  if (onlySpaceBetween(p, enginePattern_.size())) return StopPoint{true, directives_.size(), false, pattern_.size()};
  return StopPoint{false, directives_.size(), true, UserOffsetOfLiteral(p, directives_.size())};
}

// Destinations.

Destinations::Destinations(const PatternPlan& plan) : plan_(plan), slots_(plan.SlotCount()) {
  for (const Directive& d : plan.Directives()) {
    if (d.Slot < 0) continue;
    Slot& slot = slots_[static_cast<std::size_t>(d.Slot)];
    slot.Form = d.Form;
    slot.Width = d.Form == StoreForm::Chars && d.Width == 0 ? 1 : d.Width;
    if (d.Form == StoreForm::ShortText) slot.Short = std::make_unique<ShortString>();
    if (d.Form == StoreForm::Chars) charSlots_.push_back(static_cast<std::size_t>(d.Slot));
  }
  for (const Column& c : plan.Columns()) {
    columns_.emplace_back(&slots_[static_cast<std::size_t>(plan.Directives()[c.Directive].Slot)], c.Signed);
  }
  pointers_.resize(slots_.size(), nullptr);
  elements_.resize(slots_.size(), TVarRec::FromPointer(nullptr));
  Grow(0);
}

void* Destinations::AddressOf(Slot& slot) noexcept {
  switch (slot.Form) {
    case StoreForm::Chars:
    case StoreForm::ZeroText: return slot.Text;
    case StoreForm::ShortText: return slot.Short.get();
    case StoreForm::LongText: return &slot.Long;
    default: return slot.Number;
  }
}

void Destinations::Grow(std::size_t lineLength) {
  // Room for the longest field a line this long can give each array: its
  // width, or the whole line, and the zero. Grown by halves at least, so a
  // file of slowly lengthening lines costs few reallocations.
  const std::size_t target = std::max({lineLength, preparedFor_ + preparedFor_ / 2, std::size_t{256}});
  std::size_t total = 0;
  for (Slot& slot : slots_) {
    if (slot.Form != StoreForm::Chars && slot.Form != StoreForm::ZeroText) continue;
    slot.Capacity = slot.Width > 0 ? std::min<std::size_t>(static_cast<std::size_t>(slot.Width), target) : target;
    total += slot.Capacity + 1;
  }
  arena_ = std::make_unique_for_overwrite<char[]>(total == 0 ? 1 : total);
  char* next = arena_.get();
  for (Slot& slot : slots_) {
    if (slot.Form != StoreForm::Chars && slot.Form != StoreForm::ZeroText) continue;
    slot.Text = next;
    next += slot.Capacity + 1;
  }
  for (std::size_t k = 0; k < slots_.size(); ++k) pointers_[k] = AddressOf(slots_[k]);
  for (const Directive& d : plan_.Directives()) {
    if (d.Slot >= 0) elements_[static_cast<std::size_t>(d.Slot)] = TVarRec::FromPointer(pointers_[static_cast<std::size_t>(d.Slot)]);
  }
  preparedFor_ = target;
}

void Destinations::ClearChars(std::size_t lineLength) noexcept {
  // A scanf %c array is read back up to its first zero (that engine's %c
  // never takes one), so it starts each line cleared.
  for (const std::size_t k : charSlots_) {
    Slot& slot = slots_[k];
    slot.Taken = -1;
    if (plan_.EngineKind() == Engine::Scanf) std::memset(slot.Text, 0, std::min(slot.Capacity, lineLength) + 1);
  }
}

std::size_t Destinations::CharsTaken(const Slot& slot) const noexcept {
  if (slot.Taken >= 0) return static_cast<std::size_t>(slot.Taken);
  return plan_.EngineKind() == Engine::Scanf ? strnlen(slot.Text, slot.Capacity) : slot.Capacity;
}

void Destinations::SetCharsTaken(std::size_t column, std::int64_t taken) noexcept {
  const Directive& d = plan_.Directives()[plan_.Columns()[column].Directive];
  slots_[static_cast<std::size_t>(d.Slot)].Taken = taken;
}

}  // namespace brindle::cli
