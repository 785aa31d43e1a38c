// Tests of brindle-scan --suggest as a user runs it, of suggested patterns pasted back, of escapes in PATTERN, and of the README's example.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"

namespace brindle::cli {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::Scan;
using testing::ScanExecutable;
using testing::TempFile;

const std::filesystem::path TestsDir = std::filesystem::path(__FILE__).parent_path().parent_path();

TEST(SuggestProcess, PrintsTheGroupsLargestFirstWithASummaryAndGrepsStatus) {
  using Case = testing::CommandCase;
  // clang-format off
  const Case cases[] = {
      {"two shapes", {"--suggest"}, "job 1 done\njob 22 done\nuser=ann quota 5.5 MB\n",
       "2 lines  'job %d done'\n    job 1 done\n1 line  'user=ann quota 5.5 MB'\n    user=ann quota 5.5 MB\n",
       "brindle-scan: 3 lines read, 2 patterns, 0 lines no pattern reads\n", 0},
      {"a quote in a pattern, quoted for the shell, and a free text written with its escape", {"--suggest", "-q"},
       "it's 1 a b\nit's 2 c d\n", "", "", 0},
      {"JSON Lines, with a column name", {"--suggest", "--output=jsonl", "-q"}, "uid=1 x\nuid=22 x\n",
       "{\"count\": 2, \"pattern\": \"uid=%d x\", \"example\": \"uid=1 x\", \"columns\": [\"uid\"]}\n", "", 0},
      {"a line no pattern reads", {"--suggest"}, "a 1\n\na 2\n", "2 lines  'a %d'\n    a 1\n",
       "(standard input):2: no suggested pattern reads this line\n\n"
       "brindle-scan: 3 lines read, 1 pattern, 1 line no pattern reads\n", 1},
      {"the sample's size", {"--suggest", "--sample=2", "-q"}, "a 1\na 2\nzzz\n", "2 lines  'a %d'\n    a 1\n", "", 0},
      {"DeFormat's directives", {"--suggest", "--deformat", "-q"}, "x 1.5\nx 2.25\n", "2 lines  'x %f'\n    x 1.5\n", "", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult r = Scan(c.args, c.input);
    if (std::string(c.what).find("quote in a pattern") != std::string::npos) {
      EXPECT_EQ(r.Out, "2 lines  'it'\\''s %d %[^\\n]'\n    it's 1 a b\n");
    } else {
      EXPECT_EQ(r.Out, c.out);
    }
    EXPECT_EQ(r.Err, c.err);
    EXPECT_EQ(r.ExitCode, c.status);
  }
}

TEST(SuggestProcess, AnInputThatCannotBeReadIsNamedAndTheOthersAreStillRead) {
  const TempFile file("a 1\na 2\n");
  const ProcessResult r = Scan({"--suggest", "-q", "/nonexistent/x.log", file.Path()});
  EXPECT_EQ(r.Out, "2 lines  'a %d'\n    a 1\n");
  EXPECT_NE(r.Err.find("brindle-scan: cannot read '/nonexistent/x.log'"), std::string::npos) << r.Err;
  EXPECT_EQ(r.ExitCode, 2);
}

// The pattern of each "N lines  '...'" line of the text output, as the shell would pass it.
std::vector<std::pair<std::size_t, std::string>> PrintedPatterns(const std::string& out) {
  std::vector<std::pair<std::size_t, std::string>> patterns;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("    ", 0) == 0) continue;
    const std::size_t open = line.find("  '");
    std::string quoted = line.substr(open + 3, line.size() - open - 4);
    for (std::size_t at; (at = quoted.find("'\\''")) != std::string::npos;) quoted.replace(at, 4, "'");
    patterns.emplace_back(std::stoul(line.substr(0, line.find(' '))), quoted);
  }
  return patterns;
}

TEST(SuggestProcess, EachPatternPastedBackIntoBrindleScanReadsAsManyLinesAsItsGroupHas) {
  for (const char* kind : {"sshd", "zookeeper", "windows_cbs", "apache_access"}) {
    SCOPED_TRACE(kind);
    const std::string log = (TestsDir / "suggest" / "samples" / (std::string(kind) + ".log")).string();
    const ProcessResult suggested = Scan({"--suggest", "-q", log});
    ASSERT_EQ(suggested.ExitCode, 0) << suggested.Err;
    const auto patterns = PrintedPatterns(suggested.Out);
    ASSERT_FALSE(patterns.empty());
    std::size_t total = 0;
    for (const auto& [count, pattern] : patterns) {
      // A pattern may match lines of a smaller group too (a literal word of its own is a word there).
      const ProcessResult scanned = Scan({pattern, log});
      const std::string summary = scanned.Err.substr(scanned.Err.rfind("brindle-scan: "));
      const std::size_t matched = std::stoul(summary.substr(summary.find(" read, ") + 7));
      EXPECT_GE(matched, count) << pattern;
      total += count;
    }
    EXPECT_EQ(total, 2000u);
  }
}

TEST(SuggestProcess, AMessageFieldWrittenWithBackslashNReadsToTheEndOfTheLine) {
  // Read as written, the set would hold neither a backslash nor an n and cut
  // the message at its first n, while the line counted as matched.
  const std::string line = "081109 203615 148 INFO dfs.DataNode$PacketResponder: PacketResponder 1 for block "
                           "blk_38865049064139660 terminating\n";
  const ProcessResult r = Scan({"-q", "%*s %*s %*s %*s %*s %[^\\n]"}, line);
  EXPECT_EQ(r.Out, "PacketResponder 1 for block blk_38865049064139660 terminating\n");
  EXPECT_EQ(r.ExitCode, 0);
  const ProcessResult tab = Scan({"-q", "%[^\\t]\\t%d"}, "a b\t7\n");
  EXPECT_EQ(tab.Out, "a b\t7\n");
  const ProcessResult bad = Scan({"%d\\q"}, "1\n");
  EXPECT_EQ(bad.Err, "brindle-scan: PATTERN: \\q is not an escape; write \\\\ for a backslash\n  %d\\q\n    ^\n");
  EXPECT_EQ(bad.ExitCode, 2);
}

// The README's --suggest example, run as it is written: each "$ " line of
// its blocks through the shell, in a folder holding auth.log and
// syslog.log, with what follows it up to the next "$ " as its output.
TEST(SuggestProcess, TheReadmeExampleRunsAsTheReadmeShowsIt) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempFile("").Path()).parent_path() /
                                    "readme-suggest";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(TestsDir / "cli" / "readme" / "auth.log", dir / "auth.log",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(TestsDir / "suggest" / "samples" / "syslog.log", dir / "syslog.log",
                             std::filesystem::copy_options::overwrite_existing);
  const std::vector<testing::ReadmeCommand> commands =
      testing::RunReadmeCommands("### Patterns suggested from the lines", dir.string());
  for (const testing::ReadmeCommand& c : commands) EXPECT_EQ(c.Printed, c.Shown) << c.Command;
  EXPECT_EQ(commands.size(), 4u);
}

}  // namespace
}  // namespace brindle::cli
