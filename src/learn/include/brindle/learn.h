// Brindle - the workbench's logic without a window: type tables, trials and reports, start-up exercise
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "brindle/explain.h"
#include "brindle/pattern.h"
#include "brindle/strings.h"

namespace brindle::learn {

enum class Engine { DeFormat, Scanf };

// The 18 destination types, by type number 0-17, and a pattern for each.
extern const std::array<const char*, 18> TypeNames;
extern const std::array<const char*, 18> TypeSuggestions;

// Receives report lines one at a time, in the order the report pane shows them.
using LineSink = std::function<void(const AnsiString&)>;

// One trial as a button press runs it: runs engine over input under pattern
// into a fresh result buffer and hands each report line to appendLine as soon
// as it is made (five lines, then an exception line, or a result line and the
// value line read back as type typeIndex, 0-17). An Exception raised by the
// engine is reported, not thrown. An Exception raised while a line is made
// (Format's 4096-character limit on a very long input) leaves RunTrial; the
// lines handed on before it stay handed on. A long string that the engine
// stored in the buffer is released before RunTrial returns or leaves.
void RunTrial(std::int32_t trialNumber, Engine engine, const AnsiString& input, const AnsiString& pattern,
              int typeIndex, const LineSink& appendLine);

// One trial as a button press runs it: returns the report lines it appends.
std::vector<AnsiString> RunTrial(std::int32_t trialNumber, Engine engine, const AnsiString& input,
                                 const AnsiString& pattern, int typeIndex);

// "Suggest from input": a pattern for engine with a directive for every field
// of input (each number, date word, word and quoted text; punctuation stays
// literal), proven to read the input to its end, and the report lines that
// say what each directive reads. Without a pattern (an empty input, or one
// no pattern reads) Pattern is empty and the one line says so.
struct InputSuggestion {
  AnsiString Pattern;
  std::vector<AnsiString> Lines;
};
InputSuggestion SuggestFromInput(const AnsiString& input, Engine engine);

// What a button press would do with these texts, step by step, for the
// live view: the same engine over the same texts into the same one result
// buffer as RunTrial, so the view shows exactly the run the report will
// show; the report gets nothing. The stored values are copied out before the
// buffer goes. A trial the workbench refuses is not run (refused, with no
// step reached).
struct TrialExplanation {
  CompiledPattern Pattern;
  Explanation Steps;
  bool Refused = false;
  // The type the first directive that stores into the buffer stores, which
  // is what the report reads back; StoredType::None when none does.
  StoredType FirstStored = StoredType::None;
  std::int32_t FirstStoring = -1;  // that directive's index in Pattern.directives()
};
TrialExplanation ExplainTrial(Engine engine, const AnsiString& input, const AnsiString& pattern);

// What a directive stores for the report's read-back as type typeIndex
// (0-17) to show it as it was stored.
StoredType StoredTypeOfChoice(int typeIndex) noexcept;

// The columns the UTF-8 text takes in a fixed-pitch pane, as a terminal
// counts them: two for a wide East Asian character, none for a combining mark
// or other zero-width character, one for any other character, a control
// character or a byte that is not part of a well-formed sequence. The
// report's caret lines place their carets by it. Never throws.
std::int32_t DisplayColumns(std::string_view text) noexcept;

// The size in bytes of a trial's result buffer for an input of inputLength
// characters: room for the largest store the input can produce (a field of all
// its characters and a terminating zero, a 256-byte ShortString, a 10-byte
// Extended) and at least one zero byte after it.
std::size_t ResultBufferSize(std::size_t inputLength) noexcept;

// The fixed sequence of sample calls run at start. Leaves CurrencyFormat 3
// and NegCurrFormat at the last negative layout it tried for it (15 when
// every layout reads back). Sounds the beep when its guarded currency read
// overflows; lets every other exception through.
void RunStartupExercise();

// The standard beep. Until a handler is set it rings the terminal's bell, so
// it works before any window system is up; the workbench sets its own.
using BeepHandler = void (*)();
// Installs handler (null: the terminal bell) and returns the one it replaces.
BeepHandler SetBeepHandler(BeepHandler handler) noexcept;
void Beep();

}  // namespace brindle::learn
