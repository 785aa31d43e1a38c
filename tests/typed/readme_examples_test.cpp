// Tests that run the README's C++ examples, each as it stands there, and check what they say; the last holds every
// C++ and CMake block of the README to a test that runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brindle/brindle.h"

namespace {

// Each example below is the README's code block as written (the test only
// adds checks, EXPECT_ and ASSERT_ statements, between its lines and after
// it, and what it needs around it); the last test holds them to the README.

TEST(ReadmeExamples, ScanChecksTheVariablesAndGivesACharArrayItsWidth) {
  std::int32_t day = 0;
  std::string month;
  char code[4];
  brindle::ScanResult r = brindle::scan("12 March XYZ1", "%d %s %s", day, month, code);
  // r.count == 3: day == 12, month == "March", code == "XYZ" (a char[4] takes 3 characters and a zero)
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(day, 12);
  EXPECT_EQ(month, "March");
  EXPECT_STREQ(code, "XYZ");
}

TEST(ReadmeExamples, ScanReturnsTheValuesWithTheResult) {
  auto [result, x, y] = brindle::scan<double, double>("x=1.5 y=-2", "x=%lf y=%lf");
  // result.all_stored(), x == 1.5, y == -2.0
  EXPECT_TRUE(result.all_stored());
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, -2.0);
}

TEST(ReadmeExamples, ARunTimePatternIsCheckedWhenTheCallIsMade) {
  const std::string pattern = "%d-%d";  // from a configuration file, say
  std::int32_t from = 0, to = 0;
  brindle::ScanResult r = brindle::scan("3-7", brindle::runtime_pattern(pattern), from, to);  // r.count == 2
  std::string message;
  try {
    r = brindle::scan("3", brindle::runtime_pattern("%hd"), from);  // throws: %hd stores 16 bits
  } catch (const brindle::EConvertError& e) {
    message = e.what();  // Pattern "%hd": directive 1 "%hd" expects int16_t or uint16_t, but argument 1 is int
  }
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(from, 3);
  EXPECT_EQ(to, 7);
  EXPECT_EQ(message, "Pattern \"%hd\": directive 1 \"%hd\" expects int16_t or uint16_t, but argument 1 is int");
}

TEST(ReadmeExamples, AViewIsReadWithinItsBounds) {
  const std::string_view line = std::string_view("42,17,9").substr(0, 5);  // "42,17"
  std::int32_t a = 0, b = 0, c = 0;
  auto r = brindle::scan(line, "%d,%d,%d", a, b, c);  // r.count == 2, r.input_stop == 5, c untouched
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.input_stop, 5u);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, 17);
  EXPECT_EQ(c, 0);
}

TEST(ReadmeExamples, DeformatReadsSettingsGivenFirstAndAnAsteriskWidth) {
  brindle::TFormatSettings german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  brindle::Extended amount = 0;
  std::int32_t id = 0;
  auto r = brindle::deformat(german, "1.234,5 123456", "%n %*d", amount, 5, id);
  // r.count == 2: amount == 1234.5, id == 12345 (five characters)
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(amount, 1234.5L);
  EXPECT_EQ(id, 12345);
}

TEST(ReadmeExamples, ACompiledPatternIsCheckedOnceAndRunsOnEveryLine) {
  const std::string text = "%d %s";  // from a configuration file, say
  auto p = brindle::compile<std::int32_t, std::string>(text);
  std::int32_t day = 0;
  std::string month;
  for (std::string_view line : {"12 March", "3 May"}) {
    if (!p.scan(line, day, month).all_stored()) break;
  }
  // day == 3, month == "May"; compile<double, std::string>(text) throws as runtime_pattern does
  EXPECT_EQ(day, 3);
  EXPECT_EQ(month, "May");
  EXPECT_THROW(((void)brindle::compile<double, std::string>(text)), brindle::EConvertError);
}

TEST(ReadmeExamples, ListDirectivesGivesEachDirectiveAndWhatItStores) {
  std::vector<brindle::PatternDirective> list =
      brindle::ListDirectives("%d %*s %5[a-z]", brindle::PatternSyntax::Scanf);
  // 3 directives: "%d" stores StoredType::Int32 into argument 0, "%*s" nothing,
  // "%5[a-z]" StoredType::Text into argument 1
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].stores, brindle::StoredType::Int32);
  EXPECT_EQ(list[0].argument, 0);
  EXPECT_EQ(list[1].stores, brindle::StoredType::None);
  EXPECT_EQ(list[2].stores, brindle::StoredType::Text);
  EXPECT_EQ(list[2].argument, 1);
  EXPECT_EQ(list[2].width, 5);
}

TEST(ReadmeExamples, ExplainSaysWhatEachStepReadAndWhyTheRunStopped) {
  const brindle::CompiledPattern p("%d-%d", brindle::PatternSyntax::Scanf);
  std::int32_t from = 0, to = 0;
  void* const ends[] = {&from, &to};
  const brindle::Explanation e = brindle::Explain(p, "7-x", ends);
  // e.steps: "%d" read input 0-1 and stored 7, "-" matched 1-2, "%d" stopped at 2:
  // brindle::DescribeOutcome(p, "7-x", e, e.steps[2]) == "no field for it here"
  // brindle::StoredValueText(e.steps[0].value) == "7"
  ASSERT_EQ(e.steps.size(), 3u);
  EXPECT_EQ(e.steps[0].input_from, 0u);
  EXPECT_EQ(e.steps[0].input_to, 1u);
  EXPECT_TRUE(e.steps[0].stored);
  EXPECT_EQ(e.steps[1].input_from, 1u);
  EXPECT_EQ(e.steps[1].input_to, 2u);
  EXPECT_EQ(e.steps[2].input_to, 2u);
  EXPECT_EQ(e.stopped_step, 2u);
  EXPECT_EQ(brindle::DescribeOutcome(p, "7-x", e, e.steps[2]), "no field for it here");
  EXPECT_EQ(brindle::StoredValueText(e.steps[0].value), "7");
  EXPECT_EQ(from, 7);
}

TEST(ReadmeExamples, SscanfStoresAndSscanfCoreLeavesBothCursorsWhereItStopped) {
  int day = 0, year = 0;
  char month[16];
  brindle::sscanf("21 December 2026", "%d %15s %d", {&day, month, &year});  // 3
  EXPECT_EQ(brindle::sscanf("21 December 2026", "%d %15s %d", {&day, month, &year}), 3);
  EXPECT_EQ(day, 21);
  EXPECT_STREQ(month, "December");
  EXPECT_EQ(year, 2026);

  // The engine leaves both cursors where it stopped.
  const char* input = "12 apples, 7 pears";
  const char* pattern = "%d apples, %d plums";
  int a = 0, b = 0;
  void* const dest[] = {&a, &b};
  brindle::sscanfCore(input, pattern, dest);  // 2: the texts part at "pears"/"plums", so the input
                                              // cursor rests on "ears" and the pattern cursor on "lums"
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 7);
  EXPECT_STREQ(input, "ears");
  EXPECT_STREQ(pattern, "lums");
}

TEST(ReadmeExamples, DeFormatReadsIntoTypedDestinations) {
  using brindle::TVarRec;
  std::int32_t count = 0;
  brindle::Extended price = 0;
  brindle::AnsiString name("..........");                 // written in its own block, up to its length
  brindle::DeFormat("7 x 1,234.50 widget", "%d x %n %s",  // 3: 7, 1234.5, "widget"
                    {TVarRec::FromPointer(&count), TVarRec::FromExtended(&price), TVarRec::FromAnsiString(name)});
  EXPECT_EQ(count, 7);
  EXPECT_EQ(price, 1234.5L);
  EXPECT_EQ(name, "widget");
  // A longer field is cut at the destination's length, in the same block.
  brindle::AnsiString shorter("...");
  const char* const block = shorter.c_str();
  EXPECT_EQ(brindle::DeFormat("abcdef", "%s", {TVarRec::FromAnsiString(shorter)}), 1);
  EXPECT_EQ(shorter, "abc");
  EXPECT_EQ(shorter.c_str(), block);
}

TEST(ReadmeExamples, TextToCurrencyReadsAnAmountOrRefusesTheText) {
  std::string message;
  try {
    brindle::Currency c = brindle::TextToCurrency("$1,234.56");  // 12345600 ten-thousandths
    EXPECT_EQ(c, 12345600);
    brindle::TextToCurrency("twelve");  // throws EConvertError "'twelve' is not a valid floating point value"
  } catch (const brindle::EConvertError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "'twelve' is not a valid floating point value");
}

// Standard input read from a file for the life of the object.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const std::filesystem::path& file)
      : saved_(::dup(STDIN_FILENO)), opened_(::open(file.c_str(), O_RDONLY)) {
    if (opened_ >= 0) ::dup2(opened_, STDIN_FILENO);
  }
  ~StandardInputFrom() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
    if (opened_ >= 0) ::close(opened_);
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;
  bool Opened() const noexcept { return opened_ >= 0; }

 private:
  int saved_;
  int opened_;
};

std::filesystem::path ScratchFolder(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path dir = std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / name;
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(ReadmeExamples, FscanfReadsAStreamAndAnyDescriptorThroughTHandleStream) {
  brindle::TMemoryStream stream;
  stream.Write("40 41 42", 8);
  stream.Seek(0, brindle::soBeginning);
  int x = 0, y = 0;
  brindle::fscanf(stream, "%d %d", {&x, &y});  // 2; the stream stands just after "41" (position 5)
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 41);
  EXPECT_EQ(stream.Position(), 5);

  const std::filesystem::path numbers = ScratchFolder("readme-stdin") / "numbers.txt";
  WriteFile(numbers, "1 2 3");
  int last = 0;
  {
    const StandardInputFrom file(numbers);
    ASSERT_TRUE(file.Opened());
    {
      // clang-format off
      brindle::THandleStream in(STDIN_FILENO);  // the descriptor stays open; Position() counts bytes read
      while (brindle::fscanf(in, "%d", {&x}) == 1) { /* ... */ }
      // clang-format on
      EXPECT_EQ(in.Position(), 5);
    }
    last = x;
  }
  EXPECT_EQ(last, 3);
}

TEST(ReadmeExamples, Int64TextAndFormat) {
  using brindle::TVarRec;
  brindle::Int64ToDecText(-1);  // "-1"
  EXPECT_EQ(brindle::Int64ToDecText(-1), "-1");
  brindle::Int64ToHexText(255);  // "$FF"
  EXPECT_EQ(brindle::Int64ToHexText(255), "$FF");
  brindle::Int64ToOctText(8);  // "010"
  EXPECT_EQ(brindle::Int64ToOctText(8), "010");
  char text[] = "abc";
  brindle::Extended value = 3.14159L;
  brindle::Currency amount = 12345678;  // 1234.5678
  brindle::Format("%-8s|%5.2f|%m", {TVarRec::FromPChar(text), TVarRec::FromExtended(&value),
                                    TVarRec::FromCurrency(&amount)});  // "abc     | 3.14|$1,234.57"
  EXPECT_EQ(brindle::Format("%-8s|%5.2f|%m",
                            {TVarRec::FromPChar(text), TVarRec::FromExtended(&value), TVarRec::FromCurrency(&amount)}),
            "abc     | 3.14|$1,234.57");
}

// The README's access.log, in a folder made the working one for the life of the object.
class InReadmeFolder {
 public:
  InReadmeFolder() : saved_(std::filesystem::current_path()) {
    const std::filesystem::path dir = ScratchFolder("readme-table");
    WriteFile(dir / "access.log",
              "2026-12-23 17:47:37 GET /a/b 200 5123 0.0042\n2026-12-23 17:47:38 POST /api/v1/users 201 87 0.0153\n"
              "2026-12-23 17:47:38 GET /favicon.ico - 0 0.0001\n2026-12-23 17:47:39 GET /img/logo.png 304 0 0.0003\n");
    std::filesystem::current_path(dir);
  }
  ~InReadmeFolder() { std::filesystem::current_path(saved_); }
  InReadmeFolder(const InReadmeFolder&) = delete;
  InReadmeFolder& operator=(const InReadmeFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

TEST(ReadmeExamples, ReadTableGivesTypedColumnsAndDescribesTheLinesThatDoNotMatch) {
  const InReadmeFolder folder;
  const brindle::TablePlan plan("%*s %*s %s %s %d %d %lf", brindle::PatternSyntax::Scanf);
  const std::vector<std::string> files{"access.log"};
  brindle::Table t = brindle::ReadTable(files, plan, {});
  // t.columns[2]: "5:%d", ColumnType::Int32, t.columns[2].Values<std::int32_t>()[0] == 200
  // t.Summary() == "4 lines read, 3 matched, 1 not matched"; t.stops[0].diagnostic:
  //   access.log:3:39: stopped at directive 5 "%d"
  //   2026-12-23 17:47:38 GET /favicon.ico - 0 0.0001
  //                                         ^
  ASSERT_EQ(t.columns.size(), 5u);
  EXPECT_EQ(t.columns[2].name, "5:%d");
  EXPECT_EQ(t.columns[2].type, brindle::ColumnType::Int32);
  EXPECT_EQ(t.columns[2].Values<std::int32_t>()[0], 200);
  EXPECT_EQ(t.Summary(), "4 lines read, 3 matched, 1 not matched");
  ASSERT_EQ(t.stops.size(), 1u);
  EXPECT_EQ(t.stops[0].diagnostic,
            "access.log:3:39: stopped at directive 5 \"%d\"\n2026-12-23 17:47:38 GET /favicon.ico - 0 0.0001\n"
            "                                      ^\n");
}

TEST(ReadmeExamples, SuggestPatternsGroupsTheLinesAndProvesThePattern) {
  std::vector<std::string_view> lines = {"uid=0 took 1.5 s", "uid=17 took 0.25 s"};
  brindle::Suggestion s = brindle::SuggestPatterns(lines);
  // one group of 2 lines: pattern "uid=%d took %lf s", fields "%d" (named "uid") and "%lf";
  // s.group_of_line[k] is line k's group, -1 for a line no pattern reads
  // the proof alone, for any pattern and line:
  bool read = brindle::PatternReadsLine("uid=%d took %lf s", "uid=3 took 2 s", brindle::PatternSyntax::Scanf);  // true
  ASSERT_EQ(s.groups.size(), 1u);
  EXPECT_EQ(s.groups[0].count, 2u);
  EXPECT_EQ(s.groups[0].pattern, "uid=%d took %lf s");
  ASSERT_EQ(s.groups[0].fields.size(), 2u);
  EXPECT_EQ(s.groups[0].fields[0].directive, "%d");
  EXPECT_EQ(s.groups[0].fields[0].name, "uid");
  EXPECT_EQ(s.groups[0].fields[1].directive, "%lf");
  EXPECT_EQ(s.group_of_line, (std::vector<std::int32_t>{0, 0}));
  EXPECT_TRUE(read);
}

// The lines of a text with their leading blanks taken off, the blank ones dropped.
// The non-blank lines of text, each without its indent and with every run
// of blanks as one: the README lays out its comments by hand, the sources as
// clang-format does.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string kept;
    for (std::size_t k = first; k < line.size(); ++k)
      if (line[k] != ' ' || line[k - 1] != ' ') kept += line[k];
    lines.push_back(kept);
  }
  return lines;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The checks a test puts between a block's lines: EXPECT_ and ASSERT_
// statements, each to the line that ends it. Returns the line after them.
std::size_t AfterChecks(const std::vector<std::string>& lines, std::size_t k) {
  while (k < lines.size() && (lines[k].rfind("EXPECT_", 0) == 0 || lines[k].rfind("ASSERT_", 0) == 0)) {
    while (k < lines.size() && lines[k].back() != ';') ++k;
    ++k;
  }
  return k;
}

// Whether the block's lines stand in the test's lines in order, with only checks between them.
bool Runs(const std::vector<std::string>& test, const std::vector<std::string>& block) {
  for (auto first = std::find(test.begin(), test.end(), block.front()); first != test.end();
       first = std::find(first + 1, test.end(), block.front())) {
    std::size_t k = static_cast<std::size_t>(first - test.begin()) + 1;
    std::size_t matched = 1;
    for (; matched < block.size() && k < test.size(); ++matched) {
      k = AfterChecks(test, k);
      if (k >= test.size() || test[k] != block[matched]) break;
      ++k;
    }
    if (matched == block.size()) return true;
  }
  return false;
}

// The lines of each file under tests/ whose name ends with suffix.
std::vector<std::vector<std::string>> SourcesEndingWith(const std::filesystem::path& tests, const std::string& suffix) {
  std::vector<std::vector<std::string>> sources;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tests)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      sources.push_back(Lines(Read(entry)));
  }
  return sources;
}

// The example of docs/architecture.md's first flow.
TEST(ReadmeExamples, TheArchitecturesTypedScanStoresBothFields) {
  std::int32_t day = 0;
  std::string month;
  brindle::ScanResult r = brindle::scan("12 March", "%d %s", day, month);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(day, 12);
  EXPECT_EQ(month, "March");
}

// Each C++ block of the README and of docs/*.md stands in a *_test.cpp, and
// each CMake block in a CMakeLists.txt of tests/ (the consumer's).
TEST(ReadmeExamples, EveryCppAndCMakeBlockOfTheReadmeIsRunByATest) {
  const std::filesystem::path here = __FILE__;
  const std::filesystem::path tests = here.parent_path().parent_path();
  std::string readme = Read(tests.parent_path() / "README.md");
  for (const auto& entry : std::filesystem::directory_iterator(tests.parent_path() / "docs"))
    if (entry.path().extension() == ".md") readme += Read(entry);
  struct Kind {
    std::string fence;
    std::string files;
    int blocks;
  };
  for (const Kind& kind : {Kind{"```cpp\n", "_test.cpp", 19}, Kind{"```cmake\n", "CMakeLists.txt", 2}}) {
    SCOPED_TRACE(kind.fence);
    const std::vector<std::vector<std::string>> sources = SourcesEndingWith(tests, kind.files);
    ASSERT_FALSE(sources.empty());
    int blocks = 0;
    for (std::size_t at = readme.find(kind.fence); at != std::string::npos; at = readme.find(kind.fence, at)) {
      at += kind.fence.size();
      const std::size_t close = readme.find("```", at);
      const std::vector<std::string> block = Lines(readme.substr(at, close - at));
      at = close + 3;
      ++blocks;
      SCOPED_TRACE("block " + std::to_string(blocks) + ": " + block.front());
      const bool run = std::any_of(sources.begin(), sources.end(), [&](const auto& test) { return Runs(test, block); });
      EXPECT_TRUE(run) << "no test runs the block";
    }
    EXPECT_EQ(blocks, kind.blocks);
  }
}

}  // namespace
