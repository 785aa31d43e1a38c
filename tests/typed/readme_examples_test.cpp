// Tests that run the README's examples of the typed layer, each as it stands there, and check what they say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brindle/brindle.h"

namespace {

// Each example below is the README's code block as written (the test only
// adds the checks after it); the last test holds them to the README.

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
  const std::string pattern = "%d-%d";   // from a configuration file, say
  std::int32_t from = 0, to = 0;
  brindle::ScanResult r = brindle::scan("3-7", brindle::runtime_pattern(pattern), from, to);   // r.count == 2
  std::string message;
  try {
    r = brindle::scan("3", brindle::runtime_pattern("%hd"), from);   // throws: %hd stores 16 bits
  } catch (const brindle::EConvertError& e) {
    message = e.what();   // Pattern "%hd": directive 1 "%hd" expects int16_t or uint16_t, but argument 1 is int
  }
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(from, 3);
  EXPECT_EQ(to, 7);
  EXPECT_EQ(message, "Pattern \"%hd\": directive 1 \"%hd\" expects int16_t or uint16_t, but argument 1 is int");
}

TEST(ReadmeExamples, AViewIsReadWithinItsBounds) {
  const std::string_view line = std::string_view("42,17,9").substr(0, 5);   // "42,17"
  std::int32_t a = 0, b = 0, c = 0;
  auto r = brindle::scan(line, "%d,%d,%d", a, b, c);   // r.count == 2, r.input_stop == 5, c untouched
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
  const std::string text = "%d %s";   // from a configuration file, say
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

// The lines of a text with their leading blanks taken off, the blank ones dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) lines.push_back(line.substr(first));
  }
  return lines;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReadmeExamples, AreTheCodeBlocksOfTheReadmesTypedSection) {
  const std::filesystem::path here = __FILE__;
  const std::string readme = Read(here.parent_path().parent_path().parent_path() / "README.md");
  const std::vector<std::string> mine = Lines(Read(here));
  const std::size_t start = readme.find("### Typed scanning");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = readme.find("\n### ", start + 1);
  const std::string section = readme.substr(start, end - start);
  int blocks = 0;
  for (std::size_t at = section.find("```cpp\n"); at != std::string::npos; at = section.find("```cpp\n", at)) {
    at += 7;
    const std::size_t close = section.find("```", at);
    const std::vector<std::string> block = Lines(section.substr(at, close - at));
    at = close + 3;
    ++blocks;
    SCOPED_TRACE("block " + std::to_string(blocks) + ": " + block.front());
    const auto found = std::search(mine.begin(), mine.end(), block.begin(), block.end());
    EXPECT_NE(found, mine.end()) << "the block is not run by a test here";
  }
  EXPECT_EQ(blocks, 7);
}

}  // namespace
