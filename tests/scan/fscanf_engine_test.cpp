// Tests of the stream scanf engine over memory streams, streams read through their virtual interface, files and pipes
#include "brindle/fscanf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/exceptions.h"
#include "brindle/sscanf.h"
#include "brindle/streams.h"
#include "brindle/strings.h"
#include "faulty_descriptor.h"
#include "pipe_writer.h"

namespace brindle {
namespace {

// Heap blocks handed out by operator new (replaced below), so that a test
// can count what a call allocates.
std::atomic<std::uint64_t> heapBlocks{0};

template <class F>
std::uint64_t HeapBlocksDuring(F&& f) {
  const std::uint64_t before = heapBlocks.load();
  f();
  return heapBlocks.load() - before;
}

using namespace std::string_view_literals;
namespace fs = std::filesystem;

// Streams of derived classes, which the engine reads through the virtual
// Read and Seek of TStream, one byte per call.
class VirtualMemoryStream : public TMemoryStream {};
class VirtualFileStream : public TFileStream {
 public:
  using TFileStream::TFileStream;
};
class VirtualHandleStream : public THandleStream {
 public:
  using THandleStream::THandleStream;
};

// One destination of a case, by its letter: i int32, u uint32, h int16,
// H uint8, L int64, f float, d double, e long double, s char array (a
// zero-terminated text), c char array (raw characters), S ShortString,
// A AnsiString, n int32 for %n, 0 a null entry of the list. Every byte
// starts as Fill, so what was not stored shows.
constexpr unsigned char Fill = 0xA5;
constexpr const char* Untouched = "-";

struct Slot {
  explicit Slot(char kind) : kind(kind) { std::memset(raw, Fill, sizeof raw); }

  void* Address() {
    if (kind == '0') return nullptr;
    return kind == 'A' ? static_cast<void*>(&text) : static_cast<void*>(raw);
  }

  template <class T>
  bool Unwritten() const {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      if (raw[i] != Fill) return false;
    }
    return true;
  }
  template <class T>
  T As() const {
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }
  template <class T>
  std::string Number(const char* format) const {
    if (Unwritten<T>()) return Untouched;
    char out[64];
    std::snprintf(out, sizeof out, format, As<T>());
    return out;
  }

  std::string Render() const {
    switch (kind) {
      case 'i':
      case 'n': return Number<std::int32_t>("%d");
      case 'u': return Number<std::uint32_t>("%u");
      case 'h': return Unwritten<std::int16_t>() ? Untouched : std::to_string(As<std::int16_t>());
      case 'H': return Unwritten<std::uint8_t>() ? Untouched : std::to_string(As<std::uint8_t>());
      case 'L': return Number<long long>("%lld");
      case 'f': return Unwritten<float>() ? Untouched : Slot::Format(static_cast<double>(As<float>()), "%.7g");
      case 'd': return Number<double>("%.15g");
      case 'e': {
        if (Unwritten<char[10]>()) return Untouched;
        long double v = 0;
        std::memcpy(&v, raw, 10);
        char out[64];
        std::snprintf(out, sizeof out, "%.18Lg", v);
        return out;
      }
      case 's': {
        const void* end = std::memchr(raw, '\0', sizeof raw);
        return end ? std::string(reinterpret_cast<const char*>(raw)) : Untouched;
      }
      case 'c': {
        const void* end = std::memchr(raw, Fill, sizeof raw);
        const auto n = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - raw);
        return n ? std::string(reinterpret_cast<const char*>(raw), n) : Untouched;
      }
      case 'S':
        return raw[0] == Fill && raw[1] == Fill ? Untouched
                                                : std::string(reinterpret_cast<const char*>(raw) + 1, raw[0]);
      case 'A': return text == "?" ? Untouched : text.str();
      case '0': return Untouched;
      default: return "bad slot";
    }
  }
  static std::string Format(double v, const char* format) {
    char out[64];
    std::snprintf(out, sizeof out, format, v);
    return out;
  }

  char kind;
  alignas(16) unsigned char raw[320];
  AnsiString text{"?"};
};

struct ScanCase {
  std::string_view input;
  const char* pattern;
  const char* slots;
  std::int32_t result;
  std::int64_t position;  // of the stream after the scan, from where it began
  std::ptrdiff_t stop;    // where the pattern cursor stopped, from its start
  std::vector<std::string> values;
};

// Each case is scanned with the stream's position past a prefix, so every
// position (and %n) is measured from where the scan began.
constexpr std::string_view Prefix = "<>";

enum class Source { Memory, Virtual, File, VirtualFile, Pipe, VirtualPipe };
constexpr Source EverySource[] = {Source::Memory,      Source::Virtual, Source::File,
                                  Source::VirtualFile, Source::Pipe,    Source::VirtualPipe};

const char* NameOf(Source source) {
  switch (source) {
    case Source::Memory: return "TMemoryStream";
    case Source::Virtual: return "a stream read through TStream";
    case Source::File: return "TFileStream";
    case Source::VirtualFile: return "a file read through TStream";
    case Source::Pipe: return "a THandleStream over a pipe";
    case Source::VirtualPipe: return "a pipe read through TStream";
  }
  return "";
}

class FscanfEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    folder_ = fs::temp_directory_path() /
              ("brindle-fscanf-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A stream holding Prefix and input, positioned just after Prefix. A pipe
  // lives until the next call: its stream must be gone by then.
  std::unique_ptr<TStream> MakeStream(Source source, std::string_view input) {
    std::string bytes(Prefix);
    bytes += input;
    std::unique_ptr<TStream> stream;
    pipe_.reset();
    if (source == Source::Pipe || source == Source::VirtualPipe) {
      // Odd pieces, so that fields and the reads that deliver them cross
      // (larger ones for a long input, which would take long in pieces of 7).
      pipe_ = std::make_unique<PipeWriter>(bytes, bytes.size() < 20000 ? 7 : 1021);
      if (source == Source::Pipe) {
        stream = std::make_unique<THandleStream>(pipe_->ReadEnd());
      } else {
        stream = std::make_unique<VirtualHandleStream>(pipe_->ReadEnd());
      }
      char prefix[Prefix.size()];
      stream->ReadBuffer(prefix, static_cast<std::int32_t>(Prefix.size()));
      return stream;
    }
    if (source == Source::File || source == Source::VirtualFile) {
      const fs::path path = folder_ / ("input" + std::to_string(files_++));
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (source == Source::File) {
        stream = std::make_unique<TFileStream>(path.string(), fmOpenRead);
      } else {
        stream = std::make_unique<VirtualFileStream>(path.string(), fmOpenRead);
      }
    } else {
      if (source == Source::Memory) {
        stream = std::make_unique<TMemoryStream>();
      } else {
        stream = std::make_unique<VirtualMemoryStream>();
      }
      stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    stream->SetPosition(static_cast<std::int64_t>(Prefix.size()));
    return stream;
  }

  void RunCases(const std::vector<ScanCase>& cases) {
    for (const Source source : EverySource) {
      for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << NameOf(source) << ": pattern \"" << c.pattern << "\" on \"" << std::string(c.input) << "\"");
        std::vector<Slot> slots;
        for (const char* k = c.slots; *k; ++k) slots.emplace_back(*k);
        std::vector<void*> destinations;
        for (auto& slot : slots) destinations.push_back(slot.Address());

        auto stream = MakeStream(source, c.input);
        const char* pattern = c.pattern;
        const std::int32_t result = fscanfCore(*stream, pattern, destinations);

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stream->Position() - static_cast<std::int64_t>(Prefix.size()), c.position);
        EXPECT_EQ(pattern - c.pattern, c.stop);
        std::vector<std::string> values;
        for (const auto& slot : slots) values.push_back(slot.Render());
        EXPECT_EQ(values, c.values);
      }
    }
  }

  fs::path folder_;
  int files_ = 0;
  std::unique_ptr<PipeWriter> pipe_;
};

TEST_F(FscanfEngineTest, ConvertsEveryDirectiveKind) {
  RunCases({
      {"42", "%d", "i", 1, 2, 2, {"42"}},
      {"  -17 ", "%i", "i", 1, 5, 2, {"-17"}},
      {"017", "%i", "i", 1, 3, 2, {"15"}},
      {"777", "%o", "i", 1, 3, 2, {"511"}},
      {"-1", "%u", "u", 1, 2, 2, {"4294967295"}},
      {"19", "%x", "i", 1, 2, 2, {"25"}},
      {"70000", "%hd", "h", 1, 5, 3, {"4464"}},
      {"300", "%Hd", "H", 1, 3, 3, {"44"}},
      {"-9223372036854775808", "%Ld", "L", 1, 20, 3, {"-9223372036854775808"}},
      {"1.5", "%f", "f", 1, 3, 2, {"1.5"}},
      {"2.5e-3", "%lf", "d", 1, 6, 3, {"0.0025"}},
      {"-0.125", "%Lf", "e", 1, 6, 3, {"-0.125"}},
      {"2.5 -3E2", "%e %g", "ff", 2, 8, 5, {"2.5", "-300"}},
      {"1.5 2", "%*f %d", "i", 1, 5, 6, {"2"}},
      {"1e400 2", "%*lf%d", "i", 1, 7, 6, {"2"}},
      {"19 20", "%p %X", "ii", 2, 5, 5, {"25", "32"}},
      {"  word next", "%s", "s", 1, 6, 2, {"word"}},
      {"short", "%hs", "S", 1, 5, 3, {"short"}},
      {"long", "%ls", "A", 1, 4, 3, {"long"}},
      {" a", "%c", "c", 1, 1, 2, {" "}},
      {"abc", "%2c", "c", 1, 2, 3, {"ab"}},
      {"abc123", "%[a-z]%d", "si", 2, 6, 8, {"abc", "123"}},
      {"x y,z", "%[^,],%s", "ss", 2, 5, 8, {"x y", "z"}},
      {"cab", "%h[abc]", "S", 1, 3, 7, {"cab"}},
      {"cab!", "%l[abc]", "A", 1, 3, 7, {"cab"}},
      // An empty scan-set field stores empty text and is counted.
      {"123", "%[a-z]", "s", 1, 0, 6, {""}},
      {"123", "%l[a-z]%d", "Ai", 2, 3, 9, {"", "123"}},
      {"12 x", "%d%n", "in", 1, 2, 4, {"12", "2"}},
      {"7", "%Ln", "L", 0, 0, 3, {"0"}},
      {"7", "%hn%Hn%d", "hHi", 1, 1, 8, {"0", "0", "7"}},
      {"1 2", "%*d %d", "i", 1, 3, 6, {"2"}},
  });
}

TEST_F(FscanfEngineTest, ReadsTheExamplesOfTheEngineAsDescribed) {
  RunCases({
      // An empty stream ends the scan at the look-ahead read, before the directive.
      {"", "%d", "i", 0, 0, 1, {"-"}},
      {"5", "%*d", "", -1, 1, 3, {}},
      {"ab", "%c%c", "cc", 2, 2, 4, {"a", "b"}},
      {"12345", "%2d%d", "ii", 2, 5, 5, {"12", "345"}},
      {"42", "%n%d", "ni", 1, 2, 4, {"0", "42"}},
      {"5-", "%d%s", "is", 2, 2, 4, {"5", "-"}},
      {"1f", "%x", "i", 1, 1, 2, {"1"}},
      {"INF", "%f", "f", 0, 0, 2, {"-"}},
      {"ab\0cd"sv, "%s", "s", 1, 2, 2, {"ab"}},
      {"100%", "100%%", "", 0, 4, 5, {}},
      {"abx", "abc", "", 0, 3, 2, {}},
  });
}

TEST_F(FscanfEngineTest, ReturnsMinusOneOnlyWhenADirectiveMetTheEndWithNothingStored) {
  RunCases({
      {"5", "%*d", "", -1, 1, 3, {}},
      {"5 ", "%*d", "", 0, 1, 3, {}},
      {"abc", "%*s", "", -1, 3, 3, {}},
      {"a", "%*c", "", -1, 1, 3, {}},
      {"ab", "%*[a-z]", "", -1, 2, 7, {}},
      {"5", "%d", "i", 1, 1, 2, {"5"}},
      {"abc 5", "%*s %d", "i", 1, 5, 6, {"5"}},
      // Nothing was carried out when the stream ends in white space or literal text.
      {"   ", "%d", "i", 0, 3, 2, {"-"}},
      {"ab", "ab%d", "i", 0, 2, 3, {"-"}},
      {"ab", "ab %d", "i", 0, 2, 3, {"-"}},
      // The suppressed field leaves "-" to the next, which fails on it.
      {"5-", "%*d%d", "i", -1, 2, 5, {"-"}},
      {"5-", "%*d", "", -1, 1, 3, {}},
      // A %n after the end stores nothing and leaves the -1 as it is.
      {"5", "%*d%n", "n", -1, 1, 4, {"-"}},
      {"5", "%*d%*c", "", -1, 1, 4, {}},
  });
}

TEST_F(FscanfEngineTest, CountsAValueStoredAfterASuppressedFieldReachedTheEnd) {
  // The suppressed field collects "5-" up to the end of the stream and
  // returns "-" to it; %s then stores "-", and the result counts it.
  RunCases({
      {"5-", "%*d%s", "s", 1, 2, 5, {"-"}},
      {"5-", "%*d%c", "c", 1, 2, 5, {"-"}},
      {"7+", "%*i%[+]", "s", 1, 2, 7, {"+"}},
  });
}

TEST_F(FscanfEngineTest, ReturnsWhatScanNumberDidNotConsumeToTheStream) {
  RunCases({
      {"12-3", "%d%d", "ii", 2, 4, 4, {"12", "-3"}},
      {"1.2.3", "%lf%lf", "dd", 2, 5, 6, {"1.2", "0.3"}},
      {"12e5x", "%d%s", "is", 2, 5, 4, {"12", "e5x"}},
      {"--5", "%d", "i", 0, 1, 2, {"-"}},
      {"0x1f", "%i%s", "is", 2, 4, 4, {"0", "x1f"}},
      {"ff", "%x", "i", 0, 0, 2, {"-"}},
  });
}

TEST_F(FscanfEngineTest, EndsNumbersAtTheFirstLetter) {
  RunCases({
      {"12abc", "%d%s", "is", 2, 5, 4, {"12", "abc"}},
      {"12abc", "%d%d", "ii", 1, 2, 4, {"12", "-"}},
      {"3.5kg", "%f%s", "fs", 2, 5, 4, {"3.5", "kg"}},
      {"9z", "%i", "i", 1, 1, 2, {"9"}},
      {"1A ff", "%p %X", "ii", 1, 1, 5, {"1", "-"}},
  });
}

TEST_F(FscanfEngineTest, TakesZeroBytesAsWhiteSpace) {
  RunCases({
      {" \0\t 42"sv, "%d", "i", 1, 6, 2, {"42"}},
      {"ab\0cd"sv, "%s%s", "ss", 2, 5, 4, {"ab", "cd"}},
      {"ab\0cd"sv, "%s %s", "ss", 2, 5, 5, {"ab", "cd"}},
      {"a\0b"sv, "%c%c%c", "ccc", 3, 3, 6, {"a", std::string(1, '\0'), "b"}},
      {"ab\0c"sv, "%[^,]", "s", 1, 2, 5, {"ab"}},
      {"x\0\0"sv, "%*s ", "", 0, 3, 4, {}},
      {"a\0b"sv, "a b", "", 0, 3, 3, {}},
      {"a\0"sv, "ab", "", 0, 2, 1, {}},
      // A zero byte is never a member of a scan set, not even of a negated one.
      {"\0a"sv, "%[^,]", "s", 1, 0, 5, {""}},
  });
}

TEST_F(FscanfEngineTest, StoresPositionsForCountDirectives) {
  RunCases({
      {"ab  12", "ab%n %n%d%n", "nnin", 1, 6, 10, {"2", "4", "12", "-"}},
      {"xyz", "%n", "n", 0, 0, 2, {"0"}},
      {"xyz", "x%n", "n", 0, 1, 3, {"1"}},
      {"xyz", "%*n%c", "c", 1, 1, 5, {"x"}},
      {"abcdef", "%3c%n%s", "cns", 2, 6, 7, {"abc", "3", "def"}},
  });
}

TEST_F(FscanfEngineTest, LeavesTheStreamWhereEachWayOfEndingSays) {
  RunCases({
      // The pattern was used up; white space at its end takes the white space that follows.
      {"5   x", "%d ", "i", 1, 4, 3, {"5"}},
      {"5   x", "%d", "i", 1, 1, 2, {"5"}},
      // A literal character, or two percent signs, met another character, which stays consumed.
      {"a-b", "a+b", "", 0, 2, 1, {}},
      {"5#", "%d%%", "i", 1, 2, 3, {"5"}},
      // An invalid directive, or one without a destination: its first character stays consumed.
      {"abc", "%q", "", 0, 1, 0, {}},
      {"abc", "%5", "", 0, 1, 2, {}},
      {"abc", "%[abc", "s", 0, 1, 5, {"-"}},
      {"5 6", "%d%d", "i", 1, 2, 4, {"5"}},
      {"5 6", "%d %d", "i", 1, 3, 5, {"5"}},
      {"5 6 7", "%d %d %d", "i0i", 1, 3, 5, {"5", "-", "-"}},
      {"abc", "%[abc]", "", 0, 1, 2, {}},
      {"abc", "%", "", 0, 1, 1, {}},
      // Two percent signs after white space in the pattern, and straight after a field.
      {"5 %", "%d %%", "i", 1, 3, 5, {"5"}},
      {"5 %", "%d%%", "i", 1, 2, 3, {"5"}},
      // The stream ended.
      {"5  ", "%d %d", "ii", 1, 3, 3, {"5", "-"}},
      {"5  ", "%d%d", "ii", 1, 3, 4, {"5", "-"}},
      {"ab", "%5c%d", "ci", 1, 2, 4, {"ab", "-"}},
      // Ended in the look-ahead read after the percent sign, or in the pattern's
      // white space before it: the directive is not parsed, and the pattern
      // cursor stays after the percent sign, or on it.
      {"", "%[a]", "s", 0, 0, 1, {"-"}},
      {"x", "x%[a]", "s", 0, 1, 2, {"-"}},
      {"", "%d", "", 0, 0, 1, {}},
      {"x  ", "x %s", "s", 0, 3, 2, {"-"}},
      // Ended while skipping the field's white space: after the directive.
      {"x  ", "x%s", "s", 0, 3, 3, {"-"}},
      {"x  ", "x%*s", "", 0, 3, 4, {}},
      // A number failed to convert.
      {"+x", "%d", "i", 0, 1, 2, {"-"}},
      {"-.e", "%f", "f", 0, 2, 2, {"-"}},
  });
}

TEST_F(FscanfEngineTest, StopsAtCurrencyDirectivesWithoutConverting) {
  RunCases({
      {"  12.50", "%m", "L", 0, 3, 2, {"-"}},
      {"  $12.50", "%M", "L", 0, 3, 2, {"-"}},
      {"  ", "%m", "L", 0, 2, 2, {"-"}},
      {"7 3.5", "%d %*m", "i", 1, 3, 6, {"7"}},
  });
}

TEST_F(FscanfEngineTest, EndsAFieldAtItsWidthWithTheNextCharacterUnread) {
  RunCases({
      {"abcdef", "%3s", "s", 1, 3, 3, {"abc"}},
      {"abcdef", "%3s%s", "ss", 2, 6, 5, {"abc", "def"}},
      {"12345", "%3d", "i", 1, 3, 3, {"123"}},
      {"aab", "%2[a]%c", "sc", 2, 3, 7, {"aa", "b"}},
  });
}

// Exceptions and fields longer than the inline scratch space, on each source.
class FscanfEngineSourceTest : public FscanfEngineTest, public ::testing::WithParamInterface<Source> {};

TEST_P(FscanfEngineSourceTest, PassesAnOverflowThroughWithTheValuesBeforeItStored) {
  // The exception leaves at once: the stream stays where the failed field's
  // collection left it, before any move back over what ScanNumber did not take.
  struct OverflowCase {
    std::string input;
    std::int64_t position;
  };
  const OverflowCase cases[] = {
      {"7 1e39 8", 6},
      {"7 1e39", 6},
      {"7 1e39e-+ 8", 9},
      {"7 -1e39.5", 9},
      // A field longer than the scratch buffer's inline room.
      {"7 " + std::string(600, '0') + "1e39 8", 606},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    auto stream = MakeStream(GetParam(), c.input);
    std::int32_t first = 0;
    float second = 0;
    std::int32_t third = 0;
    const char* const text = "%d %f %d";
    const char* pattern = text;
    std::vector<void*> destinations{&first, &second, &third};
    EXPECT_THROW(fscanfCore(*stream, pattern, destinations), EOverflow);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(pattern, text + std::strlen(text));
    EXPECT_EQ(stream->Position() - static_cast<std::int64_t>(Prefix.size()), c.position);
  }
}

TEST_P(FscanfEngineSourceTest, ReturnsALongUnconvertedTailToTheStream) {
  // The tail that ScanNumber leaves reaches back over more than one block of
  // a file read ahead.
  const std::string tail(3000, '-');
  const std::string input = "5" + tail + "x";
  auto stream = MakeStream(GetParam(), input);
  std::int32_t number = 0;
  AnsiString rest;
  const char* pattern = "%d%ls";
  EXPECT_EQ(fscanfCore(*stream, pattern, std::vector<void*>{&number, &rest}), 2);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(rest.str(), tail + "x");
  EXPECT_EQ(stream->Position(), static_cast<std::int64_t>(Prefix.size() + input.size()));
}

TEST_P(FscanfEngineSourceTest, CollectsFieldsLongerThanTheInlineScratchSpace) {
  std::string word(5000, 'w');
  word[4999] = 'z';
  std::string digits(3000, '0');
  digits += "42";
  const std::string input = word + " " + digits + " " + word;
  auto stream = MakeStream(GetParam(), input);
  AnsiString longText;
  std::int32_t number = 0;
  ShortString cut;
  const char* pattern = "%ls%d%hs";
  EXPECT_EQ(fscanfCore(*stream, pattern, std::vector<void*>{&longText, &number, &cut}), 3);
  EXPECT_EQ(longText.str(), word);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(cut.Length, 255);
  EXPECT_EQ(cut.view(), word.substr(0, 255));
  EXPECT_EQ(stream->Position(), static_cast<std::int64_t>(Prefix.size() + input.size()));
}

TEST_P(FscanfEngineSourceTest, ReadsOnFromWhereThePreviousCallStopped) {
  std::string text;
  std::int64_t expectedSum = 0;
  for (int i = 1; i <= 3000; ++i) {
    text += std::to_string(i * 7) + (i % 5 ? " " : "\n");
    expectedSum += i * 7L;
  }
  auto stream = MakeStream(GetParam(), text);
  std::int64_t sum = 0;
  int values = 0;
  std::int32_t v = 0;
  while (fscanf(*stream, "%d", {&v}) == 1) {
    sum += v;
    ++values;
    // Each call leaves the stream just after the digits it took.
    ASSERT_EQ(stream->Position() - static_cast<std::int64_t>(Prefix.size()),
              static_cast<std::int64_t>(text.find_first_of(
                  " \n", static_cast<std::size_t>(stream->Position() - static_cast<std::int64_t>(Prefix.size())))));
  }
  EXPECT_EQ(values, 3000);
  EXPECT_EQ(sum, expectedSum);
  EXPECT_EQ(stream->Position(), static_cast<std::int64_t>(Prefix.size() + text.size()));
}

TEST_P(FscanfEngineSourceTest, ScansFieldsThatCrossTheEndOfWhatOneReadDelivered) {
  // A file stream reads 4 KB first, then 8, 16, 32 and 64 KB: the padding
  // puts the fields, and the characters returned to the stream, across the
  // end of each of those reads.
  for (const std::size_t end : {std::size_t{4096}, std::size_t{4096 + 8192}, std::size_t{4096 + 8192 + 16384 + 32768},
                                std::size_t{4096 + 8192 + 16384 + 32768 + 65536}}) {
    for (std::size_t before = 0; before < 12; ++before) {
      SCOPED_TRACE(::testing::Message() << before << " characters before " << end);
      const std::string input = std::string(end - Prefix.size() - before, ' ') + "12345-6.5e3xyz 777";
      auto stream = MakeStream(GetParam(), input);
      std::int32_t first = 0, last = 0;
      double real = 0;
      char word[8] = "";
      const char* pattern = "%d%lf%s%d";
      EXPECT_EQ(fscanfCore(*stream, pattern, std::vector<void*>{&first, &real, word, &last}), 4);
      EXPECT_EQ(first, 12345);
      EXPECT_EQ(real, -6500.0);
      EXPECT_STREQ(word, "xyz");
      EXPECT_EQ(last, 777);
      EXPECT_EQ(stream->Position(), static_cast<std::int64_t>(Prefix.size() + input.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySource, FscanfEngineSourceTest, ::testing::ValuesIn(EverySource),
                         [](const ::testing::TestParamInfo<Source>& info) {
                           switch (info.param) {
                             case Source::Memory: return "MemoryStream";
                             case Source::Virtual: return "VirtualStream";
                             case Source::File: return "FileStream";
                             case Source::VirtualFile: return "VirtualFileStream";
                             case Source::Pipe: return "Pipe";
                             case Source::VirtualPipe: return "VirtualPipe";
                           }
                           return "Unknown";
                         });

// A stream whose device fails after a number of bytes.
class FailingStream : public TMemoryStream {
 public:
  explicit FailingStream(std::int64_t goodBytes) : goodBytes_(goodBytes) {}
  std::int32_t Read(void* buffer, std::int32_t count) override {
    if (Position() >= goodBytes_) throw EReadError();
    return TMemoryStream::Read(buffer, count);
  }

 private:
  std::int64_t goodBytes_;
};

TEST(Fscanf, PassesAReadErrorThroughWithTheValuesBeforeItStored) {
  FailingStream stream(4);
  stream.WriteBuffer("12 345", 6);
  stream.SetPosition(0);
  std::int32_t first = 0, second = 0;
  const char* const text = "%d %d";
  const char* pattern = text;
  void* const list[] = {&first, &second};
  try {
    fscanfCore(stream, pattern, list);
    ADD_FAILURE() << "the read error did not come through";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(pattern, text + std::strlen(text));
}

TEST_F(FscanfEngineTest, PassesADescriptorsReadErrorThroughFromTheBuffersRefill) {
  // A descriptor open for writing only fails at its first read.
  const fs::path path = folder_ / "write-only.txt";
  std::ofstream(path) << "12 34";
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  {
    THandleStream stream(fd);
    std::int32_t value = -1;
    const char* const text = "%d";
    const char* pattern = text;
    void* const list[] = {&value};
    try {
      fscanfCore(stream, pattern, list);
      ADD_FAILURE() << "the read error did not come through";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_EQ(value, -1);
    EXPECT_EQ(pattern, text + std::strlen(text));
    EXPECT_EQ(stream.Position(), 0);
  }
  ::close(fd);
}

TEST(Fscanf, LeavesTheCallersPatternAloneAndTakesEitherKindOfList) {
  TMemoryStream stream;
  stream.WriteBuffer("3 4", 3);
  stream.SetPosition(0);
  std::int32_t a = 0, b = 0;
  const char* pattern = "%d %d";
  EXPECT_EQ(fscanf(stream, pattern, {&a, &b}), 2);
  EXPECT_EQ(std::string(pattern), "%d %d");
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);

  stream.SetPosition(0);
  void* const list[] = {&b};
  EXPECT_EQ(fscanf(stream, "%*d%d", std::span<void* const>(list)), 1);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(fscanf(stream, "%d", {&a}), 0);
}

TEST(Fscanf, StartsAtTheStreamsPositionAndLeavesItPastAStreamThatWasSeekedBeyondItsEnd) {
  TMemoryStream stream;
  stream.WriteBuffer("12", 2);
  stream.SetPosition(10);
  std::int32_t a = -5;
  EXPECT_EQ(fscanf(stream, "%d", {&a}), 0);
  EXPECT_EQ(a, -5);
  EXPECT_EQ(stream.Position(), 10);
}

TEST(Fscanf, ReadsADeviceThatIsNotARegularFile) {
  if (!fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/null here";
  TFileStream device("/dev/null", fmOpenRead);
  std::int32_t a = -5;
  EXPECT_EQ(fscanf(device, "%d", {&a}), 0);
  EXPECT_EQ(a, -5);
}

TEST(Fscanf, TreatsANullPatternAsEmpty) {
  TMemoryStream stream;
  stream.WriteBuffer("1", 1);
  stream.SetPosition(0);
  const char* pattern = nullptr;
  EXPECT_EQ(fscanfCore(stream, pattern, {}), 0);
  EXPECT_EQ(pattern, nullptr);
  EXPECT_EQ(stream.Position(), 0);
}

// Every reader gives what one Read per byte gives: random patterns over
// random bytes, scanned from each source, agree in result, pattern stop,
// stream position and every destination byte.
TEST_F(FscanfEngineTest, EverySourceScansRandomInputsAlike) {
  const char* const tokens[] = {"%d",  "%i",  "%x", "%o",     "%u",    "%hd",     "%Hd",     "%Ld", "%f",
                                "%lf", "%Lf", "%s", "%hs",    "%3s",   "%c",      "%2c",     "%n",  "%*d",
                                "%*s", "%*c", "%m", "%[a-c]", "%[^,]", "%2[0-9]", "%*[0-9]", "%q",  " ",
                                ",",   "a",   "%%", "%5d",    "%Ln",   "%0d",     "%[a"};
  const char alphabet[] = " \t\n+-.eE0123456789abcxX%,";
  // Pieces that overflow a float or a double, and runs long enough to cross
  // the blocks a file is read ahead in.
  const std::string pieces[] = {"1e39", "-4e400", "1e5000", std::string(150, '7'), std::string(300, '-')};
  std::mt19937 random(20240611);
  int overflows = 0;
  for (int round = 0; round < 400; ++round) {
    std::string input;
    const auto length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) {
      if (random() % 12 == 0) {
        input += pieces[random() % std::size(pieces)];
      } else {
        input += random() % 16 == 0 ? '\0' : alphabet[random() % (sizeof alphabet - 1)];
      }
    }
    std::string pattern;
    const auto count = 1 + random() % 5;
    for (std::size_t i = 0; i < count; ++i) pattern += tokens[random() % std::size(tokens)];
    SCOPED_TRACE(::testing::Message() << "pattern \"" << pattern << "\" on \"" << input << "\"");

    struct Outcome {
      std::int32_t result;
      std::ptrdiff_t stop;
      std::int64_t position;
      std::vector<unsigned char> bytes;
    };
    std::vector<Outcome> outcomes;
    for (const Source source : EverySource) {
      // Room for any field of the input, with its terminating zero.
      std::vector<std::vector<unsigned char>> buffers(count, std::vector<unsigned char>(input.size() + 512, Fill));
      std::vector<void*> destinations;
      for (auto& b : buffers) destinations.push_back(b.data());
      auto stream = MakeStream(source, input);
      const char* cursor = pattern.c_str();
      Outcome outcome{};
      try {
        outcome.result = fscanfCore(*stream, cursor, destinations);
      } catch (const EOverflow&) {
        outcome.result = 1000;
      }
      outcome.stop = cursor - pattern.c_str();
      outcome.position = stream->Position();
      for (const auto& b : buffers) outcome.bytes.insert(outcome.bytes.end(), b.begin(), b.end());
      outcomes.push_back(std::move(outcome));
    }
    if (outcomes[0].result == 1000) ++overflows;
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
      SCOPED_TRACE(NameOf(EverySource[i]));
      EXPECT_EQ(outcomes[i].result, outcomes[0].result);
      EXPECT_EQ(outcomes[i].stop, outcomes[0].stop);
      EXPECT_EQ(outcomes[i].position, outcomes[0].position);
      EXPECT_TRUE(outcomes[i].bytes == outcomes[0].bytes);
    }
  }
  // The rounds include scans that an overflow ended in mid-field.
  EXPECT_GT(overflows, 0);
}

// ---------------------------------------------------------------------------
// Streams that cannot seek, standard input, and what a long field allocates

TEST(Fscanf, ScansAPipeAsItComesWithPositionCountingTheBytesConsumed) {
  // Values of every length, fields returned to the stream in part, and a
  // run that ScanNumber leaves whole, longer than the stream's buffer.
  std::string text;
  std::vector<std::int32_t> values;
  std::mt19937 random(99);
  for (int i = 0; i < 20000; ++i) {
    const auto v = static_cast<std::int32_t>(random()) >> (random() % 31);
    values.push_back(v);
    text += std::to_string(v) + (i % 7 ? " " : "\n");
  }
  const std::string tail(100000, '-');
  text += "5" + tail + "x 6";
  PipeWriter pipe(text, 5);
  THandleStream stream(pipe.ReadEnd());

  std::int32_t v = 0;
  std::size_t expectedPosition = 0;
  for (const std::int32_t expected : values) {
    ASSERT_EQ(fscanf(stream, "%d", {&v}), 1);
    ASSERT_EQ(v, expected);
    // Just after the digits taken: the engine's step back over the look-ahead stayed in the buffer.
    expectedPosition = text.find_first_of(" \n", expectedPosition + 1);
    ASSERT_EQ(stream.Position(), static_cast<std::int64_t>(expectedPosition));
  }
  AnsiString rest;
  std::int32_t last = 0;
  EXPECT_EQ(fscanf(stream, "%d%ls%d", {&v, &rest, &last}), 3);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(rest.str(), tail + "x");
  EXPECT_EQ(last, 6);
  EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(fscanf(stream, "%d", {&v}), 0);
  EXPECT_EQ(fscanf(stream, "%*d", {}), 0);
  // The beginning is long gone, and the size is not known.
  try {
    stream.Seek(0, soBeginning);
    ADD_FAILURE() << "a pipe sought back to its beginning";
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Stream cannot seek");
  }
  EXPECT_THROW(stream.Size(), EStreamError);
}

TEST(Fscanf, ScansStandardInputThatIsAPipe) {
  std::string text;
  std::int64_t expectedSum = 0;
  for (int i = 0; i < 5000; ++i) {
    text += std::to_string(i * 37 - 9000) + " ";
    expectedSum += i * 37 - 9000;
  }
  text += "end";
  int input[2], report[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reads its standard input, the pipe, as a program would, and
    // writes what it found to the report pipe.
    ::dup2(input[0], STDIN_FILENO);
    ::close(input[0]);
    ::close(input[1]);
    ::close(report[0]);
    std::string found;
    try {
      THandleStream in(STDIN_FILENO);
      std::int64_t sum = 0;
      int count = 0;
      std::int32_t v = 0;
      while (fscanf(in, "%d", {&v}) == 1) {
        sum += v;
        ++count;
      }
      char word[16] = "";
      fscanf(in, "%15s", {word});
      found = std::to_string(count) + " " + std::to_string(sum) + " " + word + " " + std::to_string(in.Position()) +
              " " + (in.CanSeek() ? "seekable" : "sequential");
    } catch (const Exception& e) {
      found = std::string(e.ClassName()) + ": " + e.what();
    }
    const ssize_t written = ::write(report[1], found.data(), found.size());
    ::_exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
  }
  ::close(input[0]);
  ::close(report[1]);
  // A child that died early must not end this process with SIGPIPE.
  void (*previous)(int) = ::signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(input[1], text.data() + done, std::min<std::size_t>(1000, text.size() - done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(input[1]);
  ::signal(SIGPIPE, previous);
  std::string found;
  char chunk[256];
  for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) found.append(chunk, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(found, "5000 " + std::to_string(expectedSum) + " end " + std::to_string(text.size()) + " sequential");
}

TEST_F(FscanfEngineTest, AFieldLongerThanTheInlineScratchAllocatesNothingWhenSuppressedAndAtMostOnceOtherwise) {
  for (const Source source : EverySource) {
    for (const std::size_t length : {std::size_t{300}, std::size_t{5000}, std::size_t{60000}}) {
      SCOPED_TRACE(::testing::Message() << NameOf(source) << ", fields of " << length);
      const std::string word(length, 'w');
      const std::string digits = std::string(length - 2, '0') + "42";
      auto stream = MakeStream(source, word + " " + word + " " + digits + " " + digits + " " + word + " " + word);
      // The file and pipe streams take their read buffer at their first read, once.
      char first;
      stream->ReadBuffer(&first, 1);
      stream->Seek(-1, soCurrent);

      std::vector<char> text(length + 1);
      std::int32_t number = 0;
      // Streams read in place convert and store a field from their own bytes;
      // the others collect it in the scratch buffer, also a suppressed number,
      // which ScanNumber must read to know where it ends.
      const bool inPlace = source == Source::Memory || source == Source::File || source == Source::Pipe;
      const std::uint64_t most = inPlace ? 0 : 1;
      EXPECT_EQ(HeapBlocksDuring([&] { EXPECT_EQ(fscanf(*stream, "%*s", {}), 0); }), 0u);
      EXPECT_LE(HeapBlocksDuring([&] { EXPECT_EQ(fscanf(*stream, "%s", {text.data()}), 1); }), most);
      EXPECT_EQ(std::string(text.data()), word);
      EXPECT_LE(HeapBlocksDuring([&] { EXPECT_EQ(fscanf(*stream, "%*d", {}), 0); }), most);
      EXPECT_LE(HeapBlocksDuring([&] { EXPECT_EQ(fscanf(*stream, "%d", {&number}), 1); }), most);
      EXPECT_EQ(number, 42);
      EXPECT_EQ(HeapBlocksDuring([&] { EXPECT_EQ(fscanf(*stream, " %*[w]", {}), 0); }), 0u);
      EXPECT_LE(HeapBlocksDuring([&] { EXPECT_EQ(fscanf(*stream, " %[w]", {text.data()}), 1); }), most);
      EXPECT_EQ(std::string(text.data()), word);
    }
  }
}

// ---------------------------------------------------------------------------
// An interactive peer: a field that its width completes returns at once

// An interactive peer: a socket whose other end the test writes and keeps
// open. A read that waits for more than the peer said times out after two
// seconds and raises EReadError, so a scan that would hang fails instead.
struct InteractivePeer : FaultyDescriptor {
  InteractivePeer() : FaultyDescriptor(Faulty::TimedSocket, {2, 0}) {}
};

TEST(Fscanf, ReturnsAFieldThatItsWidthCompletedWithoutWaitingForThePeer) {
  struct Case {
    const char* said;
    const char* pattern;
    std::int32_t result;
    const char* stored;
    std::int64_t position;
  };
  const Case cases[] = {
      {"y", "%c", 1, "y", 1},          {"abc", "%3c", 1, "abc", 3}, {"hello", "%5s", 1, "hello", 5},
      {"abc", "%3[a-z]", 1, "abc", 3}, {"y", "%1s", 1, "y", 1},     {" word", "%4s", 1, "word", 5},
      {"xyz", "%*2c%c", 1, "z", 3},    {"123", "%3d", 1, "123", 3}, {"-1.5", "%4lf", 1, "-1.5", 4},
  };
  for (const bool derived : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << (derived ? "a derived stream: " : "") << "\"" << c.pattern << "\" on \""
                                        << c.said << "\"");
      InteractivePeer peer;
      std::unique_ptr<THandleStream> stream = derived ? std::make_unique<VirtualHandleStream>(peer.ReadEnd())
                                                      : std::make_unique<THandleStream>(peer.ReadEnd());
      ASSERT_TRUE(peer.Send(c.said));
      char text[16] = "";
      std::int32_t number = 0;
      double real = 0;
      void* destination = text;
      const std::string_view pattern(c.pattern);
      if (pattern.back() == 'd') destination = &number;
      if (pattern.back() == 'f') destination = &real;
      try {
        EXPECT_EQ(fscanf(*stream, c.pattern, {destination}), c.result);
      } catch (const EReadError&) {
        ADD_FAILURE() << "the scan waited for more than the peer said";
      }
      std::string stored = text;
      if (destination == &number) stored = std::to_string(number);
      if (destination == &real) stored = Slot::Format(real, "%g");
      EXPECT_EQ(stored, c.stored);
      EXPECT_EQ(stream->Position(), c.position);
      // The stream goes on with what the peer says next.
      ASSERT_TRUE(peer.Send("!"));
      char next = 0;
      EXPECT_EQ(fscanf(*stream, "%c", {&next}), 1);
      EXPECT_EQ(next, '!');
    }
  }
}

TEST(HandleStream, ReadReturnsWhatThePeerSentWithoutWaitingForTheCount) {
  for (const bool derived : {false, true}) {
    SCOPED_TRACE(derived ? "a derived stream" : "THandleStream");
    InteractivePeer peer;
    std::unique_ptr<THandleStream> stream = derived ? std::make_unique<VirtualHandleStream>(peer.ReadEnd())
                                                    : std::make_unique<THandleStream>(peer.ReadEnd());
    std::string buffer(100000, '\0');
    for (const std::int32_t count : {100, 100000}) {
      SCOPED_TRACE(count);
      const std::string said = "hi " + std::to_string(count);
      ASSERT_TRUE(peer.Send(said));
      try {
        EXPECT_EQ(stream->Read(buffer.data(), count), static_cast<std::int32_t>(said.size()));
      } catch (const EReadError&) {
        ADD_FAILURE() << "Read waited for more than the peer sent";
      }
      EXPECT_EQ(buffer.substr(0, said.size()), said);
    }
  }
}

// ---------------------------------------------------------------------------
// A class derived from THandleStream over a pipe: steps back across a refill

TEST(Fscanf, ADerivedHandleStreamOverAPipeGivesBackCharactersThatCameBeforeARefill) {
  struct Case {
    std::vector<std::string> pieces;
    const char* pattern;
    const char* expected;  // the values, printed
    std::int64_t position;
  };
  const Case cases[] = {
      {{"1.5e5e", "5 x"}, "%lf%s", "150000 e5", 7},
      {{"12-3", "4 "}, "%d%d", "12 -34", 5},
      {{"7", "-", "-", "-8 "}, "%d%s", "7 ---8", 5},
      {{"-0000000000", "0000000000", "0000000000", "00000000001.5.5 "}, "%lf%lf", "-1.5 0.5", 46},
  };
  for (const bool derived : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << (derived ? "a derived stream: " : "THandleStream: ") << c.pattern);
      PipeWriter pipe(c.pieces);
      std::unique_ptr<THandleStream> stream = derived ? std::make_unique<VirtualHandleStream>(pipe.ReadEnd())
                                                      : std::make_unique<THandleStream>(pipe.ReadEnd());
      std::string printed;
      try {
        if (std::string_view(c.pattern) == "%lf%s") {
          double real = 0;
          char word[8] = "";
          EXPECT_EQ(fscanf(*stream, c.pattern, {&real, word}), 2);
          printed = Slot::Format(real, "%.15g") + " " + word;
        } else if (std::string_view(c.pattern) == "%d%d") {
          std::int32_t a = 0, b = 0;
          EXPECT_EQ(fscanf(*stream, c.pattern, {&a, &b}), 2);
          printed = std::to_string(a) + " " + std::to_string(b);
        } else if (std::string_view(c.pattern) == "%d%s") {
          std::int32_t a = 0;
          char word[8] = "";
          EXPECT_EQ(fscanf(*stream, c.pattern, {&a, word}), 2);
          printed = std::to_string(a) + " " + word;
        } else {
          double a = 0, b = 0;
          EXPECT_EQ(fscanf(*stream, c.pattern, {&a, &b}), 2);
          printed = Slot::Format(a, "%.15g") + " " + Slot::Format(b, "%.15g");
        }
      } catch (const EStreamError& e) {
        ADD_FAILURE() << e.ClassName() << ": " << e.what();
      }
      EXPECT_EQ(printed, c.expected);
      EXPECT_EQ(stream->Position(), c.position);
    }
  }
}

// ---------------------------------------------------------------------------
// Numbers glued by their signs: a bounded look-ahead, the same results

// A stream read through TStream that counts the bytes it hands out.
class CountingStream : public TMemoryStream {
 public:
  explicit CountingStream(std::string_view text) {
    WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
    SetPosition(0);
  }
  std::int32_t Read(void* buffer, std::int32_t count) override {
    const std::int32_t n = TMemoryStream::Read(buffer, count);
    bytesRead += n;
    return n;
  }
  std::int64_t bytesRead = 0;
};

TEST(Fscanf, ReadsABoundedLookAheadPastANumberGluedToTheNext) {
  std::string glued;
  for (int i = 0; i < 50000; ++i) glued += "-2";
  const std::string longDigits(1000, '7');
  struct Case {
    std::string text;
    const char* pattern;
    std::int64_t position;
  };
  const Case cases[] = {
      {"-1" + glued + " ", "%d", 2},
      {"+1" + glued, "%Ld", 2},
      {"-" + longDigits + glued, "%Ld", 1001},
      {"1.5" + std::string(100000, '.') + "5", "%lf", 3},
      {"1.5e5" + glued, "%lf", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pattern << " on " << c.text.substr(0, 12) << "...");
    CountingStream stream(c.text);
    alignas(16) char value[16];
    EXPECT_EQ(fscanf(stream, c.pattern, {value}), 1);
    EXPECT_EQ(stream.Position(), c.position);
    // The field, read at most twice as its bound grows, and a bounded look-ahead.
    EXPECT_LE(stream.bytesRead, 2 * c.position + 200);
  }
}

// One call per number over glued runs of integers and reals, from every
// source, against sscanfCore reading the same text: ScanNumber sees the same
// characters whether the field was collected whole or to a bound, so each
// call stores the same value and stops at the same character.
TEST_F(FscanfEngineTest, NumbersGluedByTheirSignsReadAsTheTextEngineReadsThem) {
  std::mt19937 random(20270102);
  const auto digits = [&](std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) d += static_cast<char>('0' + random() % 10);
    return d;
  };
  // Lengths around the first bound and its doublings.
  const std::size_t lengths[] = {0, 1, 2, 5, 61, 62, 63, 64, 65, 66, 126, 127, 128, 129, 200};
  const auto length = [&] { return lengths[random() % std::size(lengths)]; };
  for (const bool reals : {false, true}) {
    for (int round = 0; round < 6; ++round) {
      std::string text;
      while (text.size() < 3000) {
        text += "+-"[random() % 2];
        if (random() % 10 == 0) text += "+-"[random() % 2];
        text += digits(std::max<std::size_t>(length(), reals ? 0 : 1));
        if (reals) {
          if (random() % 2) text += "." + digits(length() % 70);
          if (random() % 3 == 0) {
            text += "eE"[random() % 2];
            if (random() % 2) text += "+-"[random() % 2];
            text += digits(random() % 3);
          }
          if (random() % 8 == 0) text += std::string(1 + random() % 3, '.');
        }
        if (random() % 12 == 0) text += ' ';
      }
      const char* pattern = reals ? "%lf" : "%Ld";
      for (const Source source : EverySource) {
        SCOPED_TRACE(::testing::Message() << NameOf(source) << ", " << pattern << ", round " << round);
        auto stream = MakeStream(source, text);
        const char* cursor = text.c_str();
        for (int call = 0;; ++call) {
          unsigned char fromStream[16], fromText[16];
          std::memset(fromStream, Fill, sizeof fromStream);
          std::memset(fromText, Fill, sizeof fromText);
          const std::int32_t streamResult = fscanf(*stream, pattern, {fromStream});
          const std::int32_t textResult = sscanfCore(cursor, pattern, std::vector<void*>{fromText});
          if (textResult != 1 || streamResult != 1) {
            EXPECT_NE(streamResult, 1) << "call " << call;
            EXPECT_NE(textResult, 1) << "call " << call;
            break;
          }
          ASSERT_EQ(std::memcmp(fromStream, fromText, sizeof fromStream), 0) << "call " << call;
          ASSERT_EQ(stream->Position() - static_cast<std::int64_t>(Prefix.size()), cursor - text.c_str())
              << "call " << call;
          pattern = reals ? "%lf" : "%Ld";
        }
      }
    }
  }
}

TEST_F(FscanfEngineTest, KeepsTheResultsOfNumbersGluedByTheirSigns) {
  const std::string run = "-1-2-3-4-5-6-7-8-9-1-2-3-4-5-6-7-8-9-1-2-3-4-5-6-7-8-9-1-2-3-4-5-6-7-8-9-1-2";
  const std::string reals = "1.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5.5";
  RunCases({
      {run, "%d", "i", 1, 2, 2, {"-1"}},
      {run, "%d%d%d", "iii", 3, 6, 6, {"-1", "-2", "-3"}},
      // A suppressed number with nothing stored: the run reaches the end of
      // the stream, or not.
      {run, "%*d", "", -1, 2, 3, {}},
      {run + " ", "%*d", "", 0, 2, 3, {}},
      {run, "%*d%n", "n", -1, 2, 5, {"2"}},
      {run, "%d%*d", "i", 1, 4, 5, {"-1"}},
      {run, "%3d%d", "ii", 2, 4, 5, {"-1", "-2"}},
      {reals, "%lf%lf", "dd", 2, 5, 6, {"1.5", "0.5"}},
      {reals + "x", "%*lf", "", 0, 3, 4, {}},
      {"1e5" + run, "%Lf%d", "ei", 2, 5, 5, {"100000", "-1"}},
  });
  // An overflow in a long glued field: the stream stands after the whole run.
  for (const Source source : EverySource) {
    SCOPED_TRACE(NameOf(source));
    auto stream = MakeStream(source, "7 1e39" + run + " 8");
    std::int32_t first = 0;
    float second = 0;
    EXPECT_THROW(fscanf(*stream, "%d %f", {&first, &second}), EOverflow);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(stream->Position() - static_cast<std::int64_t>(Prefix.size()), static_cast<std::int64_t>(6 + run.size()));
  }
}

}  // namespace
}  // namespace brindle

// The replaced allocation functions behind heapBlocks: malloc and free, counted.
// (GCC takes a free() of what operator new returned for a mismatch; here it is the pair.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  brindle::heapBlocks.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace brindle {
namespace {}  // namespace
}  // namespace brindle
