// Tests of pattern suggestion: the patterns for sample sets, the proof on every line, grouping accuracy on the log samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "brindle/brindle.h"

namespace brindle {
namespace {

// Checks SuggestPatterns on small sample sets and on larger log samples, with PatternReadsLine as
// a second judge: besides matching the expected text, a suggested pattern has to read the lines
// put in its group. A Suggestion links the two, since group_of_line[k] is the index in groups for
// line k, or a negative number when the line went unread. The log samples add a score for how
// closely the groups follow known templates. Lines are handed over as string_views, so the strings
// behind them must stay alive and unchanged while the views are in use.
std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return std::vector<std::string_view>(lines.begin(), lines.end());
}

std::vector<std::string> Patterns(const Suggestion& s) {
  std::vector<std::string> patterns;
  for (const SuggestedGroup& g : s.groups) patterns.push_back(g.pattern);
  return patterns;
}

TEST(SuggestPatterns, WritesTheTypedPatternEachSampleSetCallsFor) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> patterns;  // largest group first
  };
  // In the first set the shared 2026-12- stays literal while the days 23 and 24 become %d. A
  // directive has to hold the widest value of its column: 4294967295 is 2^32 - 1 and fits %u,
  // 9000000000 needs %lld, and the 15 hexadecimal digits of the first session need %llx. Where one
  // line has 10 and another a lone -, %d would fail on the second, so %s is expected.
  const Case cases[] = {
      {"integers, a word, a real",
       {"2026-12-23 17:47:37 GET /a/b 200 5123 0.0042", "2026-12-24 07:07:38 POST /api 201 87 0.0153"},
       {"2026-12-%d %d:%d:%d %s /%s %d %d %lf"}},
      {"a value past 32 bits, and one past 31 that fits 32 unsigned",
       {"id=7 size=4294967295 at 1", "id=9000000000 size=3 at 2"},
       {"id=%lld size=%u at %d"}},
      {"hexadecimal after 0x, and a sign inside a token",
       {"session 0x14ede63a5a70000 blk_-42", "session 0x1a blk_77"},
       {"session 0x%llx blk_%d"}},
      {"a field up to a separator, kept literal around it",
       {"[client 1.2.3.4] File does not exist: /var/www/a.png", "[client 5.6.7.8] File does not exist: /var/www/b"},
       {"[client %d.%d.%d.%d] File does not exist: /var/www/%s"}},
      {"a quoted text with blanks, and a lone - where a number goes",
       {"\"GET /a HTTP/1.1\" 200 10", "\"POST /b/c HTTP/1.0\" 304 -"},
       {"\"%[^\"]\" %d %s"}},
      {"a free text to the end of the line",
       {"E 12 Disk quota exceeded on /home", "E 13 Connection reset by peer now"},
       {"E %d %[^\n]"}},
      {"two words that part two templates",
       {"job 1 started", "job 2 started", "job 3 finished", "job 4 finished"},
       {"job %d started", "job %d finished"}},
      {"a word with many values is a variable",
       {"Invalid user admin from 1.2.3.4", "Invalid user oracle from 1.2.3.5", "Invalid user pi from 1.2.3.6",
        "Invalid user test from 1.2.3.7", "Invalid user admin from 1.2.3.8"},
       {"Invalid user %s from 1.2.3.%d"}},
      {"a percent sign stays literal", {"load 5% at 1", "load 7% at 2"}, {"load %d%% at %d"}},
      {"month and day names vary as numbers do",
       {"[Sun Dec 04 04:47:44 2005] up", "[Mon Jan 05 14:07:04 2006] up"},
       {"[%[A-Za-z] %[A-Za-z] %d %d:%d:%d %d] up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string_view> lines = Views(c.lines);
    const Suggestion s = SuggestPatterns(lines);
    EXPECT_EQ(Patterns(s), c.patterns);
    EXPECT_EQ(s.unread, 0u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // A negative group cast to size_t would become a huge index, so the test has to stop here
      // before groups is indexed.
      ASSERT_GE(s.group_of_line[k], 0);
      EXPECT_TRUE(PatternReadsLine(s.groups[std::size_t(s.group_of_line[k])].pattern, lines[k], PatternSyntax::Scanf))
          << lines[k];
    }
  }
}

TEST(SuggestPatterns, GivesEachGroupItsCountExampleAndTheColumnsItCanName) {
  const std::vector<std::string> lines = {"uid=0 took 1.5 s {\"user\": 42}", "uid=17 took 0.25 s {\"user\": 7}"};
  const Suggestion s = SuggestPatterns(Views(lines));
  ASSERT_EQ(s.groups.size(), 1u);
  const SuggestedGroup& g = s.groups[0];
  EXPECT_EQ(g.pattern, "uid=%d took %lf s {\"user\": %d}");
  EXPECT_EQ(g.count, 2u);
  EXPECT_EQ(g.example_line, 0u);
  EXPECT_EQ(g.example, lines[0]);
  // The loop below indexes three fields, so a different count must end the test first.
  ASSERT_EQ(g.fields.size(), 3u);
  const std::string_view example = g.example;
  // The name comes from a key next to the value: uid before the equals sign, user from the quoted
  // key. 1.5 follows only the plain word took, so its name stays empty. Offsets count from the
  // start of the example, which puts 1.5 at offset 11 with length 3.
  const std::pair<const char*, const char*> expected[] = {{"uid", "0"}, {"", "1.5"}, {"user", "42"}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(g.fields[k].name, expected[k].first);
    EXPECT_EQ(example.substr(g.fields[k].example_offset, g.fields[k].example_length), expected[k].second);
  }
  EXPECT_EQ(g.fields[1].directive, "%lf");
}

TEST(SuggestPatterns, ReportsBlankLinesAndLinesNoPatternReadsAsUnread) {
  // A zero byte ends scanf's text early, so no scanf pattern reads that line to its end.
  const std::vector<std::string> lines = {"a 1", "", "   ", std::string("b\0 2", 4), "a 2"};
  const Suggestion s = SuggestPatterns(Views(lines));
  // Unread lines keep their place as -1, so the result still lines up with the input index by
  // index.
  EXPECT_EQ(s.group_of_line, (std::vector<std::int32_t>{0, -1, -1, -1, 0}));
  EXPECT_EQ(s.unread, 3u);
  EXPECT_EQ(Patterns(s), std::vector<std::string>{"a %d"});
}

TEST(SuggestPatterns, GivesTheSameGroupsAndPatternsForTheSameLines) {
  // The 300 lines mix seven first words with two verbs, 200 times open and 100 times close, and
  // ids from 0 to 11063. With many candidate groups, a result that hung on an unstable order would
  // have room to show.
  std::vector<std::string> lines;
  for (int k = 0; k < 300; ++k)
    lines.push_back("t" + std::to_string(k % 7) + " " + (k % 3 ? "open" : "close") + " id=" + std::to_string(k * 37));
  const Suggestion a = SuggestPatterns(Views(lines)), b = SuggestPatterns(Views(lines));
  // The patterns are compared as sequences, so the order of the groups must repeat too, not just
  // their content.
  EXPECT_EQ(Patterns(a), Patterns(b));
  EXPECT_EQ(a.group_of_line, b.group_of_line);
}

TEST(SuggestPatterns, WritesDeFormatPatternsThatTheDeFormatEngineReads) {
  const std::vector<std::string> lines = {"n=9000000000 x=1.5 w=abc", "n=-1 x=22.75 w=de"};
  SuggestOptions options;
  options.syntax = PatternSyntax::DeFormat;
  const Suggestion s = SuggestPatterns(Views(lines), options);
  // The same kinds of value are spelled differently for this engine: the 64-bit integer is %Ld
  // instead of %lld, and the real is %f instead of %lf.
  EXPECT_EQ(Patterns(s), std::vector<std::string>{"n=%Ld x=%f w=%s"});
  for (const std::string& line : lines)
    EXPECT_TRUE(PatternReadsLine(s.groups[0].pattern, line, PatternSyntax::DeFormat));
}

TEST(PatternReadsLine, HoldsOnlyWhenTheLineAndPatternAreReadToTheEndWithEveryDirectiveStored) {
  struct Case {
    const char* pattern;
    const char* line;
    PatternSyntax syntax;
    bool reads;
  };
  // The two set patterns differ in one escape: \n in the C++ literal is a real line end, so the
  // set reads through "ab cd", while \\n puts a backslash and an n in the set, which reads "ab c"
  // and leaves the n over. 1e39 is past the largest float, about 3.4e38. An empty pattern reads an
  // empty line because nothing is left over on either side.
  const Case cases[] = {
      {"%d %s", "12 ab", PatternSyntax::Scanf, true},
      {"%d", "12 ab", PatternSyntax::Scanf, false},       // input left over
      {"%d %s x", "12 ab", PatternSyntax::Scanf, false},  // pattern left over
      {"%*d %s", "12 ab", PatternSyntax::Scanf, false},   // a directive that stores nothing
      {"%d %[^\n]", "12 ab cd", PatternSyntax::Scanf, true},
      {"%d %[^\\n]", "12 ab cn", PatternSyntax::Scanf, false},  // a set without backslash and n stops at the n
      {"%f", "1e39", PatternSyntax::Scanf, false},              // EOverflow from the store
      {"%q", "1", PatternSyntax::Scanf, false},                 // a directive the engine cannot carry out
      {"ABC %d", "abc 5", PatternSyntax::DeFormat, true},       // DeFormat compares letters without case
      {"ABC %d", "abc 5", PatternSyntax::Scanf, false},
      {"%d %s", "", PatternSyntax::Scanf, false},
      {"", "", PatternSyntax::Scanf, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatternReadsLine(c.pattern, c.line, c.syntax), c.reads) << c.pattern << " on " << c.line;
  }
}

// The log samples (samples/make_samples.py writes them): each line and its template.
struct Sample {
  std::string kind;
  // Parallel lists: templates[k] belongs to lines[k], so both must have the same length.
  std::vector<std::string> lines, templates;
};

std::vector<Sample> LoadSamples() {
  // The folder is found from the path the compiler was given for this source; if that path is
  // relative, the test depends on the working directory.
  const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "samples";
  std::vector<Sample> samples;
  for (const char* kind : {"apache_access", "apache_error", "hdfs", "syslog", "sshd", "zookeeper", "windows_cbs",
                           "health_app", "proxifier"}) {
    Sample s{kind, {}, {}};
    // A file that cannot be opened raises no error here: getline fails at once and the list stays
    // empty, which the size checks in the test then catch.
    std::ifstream log(dir / (s.kind + ".log")), templates(dir / (s.kind + ".templates"));
    for (std::string line; std::getline(log, line);) s.lines.push_back(line);
    for (std::string line; std::getline(templates, line);) s.templates.push_back(line);
    samples.push_back(std::move(s));
  }
  return samples;
}

// The share of lines whose group is exactly the set of lines sharing their template.
double GroupingAccuracy(const Sample& sample, const Suggestion& s) {
  // Both maps hold sets of line numbers, so a group and a template can be compared as whole sets,
  // whatever the group's number or pattern text.
  std::map<std::string, std::set<std::size_t>> byTemplate;
  std::map<std::int32_t, std::set<std::size_t>> byGroup;
  for (std::size_t k = 0; k < sample.lines.size(); ++k) {
    byTemplate[sample.templates[k]].insert(k);
    if (s.group_of_line[k] >= 0) byGroup[s.group_of_line[k]].insert(k);
  }
  std::size_t right = 0;
  for (std::size_t k = 0; k < sample.lines.size(); ++k) {
    // One stray line costs its whole template: if a template has 10 lines and the groups split
    // them 9 and 1, none of the 10 counts as right. An unread line is missing from its group's set
    // but not from its template's, so it spoils its companions as well.
    if (s.group_of_line[k] >= 0 && byGroup[s.group_of_line[k]] == byTemplate[sample.templates[k]]) ++right;
  }
  // Needs at least one line; the caller checks the sizes before it calls.
  return double(right) / double(sample.lines.size());
}

TEST(SuggestPatterns, GroupsTheLogSamplesByTemplateAtNinetyPercentOnAverageAndEachPatternReadsItsLines) {
  double total = 0;
  const std::vector<Sample> samples = LoadSamples();
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.kind);
    ASSERT_GE(sample.lines.size(), 1900u);
    ASSERT_EQ(sample.lines.size(), sample.templates.size());
    const std::vector<std::string_view> lines = Views(sample.lines);
    const Suggestion s = SuggestPatterns(lines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // An unread line has no pattern to check, but it still lowers the accuracy below.
      if (s.group_of_line[k] < 0) continue;
      ASSERT_TRUE(PatternReadsLine(s.groups[std::size_t(s.group_of_line[k])].pattern, lines[k], PatternSyntax::Scanf))
          << lines[k];
    }
    const double accuracy = GroupingAccuracy(sample, s);
    std::printf("%-14s grouping accuracy %.4f, %zu groups, %zu lines unread\n", sample.kind.c_str(), accuracy,
                s.groups.size(), s.unread);
    total += accuracy;
  }
  // The limit is on the mean, with equal weight for each sample whatever its length. Eight samples
  // at 0.95 and one at 0.60 give about 0.91 and pass, so the printed figures are where a single
  // weak sample shows.
  EXPECT_GE(total / double(samples.size()), 0.90);
}

}  // namespace
}  // namespace brindle
