// Brindle - the stream scanf engine: C scanf directives over the bytes of a TStream, with a look-ahead
#include "brindle/fscanf.h"

#include <cstddef>
#include <cstring>
#include <typeinfo>

#include "brindle/conversion.h"
#include "brindle/detail/directive_rules.h"
#include "brindle/detail/pattern_walk.h"
#include "brindle/number_scan.h"
#include "brindle/sscanf.h"
#include "scan/field_sinks.h"
#include "scan/scanf_prepare.h"
#include "scan/scanf_text.h"
#include "scan/store_rules.h"
#include "scan/stream_readers.h"

namespace brindle {

namespace {

using detail::CharSink;
using detail::DiscardSink;
using detail::EndOfStream;
using detail::HandleReader;
using detail::MemoryReader;
using detail::NotRead;
using detail::RunSink;
using detail::ScratchBuffer;
using detail::StreamReader;

constexpr std::int32_t Unbounded = 2147483647;

// How many characters a number's field is first collected to. The table of
// number characters lets a field run on well past the number ScanNumber
// reads: "-1-2-3..." is one field of the whole run, of which ScanNumber takes
// "-1". So a field is collected to this bound first, and only when ScanNumber
// consumes all of it (the number may go on) again to twice the bound, and so
// on: a number costs at most about twice its length, and the look-ahead past
// it is bounded, whatever follows.
constexpr std::int32_t FirstNumberBound = 64;

constexpr bool IsPatternSpace(char c) noexcept {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// In the stream the zero byte is white space too: only the end of the
// stream ends the input.
constexpr bool IsStreamSpace(std::int32_t c) noexcept { return c >= 0 && c <= 32; }

// The characters a number's field is collected from, by character code, so
// that the collecting loop tests each with one lookup: 1 for an integer's
// (signs and digits), 2 for a real's (those and '.', 'E', 'e').
struct NumberCharTable {
  std::uint8_t classes[256];
};

constexpr NumberCharTable MakeNumberCharTable() {
  NumberCharTable table{};
  for (int c = 0; c < 256; ++c) {
    const bool integer = c == '+' || c == '-' || (c >= '0' && c <= '9');
    const bool real = integer || c == '.' || c == 'E' || c == 'e';
    table.classes[c] = static_cast<std::uint8_t>((integer ? 1 : 0) | (real ? 2 : 0));
  }
  return table;
}

constexpr NumberCharTable NumberChars = MakeNumberCharTable();

// c is a byte's code or EndOfStream, which neither takes.
constexpr bool IsIntegerChar(std::int32_t c) noexcept {
  return c >= 0 && c <= 255 && (NumberChars.classes[c] & 1) != 0;
}

constexpr bool IsRealChar(std::int32_t c) noexcept { return c >= 0 && c <= 255 && (NumberChars.classes[c] & 2) != 0; }

// The state of one fscanfCore call over one kind of reader.
template <class Reader>
class StreamScanner {
 public:
  StreamScanner(Reader& reader, const char* pattern, std::span<void* const> destinations)
      : reader_(reader), pattern_(pattern), destinations_(destinations), start_(reader.Position()) {}

  std::int32_t Run();
  const char* PatternPosition() const noexcept { return pattern_; }

 private:
  // Reads one byte into the look-ahead: its code, or EndOfStream.
  std::int32_t StreamNextChar() { return lookAhead_ = reader_.Next(); }
  // Returns the look-ahead character to the stream, to be read again.
  void StepBack() { reader_.Move(-1); }
  bool MatchStreamLiteral();
  template <class Accept, class Sink>
  std::int32_t CollectField(std::int32_t width, Accept accept, Sink& sink);
  template <class Accept>
  std::int32_t CollectIntoScratch(std::int32_t width, Accept accept);
  template <class Accept>
  void CollectText(std::int32_t width, ConversionCode code, void* destination, Accept accept);
  template <class Accept>
  std::int32_t CollectNumber(std::int32_t width, Accept accept, const char*& begin, std::int32_t& fieldWidth);
  template <class Accept>
  int ConvertNumber(std::int32_t width, ConversionCode code, void* destination, char decimalSeparator,
                    std::int32_t count, Accept accept);
  template <class Accept>
  int ConvertNumberPastTheBound(std::int32_t width, ConversionCode code, void* destination, char decimalSeparator,
                                Accept accept);

  Reader& reader_;
  const char* pattern_;
  const char* limit_ = nullptr;  // the pattern's terminating zero, found on the first scan set
  std::span<void* const> destinations_;
  std::int64_t start_;
  std::int32_t lookAhead_ = 0;
  ScratchBuffer scratch_;
};

// Matches the pattern text up to the next directive. Returns true with the
// pattern just after the directive's percent sign and the field's first
// character in the look-ahead; false at the end of the pattern, at a
// mismatch (the differing character stays consumed) or at the end of the
// stream.
template <class Reader>
bool StreamScanner<Reader>::MatchStreamLiteral() {
  for (;;) {
    const char p = *pattern_;
    if (p == '\0') return false;
    if (IsPatternSpace(p)) {
      // Any amount of white space, none included.
      while (IsPatternSpace(*pattern_)) ++pattern_;
      do StreamNextChar();
      while (IsStreamSpace(lookAhead_));
      if (lookAhead_ == EndOfStream) return false;
      StepBack();
      continue;
    }
    if (p == '%') {
      ++pattern_;
      if (*pattern_ != '%') return StreamNextChar() != EndOfStream;
      if (StreamNextChar() != '%') return false;
      ++pattern_;
      continue;
    }
    if (StreamNextChar() != static_cast<unsigned char>(p)) return false;
    ++pattern_;
  }
}

template <class Reader>
template <class Accept, class Sink>
std::int32_t StreamScanner<Reader>::CollectField(std::int32_t width, Accept accept, Sink& sink) {
  return reader_.Collect(lookAhead_, width, accept, sink);
}

template <class Reader>
template <class Accept>
std::int32_t StreamScanner<Reader>::CollectIntoScratch(std::int32_t width, Accept accept) {
  scratch_.Clear();
  return CollectField(width, accept, scratch_);
}

// Collects a string or scan-set field and stores it unless it is suppressed.
// A suppressed field is skipped without a copy; one to store is read in
// place where the reader can, and from the scratch buffer otherwise.
template <class Reader>
template <class Accept>
void StreamScanner<Reader>::CollectText(std::int32_t width, ConversionCode code, void* destination, Accept accept) {
  if (code < 0) {
    DiscardSink none;
    CollectField(width, accept, none);
  } else if constexpr (Reader::InPlace) {
    RunSink run;
    const std::int32_t n = CollectField(width, accept, run);
    StoreScannedText(ModifierOf(code), destination, run.Text(), n);
  } else {
    const std::int32_t n = CollectIntoScratch(width, accept);
    StoreScannedText(ModifierOf(code), destination, scratch_.Terminated(), n);
  }
}

// Collects up to width characters of a number's field for ScanNumber, which
// is handed begin and fieldWidth; returns how many were collected.
template <class Reader>
template <class Accept>
std::int32_t StreamScanner<Reader>::CollectNumber(std::int32_t width, Accept accept, const char*& begin,
                                                  std::int32_t& fieldWidth) {
  if constexpr (Reader::InPlace) {
    // Read in place, bounded by the run taken: ScanNumber reads nothing past
    // its width, and reads a text cut at the width as it reads the same text
    // ended by a zero there.
    RunSink run;
    const std::int32_t collected = CollectField(width, accept, run);
    begin = run.Text();
    fieldWidth = collected;
    return collected;
  } else {
    const std::int32_t collected = CollectIntoScratch(width, accept);
    begin = scratch_.Terminated();
    fieldWidth = width;
    return collected;
  }
}

// Collects a number's characters and converts them with ScanNumber, then
// moves the stream back over what ScanNumber left, whether or not it read
// a number. Returns ScanNumber's result.
//
// The field is collected to a bound (see FirstNumberBound), which leaves
// every result as collecting the whole field would: ScanNumber decides on
// each character as it meets it, so when it stops inside what was collected,
// what follows cannot change what it reads. A suppressed number while
// nothing is stored (count 0) is collected whole: whether its field runs
// into the end of the stream decides a result of -1.
template <class Reader>
template <class Accept>
int StreamScanner<Reader>::ConvertNumber(std::int32_t width, ConversionCode code, void* destination,
                                         char decimalSeparator, std::int32_t count, Accept accept) {
  // The look-ahead character, the field's first, stays within reach.
  reader_.KeepFrom(reader_.Position() - 1);
  struct KeptUntilDone {
    Reader& reader;
    ~KeptUntilDone() { reader.KeepNothing(); }
  } kept{reader_};

  const bool bounded = width > FirstNumberBound && !(code < 0 && count == 0);
  const char* begin;
  std::int32_t fieldWidth;
  const std::int32_t collected = CollectNumber(bounded ? FirstNumberBound : width, accept, begin, fieldWidth);
  if (bounded && collected == FirstNumberBound) [[unlikely]] {
    return ConvertNumberPastTheBound(width, code, destination, decimalSeparator, accept);
  }
  const char* cursor = begin;
  const int result = ScanNumber(cursor, fieldWidth, code, destination, decimalSeparator, '\0');
  const std::int64_t unread = static_cast<std::int64_t>(cursor - begin) - collected;
  if (unread != 0) reader_.Move(unread);
  return result;
}

// ConvertNumber for a field that filled its first bound, with the stream
// just after what was collected. The field is collected again from its first
// character, to a bound that doubles until ScanNumber stops inside what was
// collected or the field ends first. An exception from ScanNumber leaves the
// stream after the whole field, as collecting it whole would, so the rest of
// it is skipped first.
template <class Reader>
template <class Accept>
[[gnu::noinline]] int StreamScanner<Reader>::ConvertNumberPastTheBound(std::int32_t width, ConversionCode code,
                                                                       void* destination, char decimalSeparator,
                                                                       Accept accept) {
  reader_.Move(-FirstNumberBound);
  StreamNextChar();
  std::int32_t bound = FirstNumberBound;
  const char* begin;
  std::int32_t fieldWidth;
  std::int32_t collected = CollectNumber(bound, accept, begin, fieldWidth);
  while (collected == bound && bound < width) {
    // Does ScanNumber stop inside what was collected?
    const char* probe = begin;
    ScanNumber(probe, fieldWidth, code | Suppressed, nullptr, decimalSeparator, '\0');
    if (probe - begin < collected) break;
    // It may read on: collect the field again, to twice the bound.
    reader_.Move(-collected);
    StreamNextChar();
    bound = bound > width / 2 ? width : bound * 2;
    collected = CollectNumber(bound, accept, begin, fieldWidth);
  }
  const bool cut = collected == bound && bound < width;

  const char* cursor = begin;
  int result;
  try {
    result = ScanNumber(cursor, fieldWidth, code, destination, decimalSeparator, '\0');
  } catch (...) {
    if (cut && StreamNextChar() != EndOfStream) {
      DiscardSink none;
      CollectField(width - collected, accept, none);
    }
    throw;
  }
  const std::int64_t unread = static_cast<std::int64_t>(cursor - begin) - collected;
  if (unread != 0) reader_.Move(unread);
  // What follows a field cut at the bound is unread.
  if (cut) lookAhead_ = NotRead;
  return result;
}

template <class Reader>
std::int32_t StreamScanner<Reader>::Run() {
  std::int32_t count = 0;
  std::size_t index = 0;
  // A directive that leaves the end of the stream in the look-ahead while
  // nothing is stored makes the result -1. It is kept as a flag rather than
  // as the count itself, so that a value stored later (after a number gave
  // back characters from the end) is still counted from zero.
  bool endMetWithNothingStored = false;

  while (MatchStreamLiteral()) {
    // Parse the directive and take its destination: the common directives
    // are read inline, anything else goes to the parser.
    std::int32_t width = 0;
    ConversionCode code = detail::ParseCommonScanfDirective(pattern_);
    if (code == InvalidCode) code = ParseScanfPrefix(pattern_, width);
    void* destination = nullptr;
    if (code > 0) {
      if (index >= destinations_.size() || destinations_[index] == nullptr) break;
      destination = destinations_[index];
    }
    const ConversionCode kind = KindOf(code);

    // Prepare by kind; the white space before a field is skipped in the look-ahead.
    ScanSet set;
    detail::PrepareScanfField(code, width, pattern_, limit_, set, [this] {
      while (IsStreamSpace(lookAhead_)) StreamNextChar();
    });
    if (lookAhead_ == EndOfStream) break;
    if (width == 0) width = Unbounded;
    if (code == InvalidCode) break;

    // Convert by kind.
    bool stop = false;
    switch (kind) {
      case KindString: CollectText(width, code, destination, [](std::int32_t c) { return c > 32; }); break;
      case KindScanSet:
        CollectText(width, code, destination,
                    [&set](std::int32_t c) { return set.Contains(static_cast<unsigned char>(c)); });
        break;
      case KindChar: {
        CharSink sink(destination);
        CollectField(
            width, [](std::int32_t) { return true; }, sink);
        break;
      }
      case KindInteger:
        stop = ConvertNumber(width, code, destination, '\0', count, [](std::int32_t c) { return IsIntegerChar(c); }) <
               1;
        break;
      case KindReal:
        // A real without a modifier is stored as a Single.
        code = detail::SizedReal(detail::PatternSyntax::Scanf, code);
        stop = ConvertNumber(width, code, destination, '.', count, [](std::int32_t c) { return IsRealChar(c); }) < 1;
        break;
      case KindCount:
        StepBack();
        if (code > 0) StoreCount(ModifierOf(code), destination, static_cast<std::int32_t>(reader_.Position() - start_));
        break;
      default:
        // Currency has no conversion here; the scan ends with the field's
        // first character consumed.
        stop = true;
        break;
    }
    if (stop) break;

    if (code > 0) {
      if (kind != KindCount) ++count;
      ++index;
    }
    // A field that its width completed left the byte after it unread. It
    // decides the result only while nothing is stored; then it is read, and
    // given back. (Any directive or literal text after the field reads it
    // anyway, so this waits for no byte that the scan would not wait for.)
    if (lookAhead_ == NotRead && count == 0 && StreamNextChar() != EndOfStream) StepBack();
    if (lookAhead_ == EndOfStream && count == 0) endMetWithNothingStored = true;
  }
  return count == 0 && endMetWithNothingStored ? -1 : count;
}

template <class Reader>
std::int32_t Scan(Reader& reader, const char*& pattern, std::span<void* const> destinations) {
  StreamScanner<Reader> scanner(reader, pattern, destinations);
  std::int32_t result;
  try {
    result = scanner.Run();
  } catch (...) {
    // An exception leaves the caller's cursor on the pattern's terminating
    // zero, found only on this path.
    pattern = scanner.PatternPosition() + std::strlen(scanner.PatternPosition());
    throw;
  }
  pattern = scanner.PatternPosition();
  return result;
}

enum class ReaderKind { Memory, Handle, Virtual };

// The reader for a stream's exact class. The addresses of the classes'
// type_info objects settle it without comparing names (which a == of two
// different type_infos does); the names decide only for a class whose
// type_info came through another shared object.
ReaderKind ReaderFor(const TStream& stream) noexcept {
  const std::type_info& type = typeid(stream);
  if (&type == &typeid(TMemoryStream)) return ReaderKind::Memory;
  if (&type == &typeid(TFileStream) || &type == &typeid(THandleStream)) return ReaderKind::Handle;
  if (type == typeid(TMemoryStream)) return ReaderKind::Memory;
  if (type == typeid(TFileStream) || type == typeid(THandleStream)) return ReaderKind::Handle;
  return ReaderKind::Virtual;
}

}  // namespace

std::int32_t fscanfCore(TStream& stream, const char*& pattern, std::span<void* const> destinations) {
  if (pattern == nullptr) return 0;
  // Readers that give exactly what one Read per byte gives, faster: a plain
  // TMemoryStream is read in place, a plain THandleStream or TFileStream in
  // place in its read buffer. A derived class may change Read or Seek, so it
  // takes the general path, as does every other stream.
  switch (ReaderFor(stream)) {
    case ReaderKind::Memory: {
      MemoryReader reader(static_cast<TMemoryStream&>(stream));
      return Scan(reader, pattern, destinations);
    }
    case ReaderKind::Handle: {
      HandleReader reader(static_cast<THandleStream&>(stream));
      return Scan(reader, pattern, destinations);
    }
    case ReaderKind::Virtual: break;
  }
  StreamReader reader(stream);
  return Scan(reader, pattern, destinations);
}

std::int32_t fscanf(TStream& stream, const char* pattern, std::span<void* const> destinations) {
  return fscanfCore(stream, pattern, destinations);
}

std::int32_t fscanf(TStream& stream, const char* pattern, std::initializer_list<void*> destinations) {
  return fscanfCore(stream, pattern, std::span<void* const>(destinations.begin(), destinations.size()));
}

}  // namespace brindle
