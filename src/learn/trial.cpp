// Brindle - one workbench trial: run an engine into the result buffer, then report what it did
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "brindle/brindle.h"
#include "brindle/learn.h"

namespace brindle::learn {

namespace {

// What the directives that may store into the buffer (its one destination)
// store there. Only a long string is owned by the buffer and must be released.
struct BufferPlan {
  bool storesLongString = false;  // some storing directive assigns an AnsiString
  bool storesOtherValue = false;  // some storing directive writes anything else
};

bool IsLongStringStore(ConversionCode code) {
  const ConversionCode kind = KindOf(code);
  return (kind == KindString || kind == KindScanSet) && ModifierOf(code) == 'l';
}

void Note(BufferPlan& plan, ConversionCode code) {
  if (IsLongStringStore(code))
    plan.storesLongString = true;
  else
    plan.storesOtherValue = true;
}

// The sscanf engine hands its one destination to the first directive with a
// positive code; every later storing directive finds the list used up and
// ends the scan. So the pattern alone says what the buffer can receive: walk
// it as the engine does, without the input (a mismatch would only end the
// scan sooner).
BufferPlan PlanScanfBuffer(const char* pattern) {
  BufferPlan plan;
  const char* limit = pattern + std::strlen(pattern);
  const char* p = pattern;
  while (*p != '\0') {
    const auto c = static_cast<unsigned char>(*p);
    if (c != '%') {
      ++p;
      continue;
    }
    ++p;
    if (*p == '%') {
      ++p;
      continue;
    }
    std::int32_t width = 0;
    ConversionCode code = ParseScanfPrefix(p, width);
    if (code == InvalidCode) break;
    if (KindOf(code) == KindScanSet) {
      ScanSet set;
      if (!ParseScanSet(p, limit, set)) break;
    }
    if (code > 0) {
      Note(plan, code);
      break;
    }
  }
  return plan;
}

// The DeFormat engine takes its destination by argument index: a directive
// uses the element at the index and moves it on by one, so with a list of one
// element only an explicit index ("%0:...") brings a second store into the
// buffer. Walk the pattern as the engine reads prefixes and note every
// storing directive that can reach element 0. An asterisk always ends the run
// here, since the only element is a vtPointer, not a vtInteger, and so does
// an index outside the list (a wrapped decimal may be negative).
BufferPlan PlanDeFormatBuffer(const char* pattern, std::int32_t patternLength) {
  BufferPlan plan;
  const char* p = pattern;
  const char* end = pattern + patternLength;
  std::int32_t index = 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c != '%') {
      ++p;
      continue;
    }
    ++p;
    if (p < end && *p == '%') {
      ++p;
      continue;
    }
    // The prefix: [index ':'] ['-'] [width] ['.' precision].
    bool indexRead = false;
    bool prefixRefused = false;
    for (;;) {
      if (*p == '*') {
        prefixRefused = true;
        break;
      }
      if (*p == '-') ++p;
      bool numberRead = false;
      std::uint32_t number = 0;
      while (isDigit(*p)) {
        number = number * 10u + static_cast<std::uint32_t>(*p - '0');
        numberRead = true;
        ++p;
      }
      if (*p == '.') {
        ++p;
        if (*p == '*') {
          ++p;
          ++index;
        } else {
          while (isDigit(*p)) ++p;
        }
        break;
      }
      if (*p == ':') {
        if (!numberRead || indexRead) {
          prefixRefused = true;
          break;
        }
        index = static_cast<std::int32_t>(number);
        indexRead = true;
        ++p;
        continue;
      }
      break;
    }
    if (prefixRefused) break;
    ConversionCode code = ParseConversionType(p);
    if (code == InvalidCode) break;
    if (code > 0 && index != 0) break;  // no element there
    if (KindOf(code) == KindScanSet) {
      ScanSet set;
      if (!ParseScanSet(p, end, set)) break;
    }
    if (code > 0) Note(plan, code);
    ++index;
  }
  return plan;
}

// The result buffer: zeroed, aligned for every value a store writes, and
// large enough that no store the input can produce passes its end.
class ResultBuffer {
 public:
  explicit ResultBuffer(std::size_t size)
      : size_(size), words_(new std::max_align_t[WordsFor(size)]) {
    std::memset(words_.get(), 0, WordsFor(size) * sizeof(std::max_align_t));
  }
  ResultBuffer(const ResultBuffer&) = delete;
  ResultBuffer& operator=(const ResultBuffer&) = delete;

  char* data() noexcept { return reinterpret_cast<char*>(words_.get()); }
  std::size_t size() const noexcept { return size_; }

  template <typename T>
  T Read() const noexcept {
    T value;
    std::memcpy(&value, words_.get(), sizeof value);
    return value;
  }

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
  char* Handle() const noexcept { return owned_ ? buffer_.Read<char*>() : nullptr; }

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

TVarRec FromHandle(char* handle) {
  TVarRec r = TVarRec::FromPointer(nullptr);
  r.VType = vtAnsiString;
  r.VAnsiString = handle;
  return r;
}

}  // namespace

std::size_t ResultBufferSize(std::size_t inputLength) noexcept {
  const std::size_t needed = std::max<std::size_t>(256, inputLength + 16);
  return (needed + 15) & ~std::size_t{15};
}

void RunTrial(std::int32_t trialNumber, Engine engine, const AnsiString& input, const AnsiString& pattern,
              int typeIndex, const LineSink& appendLine) {
  // The texts the cursors point into, and the buffer, for this trial only.
  const AnsiString inputText = input;
  const AnsiString patternText = pattern;
  const char* inputCursor = inputText.c_str();
  const char* patternCursor = patternText.c_str();
  ResultBuffer buffer(ResultBufferSize(inputText.size()));

  const BufferPlan plan = engine == Engine::Scanf
                              ? PlanScanfBuffer(patternText.c_str())
                              : PlanDeFormatBuffer(patternText.c_str(), static_cast<std::int32_t>(patternText.size()));
  StoredLongString storedString(buffer, plan.storesLongString);

  // Run the engine.
  const AnsiString routineName = engine == Engine::Scanf ? "sscanf  " : "DeFormat";
  std::int32_t result = 0;
  // A long string and another value in the one buffer would leave the
  // DeFormat engine assigning to a word that holds no string, or overwriting
  // the string it assigned; the workbench does not run such a trial.
  const bool refused = engine == Engine::DeFormat && plan.storesLongString && plan.storesOtherValue;
  bool raised = false;
  AnsiString className;
  AnsiString message;
  try {
    if (engine == Engine::Scanf) {
      void* destinations[1] = {buffer.data()};
      result = sscanfCore(inputCursor, patternCursor, destinations);
    } else if (!refused) {
      const TVarRec destinations[1] = {TVarRec::FromPointer(buffer.data())};
      result = DeFormatCore(inputCursor, static_cast<std::int32_t>(inputText.size()), patternCursor,
                            static_cast<std::int32_t>(patternText.size()), destinations,
                            FormatSettings.DecimalSeparator, FormatSettings.ThousandSeparator);
    }
  } catch (const Exception& e) {
    raised = true;
    className = e.ClassName();
    message = e.Message();
  }

  // The display pattern and arguments of the chosen type, read from the
  // buffer's first bytes.
  AnsiString displayPattern = "%d ($%x)";
  std::int32_t integer = 0;
  Extended real = 0;
  std::vector<TVarRec> displayArgs;
  auto showReal = [&](Extended value) {
    real = value;
    displayPattern = "%f";
    displayArgs = {TVarRec::FromExtended(&real)};
  };
  const int type = std::clamp(typeIndex, 0, 17);
  switch (type) {
    case 0: integer = buffer.Read<std::int8_t>(); break;
    case 1: integer = buffer.Read<std::uint8_t>(); break;
    case 2: integer = buffer.Read<std::int16_t>(); break;
    case 3: integer = buffer.Read<std::uint16_t>(); break;
    case 4:
    case 5: integer = buffer.Read<std::int32_t>(); break;
    case 6: {
      const auto value = buffer.Read<std::int64_t>();
      displayPattern = AnsiString(std::string_view(Int64ToDecText(value))) + " (";
      displayPattern += std::string_view(Int64ToHexText(value));
      displayPattern += ")";
      displayArgs = {TVarRec::FromPointer(nullptr)};
      break;
    }
    case 7: showReal(buffer.Read<float>()); break;
    case 8: showReal(buffer.Read<double>()); break;
    case 9: showReal(LoadReal48(buffer.data())); break;
    case 10:
      displayPattern = "%f";
      displayArgs = {TVarRec::FromExtended(reinterpret_cast<Extended*>(buffer.data()))};
      break;
    case 11:
      displayPattern = "%m";
      displayArgs = {TVarRec::FromCurrency(reinterpret_cast<Currency*>(buffer.data()))};
      break;
    case 12: {
      const auto address = buffer.Read<std::uint32_t>();
      displayPattern = "%p";
      displayArgs = {TVarRec::FromPointer(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)))};
      break;
    }
    case 15:
      // Only a string the engine assigned is read as one; any other bytes show
      // as the empty string rather than being followed as an address.
      displayPattern = "\"%s\"";
      displayArgs = {FromHandle(storedString.Handle())};
      break;
    case 16:
      displayPattern = "\"%s\"";
      displayArgs = {TVarRec::FromShortString(reinterpret_cast<ShortString*>(buffer.data()))};
      break;
    default:  // 13, 14, 17: the buffer as a zero-terminated text; it always ends in zeros
      displayPattern = "\"%s\"";
      displayArgs = {TVarRec::FromPChar(buffer.data())};
      break;
  }
  if (type <= 5) displayArgs = {TVarRec::FromInteger(integer), TVarRec::FromInteger(integer)};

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
        Format("%s value stored is %s", {FromConstText(TypeNames[static_cast<std::size_t>(type)]),
                                         TVarRec::FromAnsiString(displayPattern)});
    appendLine(Format(valueLine, displayArgs));
  }
}

std::vector<AnsiString> RunTrial(std::int32_t trialNumber, Engine engine, const AnsiString& input,
                                 const AnsiString& pattern, int typeIndex) {
  std::vector<AnsiString> lines;
  RunTrial(trialNumber, engine, input, pattern, typeIndex, [&lines](const AnsiString& line) { lines.push_back(line); });
  return lines;
}

}  // namespace brindle::learn
