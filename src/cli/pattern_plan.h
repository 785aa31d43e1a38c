// brindle-scan - a pattern known only at run time: its directives, the typed column each stores, and where a scan stopped
#pragma once

// This is the one place where the tool reads a pattern. It walks the
// pattern with the typed front end's directive walk (the engines' own
// parsers), gives every storing directive a typed column, lays out the
// destinations the engine stores into, and maps the cursors and count an
// engine leaves back onto the pattern. The interface below is all the rest
// of the tool uses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <brindle/brindle.h>

#include <cstring>
#include <type_traits>

#include "cli/field_value.h"

namespace brindle::cli {

enum class Engine : std::uint8_t { Scanf, DeFormat };

// How a directive's destination holds what it stores.
enum class StoreForm : std::uint8_t {
  Int8,
  Int16,
  Int32,
  Int64,
  Single,
  Double,
  Extended,
  Real48,
  Currency,   // 64-bit count of ten-thousandths
  Chars,      // %c: exactly the characters taken, no terminator
  ZeroText,   // %s, %[: a character array, the characters and a zero
  ShortText,  // %hs, %h[: a ShortString
  LongText,   // %ls, %l[: an AnsiString variable
};

// How to tell from an engine's result whether a directive was carried out
// when the pattern cursor rests just after it.
enum class DoneRule : std::uint8_t {
  Counted,    // it stores and is counted: the count says
  InputLeft,  // %n: carried out exactly when the input had not ended at it
};

struct Directive {
  int Number = 0;                      // from 1, among all the pattern's directives
  std::string Text;                    // as written in the pattern
  std::size_t Start = 0, End = 0;      // in the pattern: the percent sign, one past the directive
  std::size_t EngineStart = 0, EngineEnd = 0;  // the same in EnginePattern()
  ConversionCode Code = 0;             // as the parser returned it
  std::int32_t Width = 0;              // 0 when none is given
  int Column = -1;                     // the column it fills, -1 for none
  int Slot = -1;                       // its place in the destination list, -1 for none
  StoreForm Form = StoreForm::Int32;   // valid where Slot >= 0
  DoneRule Rule = DoneRule::Counted;
  bool SkipsSpace = false;             // the engine skips white space before its field
};

struct Column {
  std::size_t Directive = 0;  // index into Directives()
  StoreForm Form = StoreForm::Int32;
  bool Signed = false;        // integers: read back as signed
  std::string Name;           // "3:%d": directive number and text
};

// Where a scan ended, in terms of the pattern.
struct StopPoint {
  bool Matched = false;        // the pattern was carried out to its end
  std::size_t Directive = 0;   // index of the directive not carried out, or the one the stopping text precedes;
                               // Directives().size() for text after the last directive
  bool InLiteral = false;      // it stopped in pattern text, before Directive
  std::size_t PatternOffset = 0;  // where, in the pattern as written
};

// A pattern that no line could match to its end; Offset is where in the
// pattern the fault lies.
class PatternError : public std::runtime_error {
 public:
  PatternError(const std::string& message, std::size_t offset) : std::runtime_error(message), offset_(offset) {}
  std::size_t Offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

class PatternPlan {
 public:
  // Reads pattern as engine reads it. Throws PatternError for a pattern that
  // can never be matched to its end: an invalid directive (unknown type
  // letter, a modifier its letter refuses, a width of 0, a percent sign at
  // the end), an unclosed scan set, %m/%M for the scanf engine (which
  // converts no currency), and, for DeFormat, a '*' number (the command line
  // has no argument list to take it from), a misplaced colon, an argument
  // index out of range, and two directives taking the same argument.
  PatternPlan(std::string_view pattern, Engine engine);

  Engine EngineKind() const noexcept { return engine_; }
  const std::string& Pattern() const noexcept { return pattern_; }
  // The pattern the engine runs: the one given, except that a suppressed
  // scanf directive (but %n) stores into a hidden destination and so is
  // counted, and a DeFormat scan set that may take a zero byte stores into
  // an AnsiString. Zero-terminated.
  const std::string& EnginePattern() const noexcept { return enginePattern_; }
  const std::vector<Directive>& Directives() const noexcept { return directives_; }
  const std::vector<Column>& Columns() const noexcept { return columns_; }
  std::size_t SlotCount() const noexcept { return slotCount_; }
  // White space as the engine reads it: codes 1-32 for scanf, 0-32 for DeFormat.
  bool IsSpace(char c) const noexcept;

  // Where a run that ended with its pattern cursor at enginePatternOffset
  // and returned count stopped. inputEnded says whether its input cursor
  // rests at the end of the text (scanf: on a zero byte).
  StopPoint Locate(std::size_t enginePatternOffset, std::int32_t count, bool inputEnded) const noexcept {
    // The common case first: the cursor at the pattern's end with every
    // counted directive counted. Every directive before the last is then
    // behind the cursor, and the last one ends at the pattern's end only if
    // it is counted (the count says) or a %n (the input says).
    if (enginePatternOffset == enginePattern_.size() && count == countedTotal_ && (!endsWithCount_ || !inputEnded)) {
      return StopPoint{true, directives_.size(), false, pattern_.size()};
    }
    return LocateStop(enginePatternOffset, count, inputEnded);
  }

  // The number of counted directives up to and including the index-th.
  std::int32_t CountedThrough(std::size_t index) const noexcept;

 private:
  StopPoint LocateStop(std::size_t enginePatternOffset, std::int32_t count, bool inputEnded) const noexcept;
  void PlanScanf();
  void PlanDeFormat();
  void AddDirective(Directive d, bool isSigned, const std::string& engineText);
  std::size_t UserOffsetOfLiteral(std::size_t enginePatternOffset, std::size_t directiveIndex) const noexcept;

  Engine engine_;
  std::string pattern_;
  std::string enginePattern_;
  std::vector<Directive> directives_;
  std::vector<Column> columns_;
  std::size_t slotCount_ = 0;
  std::size_t copied_ = 0;  // how much of pattern_ the engine pattern holds so far
  std::int32_t countedTotal_ = 0;
  bool endsWithCount_ = false;  // the last directive is a %n that ends the pattern
};

// The destinations one thread's engine stores into, laid out for a plan and
// reused line after line. Not shared between threads.
class Destinations {
 public:
  explicit Destinations(const PatternPlan& plan);
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  // Makes every text destination large enough for a field of a line of
  // lineLength characters and clears the %c arrays. Call before each scan.
  void Prepare(std::size_t lineLength) {
    if (lineLength > preparedFor_) Grow(lineLength);
    if (!charSlots_.empty()) ClearChars(lineLength);
  }
  // The destination list for sscanfCore, and for DeFormatCore.
  std::span<void* const> Pointers() const noexcept { return pointers_; }
  std::span<const TVarRec> Elements() const noexcept { return elements_; }
  // What the column's directive stored. Valid only once it was carried out.
  FieldValue Value(std::size_t column) const noexcept {
    FieldValue value;
    Read(column, value);
    return value;
  }
  // The same into value, writing only the members its kind uses: a record's
  // values are read this way line after line, and copying whole FieldValues
  // out of a return slot stalls on the partly written union.
  void Read(std::size_t column, FieldValue& value) const noexcept;
  // Says how many characters a %c column took, where the engine's result
  // alone does not show it; -1 goes back to reading it from the array.
  void SetCharsTaken(std::size_t column, std::int64_t taken) noexcept;

 private:
  struct Slot {
    StoreForm Form = StoreForm::Int32;
    std::int32_t Width = 0;  // Chars and ZeroText: the directive's width, 0 for none
    alignas(16) unsigned char Number[16] = {};
    char* Text = nullptr;     // Chars and ZeroText: in the arena
    std::size_t Capacity = 0;  // characters that fit at Text, the zero excluded
    std::int64_t Taken = -1;
    std::unique_ptr<ShortString> Short;
    AnsiString Long;
  };
  void* AddressOf(Slot& slot) noexcept;
  std::size_t CharsTaken(const Slot& slot) const noexcept;
  void Grow(std::size_t lineLength);
  void ClearChars(std::size_t lineLength) noexcept;

  const PatternPlan& plan_;
  std::vector<Slot> slots_;
  std::vector<void*> pointers_;
  std::vector<TVarRec> elements_;
  std::vector<std::size_t> charSlots_;  // the %c slots, cleared before each line
  std::vector<std::pair<const Slot*, bool>> columns_;  // each column's slot and whether it reads signed
  std::unique_ptr<char[]> arena_;
  std::size_t preparedFor_ = 0;
};

// Inline: it runs for every column of every matched line.
inline void Destinations::Read(std::size_t column, FieldValue& value) const noexcept {
  const Slot& slot = *columns_[column].first;
  const bool isSigned = columns_[column].second;
  const auto load = [&slot](auto v) {
    std::memcpy(&v, slot.Number, sizeof v);
    return v;
  };
  const auto integer = [isSigned, &value](auto narrow) {
    using S = std::make_signed_t<decltype(narrow)>;
    if (isSigned) {
      value.Kind = ValueKind::Signed;
      // NOLINTNEXTLINE(bugprone-signed-char-misuse): a signed byte, sign-extended on purpose
      value.Signed = static_cast<S>(narrow);
    } else {
      value.Kind = ValueKind::Unsigned;
      value.Unsigned = narrow;
    }
  };
  const auto text = [&value](std::string_view v) {
    value.Kind = ValueKind::Text;
    value.Text = v;
  };
  switch (slot.Form) {
    case StoreForm::Int8: return integer(load(std::uint8_t{}));
    case StoreForm::Int16: return integer(load(std::uint16_t{}));
    case StoreForm::Int32: return integer(load(std::uint32_t{}));
    case StoreForm::Int64: return integer(load(std::uint64_t{}));
    case StoreForm::Single:
      value.Kind = ValueKind::Single;
      value.Single = load(float{});
      return;
    case StoreForm::Double:
      value.Kind = ValueKind::Double;
      value.Double = load(double{});
      return;
    case StoreForm::Extended:
      // Ten bytes stored; the padding of a long double is not.
      value.Kind = ValueKind::Extended;
      value.Extended = 0;
      std::memcpy(&value.Extended, slot.Number, 10);
      return;
    case StoreForm::Real48:
      // Every Real is exact in a Double (40-bit significand, exponent +-128).
      value.Kind = ValueKind::Real48;
      value.Double = static_cast<double>(LoadReal48(slot.Number));
      return;
    case StoreForm::Currency:
      value.Kind = ValueKind::Currency;
      value.Currency = load(std::int64_t{});
      return;
    case StoreForm::Chars: return text({slot.Text, CharsTaken(slot)});
    case StoreForm::ZeroText: return text(slot.Text);
    case StoreForm::ShortText: return text(slot.Short->view());
    case StoreForm::LongText: return text(slot.Long);
  }
}

}  // namespace brindle::cli
