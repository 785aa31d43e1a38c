// Tests of reading the command line: each option into the command's options, --help, --version and usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace brindle::cli {
namespace {

// Builds an argument vector in memory, runs ParseCommandLine on it and compares the returned
// CommandLine with expected values; no process is started and no input file is opened. Parse is
// the one way in for each test. A result is read by its Run flag first: when it is true, Options
// or, with --suggest, SuggestOptions holds what was asked for. When it is false, Status and either
// Out (help and version) or Err (refusals) hold the answer.
CommandLine Parse(std::vector<std::string> args) {
  // The program name goes in before any pointer is taken, since inserting into args later could
  // move its strings and leave argv dangling.
  args.insert(args.begin(), "brindle-scan");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  // The vector has no null pointer after its last entry, so the count passed here is what bounds
  // it. The strings behind the pointers live until this function returns.
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, ReadsEveryOptionIntoTheOptions) {
  const CommandLine c = Parse({"--deformat", "--locale", "--output=jsonl", "--header", "--jobs=3", "--explain=4",
                               "--quiet", "--chunk-size=100", "--max-line=64K", "%d %s", "a.log", "-", "b.log"});
  // An ASSERT ends the test here, so the options of a refused command line are not compared.
  ASSERT_TRUE(c.Run);
  const ScanOptions& o = c.Options;
  EXPECT_EQ(o.EngineKind, Engine::DeFormat);
  EXPECT_TRUE(o.Locale);
  EXPECT_EQ(o.Format, OutputFormat::JsonLines);
  EXPECT_TRUE(o.Header);
  EXPECT_EQ(o.Jobs, 3u);
  EXPECT_EQ(o.ExplainLines, 4u);
  EXPECT_TRUE(o.Quiet);
  EXPECT_EQ(o.ChunkBytes, 100u);
  // K counts 1024 bytes, so 64K is 64 * 1024 = 65536.
  EXPECT_EQ(o.MaxLineBytes, 65536u);
  EXPECT_EQ(o.Pattern, "%d %s");
  // The first argument that is not an option is the pattern; those after it are the files, in the
  // order given, and a lone hyphen stays in the list as an entry.
  EXPECT_EQ(o.Files, (std::vector<std::string>{"a.log", "-", "b.log"}));
}

TEST(CommandLine, TakesTheDefaultsWhenNoOptionIsGiven) {
  const CommandLine c = Parse({"%d"});
  ASSERT_TRUE(c.Run);
  EXPECT_EQ(c.Options.EngineKind, Engine::Scanf);
  EXPECT_EQ(c.Options.Format, OutputFormat::Tsv);
  EXPECT_FALSE(c.Options.Header || c.Options.Quiet || c.Options.Locale);
  // The default 0 cannot be asked for by hand: --jobs=0 is refused as outside 1 to 1024.
  EXPECT_EQ(c.Options.Jobs, 0u);
  EXPECT_EQ(c.Options.ExplainLines, 0u);
  EXPECT_EQ(c.Options.ChunkBytes, DefaultChunkBytes);
  EXPECT_EQ(c.Options.MaxLineBytes, DefaultMaxLineBytes);
  EXPECT_TRUE(c.Options.Files.empty());
}

TEST(CommandLine, ExplainsTenLinesWhenGivenNoCount) {
  // The %d after a bare --explain stays the pattern and is not taken as the option's count.
  EXPECT_EQ(Parse({"--explain", "%d"}).Options.ExplainLines, 10u);
  EXPECT_EQ(Parse({"-q", "--explain=2", "%d"}).Options.ExplainLines, 2u);
}

TEST(CommandLine, ReadsALineLimitInBytesOrWithAUnitOfKMOrG) {
  struct Case {
    const char* option;
    std::size_t bytes;
  };
  // The units are powers of 1024: 4K is 4096 and 3M is 3 * 1048576 = 3145728. The 2G row shifts a
  // std::size_t because 2 << 30 = 2147483648 does not fit a 32-bit int.
  const Case cases[] = {{"--max-line=1", 1},
                        {"--max-line=1000", 1000},
                        {"--max-line=4K", 4096},
                        {"--max-line=3M", 3u << 20},
                        {"--max-line=2G", std::size_t{2} << 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const CommandLine r = Parse({c.option, "%d"});
    ASSERT_TRUE(r.Run) << r.Err;
    EXPECT_EQ(r.Options.MaxLineBytes, c.bytes);
  }
}

// After the two hyphens nothing is read as an option, so both the pattern and the file name may
// begin with a hyphen.
TEST(CommandLine, TakesAPatternThatLooksLikeAnOptionAfterTwoHyphens) {
  const CommandLine c = Parse({"--", "-%d", "-x.log"});
  ASSERT_TRUE(c.Run);
  EXPECT_EQ(c.Options.Pattern, "-%d");
  EXPECT_EQ(c.Options.Files, std::vector<std::string>{"-x.log"});
}

TEST(CommandLine, ReadsSuggestWithEveryArgumentAnInput) {
  const CommandLine c = Parse({"--suggest", "--sample=50", "--deformat", "--output=jsonl", "-q", "a.log", "b.log"});
  ASSERT_TRUE(c.Run);
  ASSERT_TRUE(c.Suggest);
  const SuggestCommandOptions& s = c.SuggestOptions;
  // With --suggest there is no PATTERN, so a.log, the first plain argument, is a file here.
  EXPECT_EQ(s.Files, (std::vector<std::string>{"a.log", "b.log"}));
  EXPECT_EQ(s.Sample, 50u);
  EXPECT_EQ(s.EngineKind, Engine::DeFormat);
  EXPECT_TRUE(s.Json && s.Quiet);
  // An empty file list is accepted too, unlike a command line without --suggest, which is refused
  // when nothing follows the program name.
  const CommandLine plain = Parse({"--suggest"});
  ASSERT_TRUE(plain.Run);
  EXPECT_TRUE(plain.SuggestOptions.Files.empty());
  EXPECT_EQ(plain.SuggestOptions.Sample, DefaultSampleLines);
  EXPECT_FALSE(plain.SuggestOptions.Json);
}

TEST(CommandLine, ReadsThePatternWithCEscapesAndRefusesOneCWouldNotRead) {
  // The C++ literal doubles each backslash: the argument holds a backslash and an n, and the
  // parsed pattern holds one newline in their place.
  EXPECT_EQ(Parse({"%*s %[^\\n]"}).Options.Pattern, "%*s %[^\n]");
  EXPECT_EQ(Parse({"%[^\\t]\\\\"}).Options.Pattern, "%[^\t]\\");
  const CommandLine bad = Parse({"%d\\q"});
  EXPECT_FALSE(bad.Run);
  EXPECT_EQ(bad.Status, 2);
  // The pattern is echoed as typed, indented by two blanks. The backslash is at offset 2, so the
  // caret follows 2 + 2 = 4 blanks.
  EXPECT_EQ(bad.Err, "brindle-scan: PATTERN: \\q is not an escape; write \\\\ for a backslash\n  %d\\q\n    ^\n");
}

TEST(CommandLine, AnswersHelpAndVersionOnStandardOutputWithStatusZero) {
  const CommandLine help = Parse({"--help"});
  // Run is false here although nothing went wrong; the status is what tells an answered request
  // (0) from a refusal (2).
  EXPECT_FALSE(help.Run);
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("Usage: brindle-scan [OPTIONS] PATTERN [FILE...]"), std::string::npos);
  EXPECT_NE(help.Out.find("--deformat"), std::string::npos);
  EXPECT_NE(help.Out.find("brindle-scan --suggest [OPTIONS] [FILE...]"), std::string::npos);
  EXPECT_NE(help.Out.find("C's escapes are read as in a C string"), std::string::npos);
  const CommandLine version = Parse({"--version"});
  EXPECT_FALSE(version.Run);
  EXPECT_EQ(version.Status, 0);
  // BRINDLE_TEST_VERSION is joined to its neighbours as adjacent literals, so the build must
  // define it as a quoted string.
  EXPECT_EQ(version.Out, "brindle-scan " BRINDLE_TEST_VERSION "\n");
}

TEST(CommandLine, RefusesBadUsageWithStatusTwoAndAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The twenty-digit values exceed the largest 64-bit number, 18446744073709551615, and must be
  // refused rather than wrapped or clamped. Likewise -1 and -5 must not turn into huge unsigned
  // counts.
  const Case cases[] = {
      {{}, "PATTERN is required"},
      {{"--output=xml", "%d"}, "--output: xml not in {tsv,csv,jsonl}"},
      {{"--jobs=0", "%d"}, "--jobs: Value 0 not in range 1 to 1024"},
      {{"--frobnicate", "%d"}, "The following argument was not expected: --frobnicate"},
      {{"--explain=-1", "%d"}, "--explain: -1 is not a whole number of lines"},
      {{"--explain=99999999999999999999", "%d"}, "--explain: 99999999999999999999 is not a whole number of lines"},
      {{"--explain=3x", "%d"}, "--explain: 3x is not a whole number of lines"},
      {{"--max-line=0", "%d"}, "--max-line: 0 is not a size from 1 byte to 1T"},
      {{"--max-line=-5", "%d"}, "--max-line: -5 is not a size from 1 byte to 1T"},
      {{"--max-line=2P", "%d"}, "--max-line: 2P is not a size from 1 byte to 1T"},
      {{"--max-line=99999999999999999999", "%d"}, "--max-line: 99999999999999999999 is not a size from 1 byte to 1T"},
  };
  for (const Case& c : cases) {
    const CommandLine r = Parse(c.args);
    EXPECT_FALSE(r.Run);
    EXPECT_EQ(r.Status, 2);
    // The expected message may stand anywhere in Err, so text around it can change without
    // breaking a row.
    EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // Err begins with the program's name.
    EXPECT_EQ(r.Err.rfind("brindle-scan: ", 0), 0u) << r.Err;
  }
}

}  // namespace
}  // namespace brindle::cli
