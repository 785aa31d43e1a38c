// Brindle - one workbench trial: run an engine into the result buffer, then report what it did
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "brindle/brindle.h"
#include "brindle/learn.h"
#include "type_tables.h"

namespace brindle::learn {

namespace {

// What the directives that may store into the buffer (its one destination)
// store there. Only a long string is owned by the buffer and must be released.
struct BufferPlan {
  bool storesLongString = false;  // some storing directive assigns an AnsiString
  bool storesOtherValue = false;  // some storing directive writes anything else
};

// The pattern alone says what the buffer can receive, as the run takes the
// directives in order without the input (a mismatch would only end it
// sooner): each directive that stores into argument 0, until the first one
// the run cannot get past whatever the input. That is the one the pattern's
// issue names, a DeFormat directive that takes its width or index from the
// list (whose one element, the buffer's pointer, is no integer), and a
// storing directive whose argument is not the buffer: a C-style scan ends
// there with its list used up, a DeFormat run finds no element there.
BufferPlan PlanBuffer(const CompiledPattern& pattern) {
  BufferPlan plan;
  const PatternIssue& issue = pattern.issue();
  for (const PatternDirective& d : pattern.directives()) {
    if (issue.what != PatternIssueKind::None && d.number == issue.directive) break;
    if (d.width_from_argument || d.index_from_argument) break;
    if (d.stores == StoredType::None) continue;
    if (d.argument != 0) break;
    if (d.stores == StoredType::AnsiString) plan.storesLongString = true;
    else plan.storesOtherValue = true;
  }
  return plan;
}

PatternSyntax SyntaxOf(Engine engine) noexcept {
  return engine == Engine::Scanf ? PatternSyntax::Scanf : PatternSyntax::DeFormat;
}

// The result buffer: zeroed, aligned for every value a store writes, and
// large enough that no store the input can produce passes its end.
class ResultBuffer {
 public:
  explicit ResultBuffer(std::size_t size) : size_(size), words_(new std::max_align_t[WordsFor(size)]) {
    std::memset(words_.get(), 0, WordsFor(size) * sizeof(std::max_align_t));
  }
  ResultBuffer(const ResultBuffer&) = delete;
  ResultBuffer& operator=(const ResultBuffer&) = delete;

  char* data() noexcept { return reinterpret_cast<char*>(words_.get()); }
  std::size_t size() const noexcept { return size_; }

 private:
  static std::size_t WordsFor(std::size_t size) noexcept {
    return (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  }

  std::size_t size_;
  std::unique_ptr<std::max_align_t[]> words_;
};

// Releases the long string that an `l` text directive assigned to the
// buffer's first word, however the trial ends. The buffer starts all zero,
// which is the empty string, so an unreached directive leaves nothing to free.
class StoredLongString {
 public:
  StoredLongString(ResultBuffer& buffer, bool owned) : buffer_(buffer), owned_(owned) {}
  StoredLongString(const StoredLongString&) = delete;
  StoredLongString& operator=(const StoredLongString&) = delete;
  ~StoredLongString() {
    if (owned_) std::launder(reinterpret_cast<AnsiString*>(buffer_.data()))->~AnsiString();
  }
  // The handle stored, or null when the engine stored no long string.
  char* Handle() const noexcept {
    char* handle = nullptr;
    if (owned_) std::memcpy(&handle, buffer_.data(), sizeof handle);
    return handle;
  }

 private:
  ResultBuffer& buffer_;
  bool owned_;
};

AnsiString Blanks(std::int64_t count) {
  AnsiString text;
  if (count > 0) text = AnsiString(std::string(static_cast<std::size_t>(count), ' '));
  return text;
}

// "<routine> stopped at" with the caret under the first character not
// consumed: the prefixes put it in column 22 + c for the input and 23 + c for
// the pattern, matching the echo lines above them, where c is the columns the
// n consumed characters take (n itself unless some are wide or combining).
AnsiString CaretLine(const char* start, const AnsiString& routineName, std::int32_t consumed, std::int32_t columns) {
  AnsiString pattern(start);
  if (consumed >= 0) pattern += std::string_view(Blanks(std::int64_t{columns} + 1));
  pattern += "^ (%d characters scanned)";
  return Format(pattern, {TVarRec::FromAnsiString(routineName), TVarRec::FromInteger(consumed)});
}

// The characters in [start, cursor) as the window shows them: the texts come
// from the window as UTF-8, so a byte that continues a sequence adds no column.
std::int32_t CharactersBefore(const char* start, const char* cursor) {
  std::int32_t count = 0;
  for (const char* p = start; p < cursor; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++count;
  return count;
}

// The columns of the characters in [start, cursor); a character the engine
// read only in part counts whole, as CharactersBefore counts it.
std::int32_t ColumnsBefore(const char* start, const char* cursor) {
  while ((static_cast<unsigned char>(*cursor) & 0xC0) == 0x80) ++cursor;
  return DisplayColumns(std::string_view(start, static_cast<std::size_t>(cursor - start)));
}

TVarRec FromConstText(const char* text) { return TVarRec::FromPChar(const_cast<char*>(text)); }

}  // namespace

std::size_t ResultBufferSize(std::size_t inputLength) noexcept {
  const std::size_t needed = std::max<std::size_t>(256, inputLength + 16);
  return (needed + 15) & ~std::size_t{15};
}

namespace {

// What a trial sets up before its engine runs: the texts the cursors point
// into, the buffer and its one destination, and whether the workbench runs
// the trial at all. RunTrial and ExplainTrial share it, so the view runs
// what the button runs.
class TrialSetup {
 public:
  TrialSetup(Engine engine, const AnsiString& input, const AnsiString& pattern)
      : InputText(input),
        PatternText(pattern),
        Compiled(std::string_view(PatternText), SyntaxOf(engine)),
        Buffer(ResultBufferSize(InputText.size())),
        DeFormatDestinations{TVarRec::FromPointer(Buffer.data())},
        ScanfDestinations{Buffer.data()},
        Plan(PlanBuffer(Compiled)),
        StoredString(Buffer, Plan.storesLongString),
        // A long string and another value in the one buffer would leave the
        // DeFormat engine assigning to a word that holds no string, or
        // overwriting the string it assigned; the workbench does not run such a trial.
        Refused(engine == Engine::DeFormat && Plan.storesLongString && Plan.storesOtherValue) {}

  const AnsiString InputText;
  const AnsiString PatternText;
  const CompiledPattern Compiled;
  ResultBuffer Buffer;
  const TVarRec DeFormatDestinations[1];
  void* const ScanfDestinations[1];
  const BufferPlan Plan;
  StoredLongString StoredString;
  const bool Refused;
};

}  // namespace

void RunTrial(std::int32_t trialNumber, Engine engine, const AnsiString& input, const AnsiString& pattern,
              int typeIndex, const LineSink& appendLine) {
  TrialSetup trial(engine, input, pattern);
  const AnsiString& inputText = trial.InputText;
  const AnsiString& patternText = trial.PatternText;
  const char* inputCursor = inputText.c_str();
  const char* patternCursor = patternText.c_str();
  ResultBuffer& buffer = trial.Buffer;
  StoredLongString& storedString = trial.StoredString;
  const bool refused = trial.Refused;

  // Run the engine.
  const AnsiString routineName = engine == Engine::Scanf ? "sscanf  " : "DeFormat";
  std::int32_t result = 0;
  bool raised = false;
  AnsiString className;
  AnsiString message;
  try {
    if (engine == Engine::Scanf) {
      void* destinations[1] = {buffer.data()};
      result = sscanfCore(inputCursor, patternCursor, destinations);
    } else if (!refused) {
      result = DeFormatCore(inputCursor, static_cast<std::int32_t>(inputText.size()), patternCursor,
                            static_cast<std::int32_t>(patternText.size()), trial.DeFormatDestinations,
                            FormatSettings.DecimalSeparator, FormatSettings.ThousandSeparator);
    }
  } catch (const Exception& e) {
    raised = true;
    className = e.ClassName();
    message = e.Message();
  }

  // The value as the chosen type shows it, read from the buffer's first bytes.
  const DestinationType& chosen = DestinationTypes[static_cast<std::size_t>(std::clamp(typeIndex, 0, 17))];
  ValueDisplay display;
  chosen.Show(StoredBytes{buffer.data(), storedString.Handle()}, display);

  // The report.
  const std::int32_t inputConsumed = CharactersBefore(inputText.c_str(), inputCursor);
  const std::int32_t patternConsumed = CharactersBefore(patternText.c_str(), patternCursor);
  appendLine(Format("----- Trial #%d ------", {TVarRec::FromInteger(trialNumber)}));
  appendLine(Format("The input string was \"%s\"", {TVarRec::FromAnsiString(inputText)}));
  appendLine(CaretLine("%s stopped at  ", routineName, inputConsumed, ColumnsBefore(inputText.c_str(), inputCursor)));
  appendLine(Format("The format string was \"%s\"", {TVarRec::FromAnsiString(patternText)}));
  appendLine(
      CaretLine("%s stopped at   ", routineName, patternConsumed, ColumnsBefore(patternText.c_str(), patternCursor)));
  if (refused) {
    appendLine("** The workbench does not run this pattern: it stores a long string and another value in the "
               "one result buffer **");
  } else if (raised) {
    // An exception with an empty message is still reported as one: the
    // result was never set, so there is no value to show.
    appendLine(Format("** An %s was raised with the message \"%s\" **",
                      {TVarRec::FromAnsiString(className), TVarRec::FromAnsiString(message)}));
  } else if (result > 0) {
    appendLine(Format("%s returned %d", {TVarRec::FromAnsiString(routineName), TVarRec::FromInteger(result)}));
    const AnsiString valueLine =
        Format("%s value stored is %s", {FromConstText(chosen.Name), TVarRec::FromAnsiString(display.Pattern)});
    appendLine(Format(valueLine, display.Args));
  }
}

TrialExplanation ExplainTrial(Engine engine, const AnsiString& input, const AnsiString& pattern) {
  TrialSetup trial(engine, input, pattern);
  TrialExplanation out{trial.Compiled, Explanation{}};
  out.Refused = trial.Refused;
  const std::string_view inputText(trial.InputText);
  if (engine == Engine::Scanf) out.Steps = Explain(out.Pattern, inputText, trial.ScanfDestinations);
  else if (!trial.Refused) out.Steps = Explain(out.Pattern, inputText, trial.DeFormatDestinations, FormatSettings);
  else out.Steps = Explain(out.Pattern, inputText, std::span<void* const>());  // steps only: nothing runs
  for (const PatternDirective& d : out.Pattern.directives()) {
    if (d.argument == 0 && d.stores != StoredType::None) {
      out.FirstStored = d.stores;
      out.FirstStoring = d.number - 1;
      break;
    }
  }
  return out;
}

StoredType StoredTypeOfChoice(int typeIndex) noexcept {
  return DestinationTypes[static_cast<std::size_t>(std::clamp(typeIndex, 0, 17))].Stores;
}

std::vector<AnsiString> RunTrial(std::int32_t trialNumber, Engine engine, const AnsiString& input,
                                 const AnsiString& pattern, int typeIndex) {
  std::vector<AnsiString> lines;
  RunTrial(trialNumber, engine, input, pattern, typeIndex, [&lines](const AnsiString& line) { lines.push_back(line); });
  return lines;
}

}  // namespace brindle::learn
