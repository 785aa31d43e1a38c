// Tests of patterns checked once: compile and compile_deformat run as scan and deformat do; a literal plan is constant
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/scan.h"
#include "brindle/streams.h"

namespace brindle {
namespace {

// A literal pattern's plan is made while the program compiles: each storing
// directive as the engine's parser reads it once the call's additions are
// made, in the pattern as written.
constexpr ScanPattern<std::int32_t&> kInteger("%d");
static_assert(kInteger.plan().storing == 1);
static_assert(kInteger.plan().length == 2);
static_assert(kInteger.plan().steps[0].percent == 0 && kInteger.plan().steps[0].afterLetter == 2);
static_assert(kInteger.plan().steps[0].code == MakeCode(KindInteger, 0, RadixDecimal));
static_assert(kInteger.plan().steps[0].width == 0);
static_assert(kInteger.plan().insertionCount == 0);
static_assert(kInteger.plan().directives == kInteger.plan().storing);

// A char[8] without a width gets 7; a std::string's text is stored as a long
// string; the suppressed directive stores nothing and has no step.
constexpr ScanPattern<char (&)[8], std::string&, std::int16_t&> kMixed("%*d %s %[a-z]%3hd");
static_assert(kMixed.plan().storing == 3);
static_assert(kMixed.plan().steps[0].percent == 4 && kMixed.plan().steps[0].afterLetter == 6);
static_assert(kMixed.plan().steps[0].width == 7 && kMixed.plan().steps[0].code == MakeCode(KindString, 0, 0));
static_assert(kMixed.plan().steps[1].percent == 7 && kMixed.plan().steps[1].afterLetter == 9);
static_assert(kMixed.plan().steps[1].code == MakeCode(KindScanSet, 'l', 0));
static_assert(kMixed.plan().steps[2].percent == 13 && kMixed.plan().steps[2].afterLetter == 17);
static_assert(kMixed.plan().steps[2].width == 3);
static_assert(kMixed.plan().steps[2].code == MakeCode(KindInteger, 'h', RadixDecimal));
static_assert(kMixed.plan().directives == 4);
// The stream engine still reads the text, with the width and the l written into a copy.
static_assert(kMixed.plan().insertionCount == 2);

// The steps a check gives are what the engine's own parser reads in the
// pattern with the call's additions written in: a table over the letters,
// modifiers and argument types that change a directive.
TEST(CompiledPlan, GivesEachStoringDirectiveAsTheParserReadsThePatternTheEngineWouldRead) {
  const auto steps = [](const auto& pattern) {
    std::vector<ConversionCode> codes;
    std::vector<std::int32_t> widths;
    for (const detail::CheckedStep& s : std::span(pattern.plan().steps, pattern.Arity)) {
      codes.push_back(s.code);
      widths.push_back(s.width);
    }
    return std::pair(codes, widths);
  };
  const auto parsed = [](const char* text) {
    std::vector<ConversionCode> codes;
    std::vector<std::int32_t> widths;
    const CompiledPattern compiled(text, PatternSyntax::Scanf);
    for (const PatternDirective& d : compiled.directives()) {
      if (d.stores == StoredType::None) continue;
      codes.push_back(d.code);
      widths.push_back(d.width);
    }
    return std::pair(codes, widths);
  };
  const std::pair<std::pair<std::vector<ConversionCode>, std::vector<std::int32_t>>, const char*> cases[] = {
      {steps(ScanPattern<char(&)[8], char(&)[4]>(runtime_pattern("%s %c"))), "%7s %4c"},
      {steps(ScanPattern<char&, char(&)[3]>(runtime_pattern("%c%2c"))), "%c%2c"},
      {steps(ScanPattern<std::string&, std::string&>(runtime_pattern("%5s %[^,]"))), "%5ls %l[^,]"},
      {steps(ScanPattern<std::int64_t&, std::uint8_t&, double&>(runtime_pattern("%lld %l8u %lf"))), "%lld %l8u %lf"},
      {steps(ScanPattern<std::int32_t&, float&, std::int32_t&>(runtime_pattern("%*5d%3i %e%n"))), "%*5d%3i %e%n"},
      {steps(ScanPattern<AnsiString&, ShortString&>(runtime_pattern("%ls%hs"))), "%ls%hs"},
  };
  for (const auto& [got, enginePattern] : cases) {
    SCOPED_TRACE(enginePattern);
    EXPECT_EQ(got, parsed(enginePattern));
  }
}

struct Record {
  const char* input;
};

const Record kRecords[] = {{"12 March"}, {"  -7 May rest"}, {"x"}, {""}, {"2147483648 June"}, {"5"}, {"31 "}};

TEST(Compiled, ChecksOnceAndRunsAsScanOnEveryLine) {
  const std::string text = "%d %s";
  const auto atRunTime = compile<std::int32_t, std::string>(text);
  const auto literal = compile<std::int32_t, std::string>("%d %s");
  const char* const pointer = text.c_str();
  const auto fromPointer = compile<std::int32_t, std::string>(pointer);
  const auto copy = atRunTime;
  EXPECT_EQ(atRunTime.text(), "%d %s");
  for (const Record& record : kRecords) {
    SCOPED_TRACE(record.input);
    std::int32_t day = 99;
    std::string month = "old";
    const ScanResult expected = scan(std::string_view(record.input), "%d %s", day, month);
    for (const auto* p : {&atRunTime, &literal, &fromPointer, &copy}) {
      std::int32_t pDay = 99;
      std::string pMonth = "old";
      const ScanResult r = p->scan(std::string_view(record.input), pDay, pMonth);
      EXPECT_EQ(r.count, expected.count);
      EXPECT_EQ(r.input_stop, expected.input_stop);
      EXPECT_EQ(r.pattern_stop, expected.pattern_stop);
      EXPECT_EQ(r.stored, expected.stored);
      EXPECT_EQ(r.storing, 2);
      EXPECT_EQ(pDay, day);
      EXPECT_EQ(pMonth, month);
      // A zero-terminated input and a std::string give the same.
      pDay = 99;
      pMonth = "old";
      EXPECT_EQ(p->scan(record.input, pDay, pMonth).input_stop, expected.input_stop);
      EXPECT_EQ(p->scan(std::string(record.input), pDay, pMonth).count, expected.count);
      EXPECT_EQ(pDay, day);
    }
  }
}

// A compiled pattern hands the engine its steps; a call of scan has the
// engine read the text: both give the same, over patterns with suppressed
// directives, scan sets, counts, characters, arrays that get their width and
// strings that get a long-string store.
TEST(Compiled, GivesWhatScanGivesWhetherTheStepsOrTheTextAreRead) {
  const char* const patterns[] = {"%s %*d%n %3c %[a-z]x", "%*[^,],%s%n%c%*s %[0-9]", "%2s%*2s%n%3c %[a-c]",
                                  "%%%s%%%n%c%[%]"};
  const char* const inputs[] = {"word 12 abcdef xyz", "skip,these 42", "aabbcccd e", "", "%w%", "  ab", "x,yy z 9"};
  for (const char* pattern : patterns) {
    const auto compiled = compile<char[6], std::int32_t, char[3], std::string>(std::string_view(pattern));
    for (const char* input : inputs) {
      SCOPED_TRACE(std::string(pattern) + " on '" + input + "'");
      char word[6] = "#####", pWord[6] = "#####";
      char letters[3] = {'#', '#', '#'}, pLetters[3] = {'#', '#', '#'};
      std::int32_t count = -5, pCount = -5;
      std::string set = "old", pSet = "old";
      const ScanResult expected = scan(std::string_view(input), runtime_pattern(pattern), word, count, letters, set);
      const ScanResult r = compiled.scan(std::string_view(input), pWord, pCount, pLetters, pSet);
      EXPECT_EQ(r.count, expected.count);
      EXPECT_EQ(r.input_stop, expected.input_stop);
      EXPECT_EQ(r.pattern_stop, expected.pattern_stop);
      EXPECT_EQ(r.stored, expected.stored);
      EXPECT_EQ(std::memcmp(word, pWord, sizeof word), 0);
      EXPECT_EQ(std::memcmp(letters, pLetters, sizeof letters), 0);
      EXPECT_EQ(count, pCount);
      EXPECT_EQ(set, pSet);
    }
  }
}

TEST(Compiled, KeepsItsOwnCopyOfAPatternGivenAtRunTime) {
  std::string text = "%d-%d";
  const auto p = compile<std::int32_t, std::int32_t>(text);
  text.assign(1000, 'x');  // the caller's string changes and moves
  std::int32_t a = 0, b = 0;
  const ScanResult r = p.scan("4-5", a, b);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(r.pattern_stop, 5u);
}

TEST(Compiled, RefusesTypesThatDoNotFitInTheWordsOfRuntimePattern) {
  const auto refusal = [](auto compileIt) -> std::string {
    try {
      compileIt();
      return "";
    } catch (const EConvertError& e) {
      return e.what();
    }
  };
  const std::string wrong = "%d %s";
  const std::string message = refusal([&] { (void)compile<double, std::string>(wrong); });
  EXPECT_EQ(message, "Pattern \"%d %s\": directive 1 \"%d\" expects int32_t or uint32_t, but argument 1 is double");
  double real = 0;
  std::string word;
  EXPECT_EQ(refusal([&] { (void)scan("1 a", runtime_pattern(wrong), real, word); }), message);
  EXPECT_EQ(refusal([&] { (void)compile<std::int32_t>(wrong); }),
            "Pattern \"%d %s\": directive 2 \"%s\" needs more arguments than given: it reads argument 2, 1 given");
  EXPECT_EQ(refusal([&] { (void)compile_deformat<std::int32_t>(std::string("%d %d")); }),
            "Pattern \"%d %d\": directive 2 \"%d\" needs more arguments than given: it reads argument 2, 1 given");
  // A null pointer is the empty pattern, which fits no arguments.
  const char* none = nullptr;
  EXPECT_EQ(refusal([&] { (void)compile<>(none); }), "");
  EXPECT_EQ(refusal([&] { (void)compile<std::int32_t>(none); }),
            "Pattern \"\": argument 1 (int) is read by no directive");
}

TEST(Compiled, RunsOverAStreamAsScanDoes) {
  const auto p = compile<std::int32_t, std::int32_t>(std::string("%d%n"));
  TMemoryStream stream;
  stream.Write("  42 rest", 9);
  stream.SetPosition(0);
  std::int32_t value = 0, consumed = -1;
  const ScanResult r = p.scan(stream, value, consumed);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.stored, 2);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(r.pattern_stop, 4u);
}

TEST(Compiled, DeFormatsAsDeformatDoesWithItsSettings) {
  const std::string text = "%d; %.2lf %s";
  const auto p = compile_deformat<std::int32_t, double, char[8]>(text);
  const auto literal = compile_deformat<std::int32_t, double, char[8]>("%d; %.2lf %s");
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = ',';
  const char* const inputs[] = {"7; 2,5 abcdefghij", "7; x", "-3; 0,125 z", ""};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    std::int32_t n = 0, pn = 0, ln = 0;
    double x = 0, px = 0, lx = 0;
    char word[8] = {}, pword[8] = {}, lword[8] = {};
    const ScanResult expected = deformat(settings, input, "%d; %.2lf %s", n, x, word);
    const ScanResult r = p.deformat(settings, input, pn, px, pword);
    const ScanResult l = literal.deformat(settings, input, ln, lx, lword);
    for (const ScanResult* got : {&r, &l}) {
      EXPECT_EQ(got->count, expected.count);
      EXPECT_EQ(got->input_stop, expected.input_stop);
      EXPECT_EQ(got->pattern_stop, expected.pattern_stop);
    }
    EXPECT_EQ(pn, n);
    EXPECT_EQ(ln, n);
    EXPECT_EQ(std::memcmp(&px, &x, sizeof x), 0);
    EXPECT_EQ(std::memcmp(&lx, &x, sizeof x), 0);
    EXPECT_STREQ(pword, word);
    EXPECT_STREQ(lword, word);
  }
  std::int32_t n = 0;
  double x = 0;
  char word[8] = {};
  EXPECT_EQ(p.deformat("1; 2.5 w", n, x, word).count, 3);
  EXPECT_EQ(x, 2.5);
}

}  // namespace
}  // namespace brindle
