// Tests of the library on eight threads at once: shared strings and settings, and every engine with each thread's own settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "brindle/brindle.h"
#include "rtl/string_blocks.h"
#include "threads/sample_settings.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

constexpr int ThreadCount = 8;
// How long each thread keeps going. A soak: the test asserts on what the
// threads computed, never on how long they took.
constexpr std::chrono::milliseconds SoakTime{1000};

// Everything one round computes, written down in order: two rounds agree when
// their transcripts are equal, byte for byte.
class Transcript {
 public:
  void Add(std::string_view label, std::int64_t value) {
    text_ += std::string(label) + "=" + std::to_string(value) + ";";
  }
  void Add(std::string_view label, std::string_view value) {
    text_ += std::string(label) + "='" + std::string(value) + "';";
  }
  // A real by its bits: every digit counts. An Extended's value is its
  // first ten bytes; the rest is padding.
  template <typename Real>
  void AddBits(std::string_view label, Real value) {
    constexpr std::size_t used = std::is_same_v<Real, Extended> ? 10 : sizeof(Real);
    unsigned char bytes[sizeof(Real)];
    std::memcpy(bytes, &value, sizeof value);
    std::string hex;
    for (std::size_t i = 0; i < used; ++i) {
      hex += "0123456789abcdef"[bytes[i] >> 4];
      hex += "0123456789abcdef"[bytes[i] & 15];
    }
    Add(label, hex);
  }
  const std::string& Text() const noexcept { return text_; }

 private:
  std::string text_;
};

// The records the two streams hold (the same bytes in memory and in the file).
constexpr std::string_view StreamRecords =
    "12 3.5 alpha\n-7 1e-3 beta\n2147483647 -0.0 gamma\n40 6.02214076e23 delta\n";

// What the threads share: one string that every round copies, assigns and
// drops; the name of the one file that every round opens (TFileStream copies
// it); and the two locales' settings that every round copies.
struct Shared {
  AnsiString text{"one string, shared by every thread"};
  AnsiString fileName;
  std::array<TFormatSettings, 2> locales{test::EuroSettings(), test::FrancSettings()};
};

// The C-style engines read no settings.
void ScanWithSscanf(Transcript& out) {
  const char* const inputs[] = {"  -1234 6.02214076e23 word 1F rest", "42 -0.5 x ff tail", "7 nan z 0 end"};
  for (const char* input : inputs) {
    std::int32_t whole = 0, consumed = 0;
    double real = 0;
    char word[16] = {};
    std::uint32_t hex = 0;
    AnsiString rest;
    out.Add("sscanf", sscanf(input, "%d %lf %15s %x%n %ls", {&whole, &real, word, &hex, &consumed, &rest}));
    out.Add("d", whole);
    out.AddBits("lf", real);
    out.Add("s", word);
    out.Add("x", hex);
    out.Add("ls", rest);
    out.Add("n", consumed);
  }
}

void ScanRecords(const char* label, TStream& stream, Transcript& out) {
  for (;;) {
    std::int32_t whole = 0;
    Extended real = 0;
    char word[16] = {};
    const std::int32_t count = fscanf(stream, "%d %Lf %15s", {&whole, &real, word});
    out.Add(label, count);
    if (count != 3) break;
    out.Add("d", whole);
    out.AddBits("Lf", real);
    out.Add("s", word);
  }
  out.Add("position", stream.Position());
}

void ScanWithFscanf(const Shared& shared, Transcript& out) {
  TMemoryStream memory;
  memory.Write(StreamRecords.data(), static_cast<std::int32_t>(StreamRecords.size()));
  memory.Seek(0, soBeginning);
  ScanRecords("fscanf memory", memory, out);

  TFileStream file(shared.fileName, fmOpenRead);
  ScanRecords("fscanf file", file, out);
}

// Format, DeFormat and TextToCurrency, all with the round's own settings.
void FormatAndScanWithSettings(const TFormatSettings& settings, const AnsiString& text, Transcript& out) {
  const Currency amounts[] = {12345678, -98765432100, 0, 5};
  for (Currency amount : amounts) {
    Extended real = static_cast<Extended>(amount) / 7;
    std::int32_t whole = static_cast<std::int32_t>(amount % 100000);
    // Format: every directive that reads a setting, and a shared string.
    const AnsiString written =
        Format("Total: %m; net %n; plain %.4n; count %d; %e %g %.3f [%s]",
               {TVarRec::FromCurrency(&amount), TVarRec::FromExtended(&real), TVarRec::FromCurrency(&amount),
                TVarRec::FromInteger(whole), TVarRec::FromExtended(&real), TVarRec::FromExtended(&real),
                TVarRec::FromExtended(&real), TVarRec::FromAnsiString(text)},
               settings);
    out.Add("Format", written);

    // DeFormat: the currency in the locale's layout (%M), the grouped real
    // (%n), the plain amount (%m) and the integer, read back from the text.
    Currency withSymbol = 0, plain = 0;
    Extended grouped = 0;
    std::int32_t count = 0;
    out.Add("DeFormat", DeFormat(written, "Total: %M; net %n; plain %m; count %d",
                                 {TVarRec::FromCurrency(&withSymbol), TVarRec::FromExtended(&grouped),
                                  TVarRec::FromPointer(&plain), TVarRec::FromPointer(&count)},
                                 settings));
    out.Add("M", withSymbol);
    out.AddBits("n", grouped);
    out.Add("m", plain);
    out.Add("d", count);

    // DeFormatCore with the settings in place of the separators: its cursors too.
    const char* input = written.data();
    const char* pattern = "Total: %M";
    Currency again = 0;
    const TVarRec destination[] = {TVarRec::FromCurrency(&again)};
    out.Add("DeFormatCore",
            DeFormatCore(input, static_cast<std::int32_t>(written.size()), pattern, 9, destination, settings));
    out.Add("input stop", input - written.data());
    out.Add("M again", again);

    // TextToCurrency on the amount as the locale writes it, and on a text it refuses.
    const AnsiString money = Format("%m", {TVarRec::FromCurrency(&amount)}, settings);
    out.Add("TextToCurrency", TextToCurrency(money, settings));
  }
  try {
    TextToCurrency("no amount here", settings);
    out.Add("TextToCurrency", "no error");
  } catch (const EConvertError& e) {
    out.Add(e.ClassName(), e.Message());
  }
}

// One round: the strings and settings shared with the other threads are
// copied, assigned and dropped, then every engine runs.
std::string Round(const Shared& shared, int localeIndex) {
  Transcript out;
  // The settings: copies of the shared locale's and of the global ones.
  TFormatSettings settings = shared.locales[static_cast<std::size_t>(localeIndex)];
  TFormatSettings fromGlobal = FormatSettings;
  fromGlobal = settings;
  // The shared string: a copy, an assignment over another string, a move.
  AnsiString copy = shared.text;
  AnsiString assigned("something else");
  assigned = copy;
  AnsiString moved = std::move(copy);
  out.Add("shared", assigned);

  ScanWithSscanf(out);
  ScanWithFscanf(shared, out);
  FormatAndScanWithSettings(fromGlobal, moved, out);
  return out.Text();
}

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::temp_directory_path() / ("brindle-threads-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file_, std::ios::binary) << StreamRecords;
    shared_.fileName = AnsiString(file_.string());
  }
  void TearDown() override { fs::remove(file_); }

  fs::path file_;
  Shared shared_;
};

TEST_F(Concurrency, EightThreadsSharingStringsAndSettingsGetTheSingleThreadedResultsEveryTime) {
  // The single-threaded results, computed first.
  const std::array<std::string, 2> expected = {Round(shared_, 0), Round(shared_, 1)};
  ASSERT_NE(expected[0], expected[1]);  // the two locales write and read differently
  // The reference counts when only this thread holds the strings.
  const std::int32_t textCount = HandleRefCount(shared_.text.Handle());
  const std::int32_t nameCount = HandleRefCount(shared_.fileName.Handle());
  const std::int32_t symbolCounts[] = {HandleRefCount(shared_.locales[0].CurrencyString.Handle()),
                                       HandleRefCount(shared_.locales[1].CurrencyString.Handle()),
                                       HandleRefCount(FormatSettings.CurrencyString.Handle())};
  const std::string textBefore = shared_.text.str();

  struct Tally {
    std::int64_t rounds = 0;
    std::int64_t mismatches = 0;
    std::string firstMismatch;
  };
  std::array<Tally, ThreadCount> tallies;
  std::latch start(ThreadCount);
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([this, t, &expected, &tallies, &start] {
      Tally& tally = tallies[static_cast<std::size_t>(t)];
      const int locale = t % 2;
      start.arrive_and_wait();
      const auto deadline = std::chrono::steady_clock::now() + SoakTime;
      do {
        std::string got;
        try {
          got = Round(shared_, locale);
        } catch (const std::exception& e) {
          got = std::string("exception: ") + e.what();
        }
        ++tally.rounds;
        if (got != expected[static_cast<std::size_t>(locale)] && tally.mismatches++ == 0) tally.firstMismatch = got;
      } while (std::chrono::steady_clock::now() < deadline);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < ThreadCount; ++t) {
    const Tally& tally = tallies[static_cast<std::size_t>(t)];
    SCOPED_TRACE(::testing::Message() << "thread " << t << ", " << tally.rounds << " rounds");
    EXPECT_GT(tally.rounds, 0);
    EXPECT_EQ(tally.mismatches, 0) << "first different result:\n"
                                   << tally.firstMismatch << "\nexpected:\n"
                                   << expected[static_cast<std::size_t>(t % 2)];
  }
  // Every copy the threads made has been given back, and the text is intact.
  EXPECT_EQ(HandleRefCount(shared_.text.Handle()), textCount);
  EXPECT_EQ(textCount, 1);
  EXPECT_EQ(shared_.text.str(), textBefore);
  EXPECT_EQ(HandleRefCount(shared_.fileName.Handle()), nameCount);
  EXPECT_EQ(HandleRefCount(shared_.locales[0].CurrencyString.Handle()), symbolCounts[0]);
  EXPECT_EQ(HandleRefCount(shared_.locales[1].CurrencyString.Handle()), symbolCounts[1]);
  EXPECT_EQ(HandleRefCount(FormatSettings.CurrencyString.Handle()), symbolCounts[2]);
}

}  // namespace
}  // namespace brindle
