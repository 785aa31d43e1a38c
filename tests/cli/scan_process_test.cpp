// Tests of brindle-scan as a user runs it: the real process, its standard output and error, and its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "process_runner.h"

namespace brindle::cli {
namespace {

using testing::ProcessResult;
using testing::RunningProcess;
using testing::RunProcess;
using testing::Scan;
using testing::ScanExecutable;
using testing::TempFile;

// Runs the command through the shell with its streams redirected as given
// after it, e.g. "2>&1" or ">/dev/full".
ProcessResult ScanRedirected(const std::vector<std::string>& args, const std::string& redirections,
                             const std::string& input = {}) {
  // The word after the script becomes $0 and the rest "$@", so the shell passes the arguments on
  // without splitting them or expanding anything in them. The redirections are part of the script
  // text and so do take effect. With exec the command replaces the shell, and the exit code or
  // signal seen by RunProcess is the command's own.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections, ScanExecutable()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, input);
}

// The two starred directives skip date and time, which leaves five stored fields. They still count
// when a diagnostic numbers directives: the first %d is directive 5.
const char* const LogPattern = "%*s %*s %s %s %d %d %lf";

// Each row fixes both streams to the byte. The status is 0 when no line failed, which includes an
// empty input, 1 when a line did not match, and 2 when the pattern or an option is refused.
// Columns count from 1 and the caret stands under the column named: for "3 x" with "%d %d" that is
// column 3. The input with a zero byte is given a length of 6, so that it reaches the command
// whole.
TEST(ScanProcess, WritesRecordsDiagnosticsSummaryAndGrepsStatusForEachCase) {
  using Case = testing::CommandCase;
  // clang-format off
  const Case cases[] = {
      {"every line matches", {LogPattern},
       "2026-12-23 17:47:37 GET /a/b 200 5123 0.0042\n2026-12-23 17:47:38 POST /x 404 12 1.5\n",
       "GET\t/a/b\t200\t5123\t0.0042\nPOST\t/x\t404\t12\t1.5\n",
       "brindle-scan: 2 lines read, 2 matched, 0 not matched\n", 0},
      {"a line does not match", {"%d %d"}, "1 2\n3 x\n5 6\n", "1\t2\n5\t6\n",
       "(standard input):2:3: stopped at directive 2 \"%d\"\n3 x\n  ^\n"
       "brindle-scan: 3 lines read, 2 matched, 1 not matched\n", 1},
      {"quiet: no summary", {"-q", "%d %d"}, "1 2\n3 x\n", "1\t2\n",
       "(standard input):2:3: stopped at directive 2 \"%d\"\n3 x\n  ^\n", 1},
      {"an empty input", {"%d"}, "", "", "brindle-scan: 0 lines read, 0 matched, 0 not matched\n", 0},
      {"the last line without its end", {"-q", "%d"}, "1\n2", "1\n2\n", "", 0},
      {"CR LF line ends", {"-q", "%[^|]|"}, "a|\r\nb|\r\n", "a\nb\n", "", 0},
      {"an empty line", {"-q", "%d"}, "1\n\n2\n", "1\n2\n",
       "(standard input):2:1: stopped at directive 1 \"%d\"\n\n^\n", 1},
      {"a pattern that can never match is refused before input is read", {"%d %q"}, "1 2\n", "",
       "brindle-scan: pattern: directive 2 \"%q\": 'q' is not a type letter\n  %d %q\n      ^\n", 2},
      {"an unclosed scan set", {"%[a-z"}, "abc\n", "",
       "brindle-scan: pattern: directive 1 \"%[a-z\": the scan set has no closing ']'\n  %[a-z\n   ^\n", 2},
      {"a width past 31 bits, which the engine would read as 1", {"%4294967297s"}, "abc\n", "",
       "brindle-scan: pattern: directive 1 \"%4294967297s\": a width must be a number from 1 to 2147483647\n"
       "  %4294967297s\n   ^\n", 2},
      {"a DeFormat width past 31 bits", {"--deformat", "%5000000000d"}, "1\n", "",
       "brindle-scan: pattern: directive 1 \"%5000000000d\": a width must be a number from 1 to 2147483647\n"
       "  %5000000000d\n   ^\n", 2},
      {"a header in TSV", {"-q", "--header", "%d%[\t]"}, "1\t\n", "1:%d\t2:%[\\t]\n1\t\\t\n", "", 0},
      {"CSV, with its header", {"-q", "--output=csv", "--header", "%[^;];%d"}, "a,\"b\";1\n",
       "1:%[^;],2:%d\r\n\"a,\"\"b\"\"\",1\r\n", "", 0},
      {"JSON Lines, with its header", {"-q", "--output=jsonl", "--header", "%s %lf"}, "caf\xC3\xA9\\\" 1e-05\n\xFF 2\n",
       "[\"1:%s\",\"2:%lf\"]\n[\"caf\xC3\xA9\\\\\\\"\",0.00001]\n[\"\xEF\xBF\xBD\",2]\n", "", 0},
      {"DeFormat with its separators", {"-q", "--deformat", "%d x %n %m"}, "7 x 1,234.5 12.50\n", "7\t1234.5\t12.5\n", "",
       0},
      {"a real too large for its destination", {"-q", "%f %d"}, "1e39 1\n", "",
       "(standard input):1:1: stopped at directive 1 \"%f\": Floating point overflow\n1e39 1\n^\n", 1},
      {"a zero byte inside a line", {"-q", "%s %d"}, std::string("ab\0 1\n", 6), "",
       "(standard input):1:3: stopped at directive 2 \"%d\" (a zero byte in the line ends the text for the scanf "
       "engine)\nab\\x00 1\n  ^\n", 1},
      {"an explanation of the first line", {"-q", "--explain=1", "%s %d"}, "GET 200\nPUT x\n", "GET\t200\n",
       "(standard input):1: explain: GET 200\n  directive 1 \"%s\": columns 1-3 \"GET\", stored \"GET\"\n"
       "  directive 2 \"%d\": columns 5-7 \"200\", stored 200\n  matched\n"
       "(standard input):2:5: stopped at directive 2 \"%d\"\nPUT x\n    ^\n", 1},
      {"TSV: a backslash before a text's last 8 bytes", {"-q", "%s"}, "\\abcdefgh\n", "\\\\abcdefgh\n", "", 0},
      {"TSV: a Windows path", {"-q", "%s"}, "C:\\Users\\bob\\Documents\\report.txt\n",
       "C:\\\\Users\\\\bob\\\\Documents\\\\report.txt\n", "", 0},
      {"TSV: a tab and a CR early in a long text", {"-q", "%[^\n]"}, "a\tb\rcdefghijklmnop\n",
       "a\\tb\\rcdefghijklmnop\n", "", 0},
      {"CSV: a record of one empty field", {"-q", "--deformat", "--output=csv", "%[^,],"}, ",\n", "\"\"\r\n", "", 0},
      {"6-byte Reals in their shortest form", {"-q", "%Hf %Hf %Hf"}, "1.1 0.1 -2.5e-10\n", "1.1\t0.1\t-2.5e-10\n", "",
       0},
      {"usage errors", {"--output=xml", "%d"}, "", "",
       "brindle-scan: --output: xml not in {tsv,csv,jsonl}\nRun with --help for more information.\n", 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The streams are collected separately here, so these rows say nothing of the order between
    // records and diagnostics. The tests that redirect with 2>&1 check that.
    const ProcessResult r = Scan(c.args, c.input);
    EXPECT_EQ(r.Out, c.out);
    EXPECT_EQ(r.Err, c.err);
    EXPECT_EQ(r.ExitCode, c.status);
  }
}

TEST(ScanProcess, AnswersHelpAndVersion) {
  const ProcessResult help = Scan({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  // Of the help only two fragments are fixed, so other options and wording can change without
  // touching this test.
  EXPECT_NE(help.Out.find("Usage: brindle-scan [OPTIONS] PATTERN [FILE...]"), std::string::npos);
  EXPECT_NE(help.Out.find("Exit status: 0 every line matched, 1 some line did not, 2 an error"), std::string::npos);
  const ProcessResult version = Scan({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  // BRINDLE_TEST_VERSION must be defined by the build as a string literal, because it is joined to
  // its neighbours at compile time.
  EXPECT_EQ(version.Out, "brindle-scan " BRINDLE_TEST_VERSION "\n");
}

TEST(ScanProcess, NamesAnUnreadableFileReadsTheOthersAndEndsWithStatusTwo) {
  // The two good files stand on either side of the two bad ones, so the 3 in the output proves
  // that reading went on after the errors.
  const TempFile first("1\n2\n"), last("3\nx\n");
  const ProcessResult r = Scan({"%d", first.Path(), "/nonexistent/input.log", "/", last.Path()});
  EXPECT_EQ(r.Out, "1\n2\n3\n");
  // The inputs that cannot be read add nothing to the counts: 4 lines are two from each good file.
  // The failed line is number 2, its place in its own file.
  EXPECT_EQ(r.Err, "brindle-scan: cannot read '/nonexistent/input.log': No such file or directory\n"
                   "brindle-scan: cannot read '/': Is a directory\n" +
                       last.Path() +
                       ":2:1: stopped at directive 1 \"%d\"\nx\n^\n"
                       "brindle-scan: 4 lines read, 3 matched, 1 not matched\n");
  // The line x alone would give 1; an unreadable input outranks it.
  EXPECT_EQ(r.ExitCode, 2);
}

TEST(ScanProcess, CountsLinesPerFileAndReadsStandardInputForAHyphen) {
  // The second file has no final line end, and its 2 must still come out as a record.
  const TempFile a("1\nx\n"), b("y\n2");
  const ProcessResult r = Scan({"-q", "%d", a.Path(), "-", b.Path()}, "z\n");
  EXPECT_EQ(r.Out, "1\n2\n");
  EXPECT_EQ(r.Err, a.Path() +
                       ":2:1: stopped at directive 1 \"%d\"\nx\n^\n"
                       "(standard input):1:1: stopped at directive 1 \"%d\"\nz\n^\n" +
                       b.Path() + ":1:1: stopped at directive 1 \"%d\"\ny\n^\n");
  EXPECT_EQ(r.ExitCode, 1);
}

// A log of lines of many lengths, some of which do not match.
std::string MixedLog(int lines, unsigned seed) {
  // A fixed seed lets a failure be repeated.
  std::mt19937 random(seed);
  std::string log;
  for (int k = 0; k < lines; ++k) {
    // About one line in 13 is a run of 0 to 39 letters g. It has too few fields for LogPattern,
    // and at length 0 it is an empty line.
    if (random() % 13 == 0) {
      log += std::string(random() % 40, 'g') + "\n";
    } else {
      // Path lengths from 1 to 70 characters vary the line lengths, which spreads chunk borders
      // over different places in a line. Every third k gives a CR LF end, so a border can also
      // fall between the two bytes.
      log += "2026-12-23 17:47:" + std::to_string(random() % 60) + " GET /" + std::string(random() % 70, 'p') + " " +
             std::to_string(200 + random() % 300) + " " + std::to_string(random()) + " 0." +
             std::to_string(random() % 10000) + (k % 3 ? "\n" : "\r\n");
    }
  }
  return log + "2026-12-23 00:00:00 END / 1 2 3";  // and no final line end
}

TEST(ScanProcess, GivesByteIdenticalOutputForAnyJobsAndChunksWithLinesAcrossChunkBorders) {
  const std::string log = MixedLog(6000, 11);
  const TempFile file(log);
  // One chunk for the whole file is the reference.
  const ProcessResult whole = Scan({"-j1", "--chunk-size=1073741824", LogPattern, file.Path()});
  // These checks guard the reference itself: if it held few records or no diagnostics, the
  // comparisons below would prove little.
  ASSERT_EQ(whole.ExitCode, 1);
  ASSERT_GT(whole.Out.size(), 100000u);
  ASSERT_NE(whole.Err.find("not matched"), std::string::npos);
  // With a chunk of 1 byte every line longer than that crosses a border, 61 bytes is less than
  // many of the lines, and 4096 holds a good number of them.
  for (const char* chunk : {"--chunk-size=1", "--chunk-size=61", "--chunk-size=4096"}) {
    for (const char* jobs : {"-j1", "-j8"}) {
      SCOPED_TRACE(std::string(chunk) + " " + jobs);
      const ProcessResult fromFile = Scan({jobs, chunk, LogPattern, file.Path()});
      EXPECT_EQ(fromFile.Out, whole.Out);
      EXPECT_EQ(fromFile.Err, whole.Err);
      EXPECT_EQ(fromFile.ExitCode, 1);
      // Standard error is not compared for the piped run, because its diagnostics name "(standard
      // input)" where the reference names the file.
      const ProcessResult streamed = Scan({jobs, chunk, LogPattern}, log);
      EXPECT_EQ(streamed.Out, whole.Out);
      EXPECT_EQ(streamed.ExitCode, 1);
    }
  }
}

TEST(ScanProcess, PutsEachDiagnosticBetweenTheRecordsAroundItWhenBothStreamsGoToOneFile) {
  std::string input, expected;
  for (int k = 0; k < 3000; ++k) {
    input += k % 1000 == 500 ? "x\n" : std::to_string(k) + "\n";
    expected += k % 1000 == 500
                    ? "(standard input):" + std::to_string(k + 1) + ":1: stopped at directive 1 \"%d\"\nx\n^\n"
                    : std::to_string(k) + "\n";
  }
  // Sharing one pipe makes the order between the streams visible. If records were still held back
  // when a diagnostic went out, it would appear too early. The -q keeps the summary out of the
  // expected text.
  const ProcessResult r = ScanRedirected({"-q", "-j4", "--chunk-size=700", "%d"}, "2>&1", input);
  EXPECT_EQ(r.Out, expected);
  EXPECT_EQ(r.ExitCode, 1);
}

TEST(ScanProcess, SurvivesBinaryDataWithZeroBytesAndShowsItSafely) {
  std::mt19937 random(3);
  std::string junk;
  // Roughly one byte in seven is a line end and the others take any value, zero included.
  for (int k = 0; k < 200000; ++k) junk += static_cast<char>(random() % 7 == 0 ? '\n' : random() % 256);
  const TempFile file(junk);
  // The first option leaves the default engine in place and the second selects DeFormat, so both
  // meet the same bytes.
  for (const char* engine : {"--output=jsonl", "--deformat"}) {
    SCOPED_TRACE(engine);
    const ProcessResult r = Scan({engine, "-j4", "--chunk-size=1000", "%s %[^\n]", file.Path()});
    EXPECT_EQ(r.Signal, 0);
    // Whether some line fails depends on the random bytes, so 0 and 1 are both right; 2 would mean
    // an error.
    EXPECT_TRUE(r.ExitCode == 0 || r.ExitCode == 1) << r.ExitCode;
    // Standard error holds no control character but line ends and tabs.
    for (const char c : r.Err) ASSERT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\n' || c == '\t');
    // The expected count is the number of line ends, plus one for a last line without its end:
    // "a\nb" gives 1 + 1 = 2. Zero bytes must neither split a line nor hide the rest of the input.
    const std::size_t lines = static_cast<std::size_t>(std::count(junk.begin(), junk.end(), '\n')) +
                              (junk.back() != '\n');
    EXPECT_NE(r.Err.find("brindle-scan: " + std::to_string(lines) + " lines read"), std::string::npos);
  }
}

TEST(ScanProcess, ScansALineOfAHundredMegabytes) {
  // 100u << 20 is 104857600 bytes.
  const std::string big(100u << 20, 'x');
  const TempFile file("1 " + big + " 2\n3 " + big + "\n");
  const ProcessResult r = Scan({"-j2", "%d %s %d", file.Path()});
  EXPECT_EQ(r.Out, "1\t" + big + "\t2\n");
  // The second line stops at its end; its echo is a window, not the whole line.
  EXPECT_LT(r.Err.size(), 2000u);
  // The second line is "3 " and the long text, 2 + 104857600 bytes, so the missing third field is
  // reported one past them, at column 104857603.
  EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), file.Path() + ":2:104857603: stopped at directive 3 \"%d\"");
  EXPECT_EQ(r.ExitCode, 1);
}

TEST(ScanProcess, EndsQuietlyByBrokenPipeWhenItsReaderGoesAway) {
  std::string log;
  // At 25 bytes a record the output is 5 MB, far more than a pipe holds by default, so the command
  // is still writing when the read end closes.
  for (int k = 0; k < 200000; ++k) log += "2026-12-23 17:47:37 GET /a/b 200 5123 0.0042\n";
  const TempFile file(log);
  for (const bool ignored : {false, true}) {
    for (const char* jobs : {"-j1", "-j8"}) {
      SCOPED_TRACE(std::string(jobs) + (ignored ? ", SIGPIPE ignored" : ""));
      const ProcessResult r =
          testing::RunIntoClosedPipe({ScanExecutable(), jobs, LogPattern, file.Path()}, 100, ignored);
      // One record takes 25 bytes, and the 26th is the G that begins the next.
      EXPECT_EQ(r.Out.substr(0, 26), "GET\t/a/b\t200\t5123\t0.0042\nG");
      // The end by signal is expected even when the process starts with SIGPIPE ignored and its
      // write fails with EPIPE instead, so a parent sees the same ending both ways.
      EXPECT_EQ(r.Signal, SIGPIPE);
      // No -q is given, so this also shows that neither a summary nor a write error is printed.
      EXPECT_EQ(r.Err, "");
    }
  }
}

TEST(ScanProcess, ReportsAFailedWriteWithStatusTwo) {
  // Writes to /dev/full fail with "no space left on device". Only standard output is redirected,
  // so the message still reaches r.Err. The summary is expected to be absent, though -q is not
  // given.
  const ProcessResult r = ScanRedirected({"%d"}, ">/dev/full", "1\n2\n");
  EXPECT_EQ(r.Err, "brindle-scan: write error on standard output: No space left on device\n");
  EXPECT_EQ(r.ExitCode, 2);
}

TEST(ScanProcess, ShowsAProgressBarOnlyOnATerminalForInputsAbove64Megabytes) {
  std::string log;
  // A line is 45 bytes. The loop stops at the first size above 65u << 20 = 68157440 bytes, which
  // the bar shows in decimal units as 68.2 MB.
  const std::string line = "2026-12-23 17:47:37 GET /a/b 200 5123 0.0042\n";
  while (log.size() <= (65u << 20)) log += line;
  const TempFile file(log);
  // The log is made of whole copies of the line, so the division is exact.
  const std::size_t lines = log.size() / line.size();
  const std::string summary = "brindle-scan: " + std::to_string(lines) + " lines read, " + std::to_string(lines) +
                              " matched, 0 not matched";

  const ProcessResult shown = testing::RunWithTerminalStderr({ScanExecutable(), "-j1", LogPattern, file.Path()});
  EXPECT_EQ(shown.ExitCode, 0);
  // Fragments are matched and not whole frames, since how often the bar is drawn and the rate it
  // shows depend on the machine. The last one asks for a time left below ten seconds.
  EXPECT_NE(shown.Err.find("\r["), std::string::npos) << shown.Err;
  EXPECT_NE(shown.Err.find(" MB / 68.2 MB  "), std::string::npos) << shown.Err;
  EXPECT_NE(shown.Err.find("MB/s  0:0"), std::string::npos) << shown.Err;
  // The bar is wiped before the summary takes the line.
  EXPECT_NE(shown.Err.find("\r\x1b[K" + summary), std::string::npos) << shown.Err;

  // The input and the terminal are those that brought up the bar, so -q alone accounts for the
  // silence.
  const ProcessResult quiet = testing::RunWithTerminalStderr({ScanExecutable(), "-q", LogPattern, file.Path()});
  EXPECT_EQ(quiet.Err, "");
  const ProcessResult piped = Scan({LogPattern, file.Path()});
  EXPECT_EQ(piped.Err, summary + "\n");
  const TempFile small("1\n");
  const ProcessResult below = testing::RunWithTerminalStderr({ScanExecutable(), "%d", small.Path()});
  // Looking for a bare bracket rules out both the bar and the erase sequence, which contains one
  // as well.
  EXPECT_EQ(below.Err.find('['), std::string::npos) << below.Err;
}

// The README's examples, run as they are written: each "$ " line of its
// blocks through the shell, in a folder holding access.log and orders.txt,
// with what follows it up to the next "$ " as what it prints.
TEST(ScanProcess, GivesTheOutputTheReadmeShowsForItsExamples) {
  // The sample inputs are found next to this source file, so the source tree must be there when
  // the test runs.
  const std::filesystem::path readme = std::filesystem::path(__FILE__).parent_path() / "readme";
  // The temporary object is removed at once; it serves to learn which folder scratch files go to.
  const std::filesystem::path dir = std::filesystem::path(TempFile("").Path()).parent_path() / "readme-scan";
  std::filesystem::create_directories(dir);
  // The folder stays behind after a run, so the copies must be allowed to replace older ones.
  for (const char* name : {"access.log", "orders.txt"})
    std::filesystem::copy_file(readme / name, dir / name, std::filesystem::copy_options::overwrite_existing);
  const std::vector<testing::ReadmeCommand> commands =
      testing::RunReadmeCommands("## brindle-scan: the engines on the command line", dir.string());
  for (const testing::ReadmeCommand& c : commands) EXPECT_EQ(c.Printed, c.Shown) << c.Command;
  // If the heading changed and no commands were found, the loop above would pass without checking
  // anything. The count prevents that, and has to be updated when the README gains or loses an
  // example.
  EXPECT_EQ(commands.size(), 6u);
}

// The README's Hadoop Streaming mapper, made as the README makes it and run
// as a streaming task runs it: in a folder holding the shipped brindle-scan,
// its split on standard input. It gives what the command gives on the file.
TEST(ScanProcess, RunsAsTheReadmesHadoopStreamingMapper) {
  const std::string heading = "### More than one machine: Hadoop Streaming and Spark";
  const std::string block = testing::ReadmeBlock(heading, "cat > scan-requests.sh");
  // The block first creates the mapper script and then submits a job. It is cut at the submission,
  // so no Hadoop is needed; the two checks that follow read the submission's options as text.
  const std::size_t submit = block.find("\nhadoop jar ");
  ASSERT_NE(submit, std::string::npos) << block;
  EXPECT_NE(block.find("-files /usr/local/bin/brindle-scan,scan-requests.sh"), std::string::npos);
  EXPECT_NE(block.find("-mapper scan-requests.sh"), std::string::npos);

  const std::filesystem::path dir = std::filesystem::path(TempFile("").Path()).parent_path() / "readme-hadoop";
  // Creating the link and copying the split both fail if the target exists, so leftovers of an
  // earlier run have to go first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink(ScanExecutable(), dir / "brindle-scan");
  std::filesystem::copy_file(std::filesystem::path(__FILE__).parent_path() / "readme" / "access.log", dir / "split");
  // Each shell starts afresh, so both scripts need their own change of folder. The && keeps the
  // rest from running in the wrong place if cd fails.
  const std::string in = "cd '" + dir.string() + "' && ";
  // Everything before the job's submission: the mapper script.
  ASSERT_EQ(RunProcess({"/bin/sh", "-c", in + block.substr(0, submit + 1)}).ExitCode, 0);

  const ProcessResult task = RunProcess({"/bin/sh", "-c", in + "exec ./scan-requests.sh < split"});
  std::ifstream split(dir / "split", std::ios::binary);
  // The reference also reads standard input, not the file by name, so that its diagnostics carry
  // the same name as the task's.
  const ProcessResult command = Scan({"-q", "-j1", LogPattern}, std::string(std::istreambuf_iterator<char>(split), {}));
  EXPECT_EQ(task.Out, command.Out);
  EXPECT_EQ(std::count(task.Out.begin(), task.Out.end(), '\n'), 3);
  EXPECT_EQ(task.Err, command.Err);
  // Directive 5 is the first %d, counting the two that skip date and time. Checking the text as
  // well as the equality keeps two empty streams from passing.
  EXPECT_NE(task.Err.find("(standard input):3:39: stopped at directive 5"), std::string::npos) << task.Err;
  EXPECT_EQ(task.ExitCode, 1);
}

// The README's synopsis names only options the command has.
TEST(ScanProcess, HasEveryOptionOfTheReadmesSynopsis) {
  const std::string synopsis =
      testing::ReadmeBlock("## brindle-scan: the engines on the command line", "brindle-scan [");
  ASSERT_FALSE(synopsis.empty());
  const ProcessResult help = RunProcess({ScanExecutable(), "--help"});
  ASSERT_EQ(help.ExitCode, 0);
  std::size_t options = 0;
  // An option is taken to start at a hyphen after a space and to run on through lower-case letters
  // and hyphens. From " --name=value" this takes "--name". If nothing follows it, end is npos and
  // substr takes the rest.
  for (std::size_t at = synopsis.find(" -"); at != std::string::npos; at = synopsis.find(" -", at + 1)) {
    const std::size_t end = synopsis.find_first_not_of("-abcdefghijklmnopqrstuvwxyz", at + 1);
    const std::string option = synopsis.substr(at + 1, end - at - 1);
    // Requiring a space or comma on both sides, except for a comma on both at once, keeps an
    // option from being found inside a longer one, as --head would be in --header.
    const bool named = help.Out.find(" " + option + " ") != std::string::npos ||
                       help.Out.find(" " + option + ",") != std::string::npos ||
                       help.Out.find("," + option + " ") != std::string::npos;
    EXPECT_TRUE(named) << option;
    ++options;
  }
  // A lower bound on the number found shows that the loop did check something.
  EXPECT_GE(options, 11u);
}

}  // namespace
}  // namespace brindle::cli

namespace brindle::cli {
namespace {

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  return dir && *dir ? dir : "/tmp";
}

constexpr auto Patience = std::chrono::seconds(10);  // turns a hang into a failure

TEST(ScanProcess, EndsWithTheLinesReadSoFarAMessageAndStatusTwoWhenItsFileShrinksWhileRead) {
  // As logrotate's copytruncate does to a log: the file is cut to nothing
  // while the command is held on its full output pipe, long before its end.
  std::string log;
  // Each line is 8 bytes, 48 MB in all, so the command cannot have written everything while nobody
  // reads its output.
  constexpr int Lines = 6000000;
  for (int k = 0; k < Lines; ++k) {
    char line[16];
    std::snprintf(line, sizeof line, "%07d\n", k % 10000000);
    log += line;
  }
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    // The file is made anew for each run, since the test destroys its contents.
    const TempFile file(log);
    RunningProcess scan({ScanExecutable(), "-q", jobs, "%d", file.Path()});
    // Output proves that the command has begun to scan. After this wait nothing is read until
    // Finish, so the command comes to a stop on the full pipe, and the cut falls in the middle of
    // its work.
    ASSERT_TRUE(scan.WaitUntil([&] { return !scan.Out().empty(); }, Patience));
    ASSERT_EQ(::truncate(file.Path().c_str(), 0), 0);
    const ProcessResult r = scan.Finish();
    EXPECT_EQ(r.Signal, 0);
    EXPECT_EQ(r.ExitCode, 2);
    // Whole records of the lines before the cut, in order.
    const auto records = static_cast<std::size_t>(std::count(r.Out.begin(), r.Out.end(), '\n'));
    ASSERT_GT(records, 0u);
    // Fewer records than lines confirms that the cut came before the end; otherwise the test would
    // show nothing.
    ASSERT_LT(records, static_cast<std::size_t>(Lines));
    std::string expected;
    for (std::size_t k = 0; k < records; ++k) expected += std::to_string(k) + "\n";
    EXPECT_EQ(r.Out, expected);
    // With 8 bytes to a line, 8 * records is the offset just after the last line written, so the
    // message must agree exactly with the output.
    EXPECT_EQ(r.Err, "brindle-scan: '" + file.Path() + "' shrank from " + std::to_string(log.size()) +
                         " to 0 bytes while it was read; only its lines before byte " + std::to_string(8 * records) +
                         " were scanned\n");
  }
}

TEST(ScanProcess, WritesEachRecordAndDiagnosticOfAPipeOrFifoBeforeTheNextLineIsWritten) {
  // The process id in the name keeps test runs that go on at the same time from sharing a FIFO.
  const std::string fifo = TempDir() + "/brindle-scan-fifo-" + std::to_string(::getpid());
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const bool named : {false, true}) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(std::string(named ? "a FIFO " : "a pipe ") + jobs);
      std::vector<std::string> argv = {ScanExecutable(), "-q", jobs, "%d"};
      if (named) argv.push_back(fifo);
      RunningProcess scan(argv);
      int fd = -1;
      if (named) {
        // The FIFO takes a writer once the command has opened it to read.
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        // Opening a FIFO to write without blocking fails until it has a reader. Trying again until
        // the deadline waits for the command to open it, where a blocking open would hang if it
        // never did.
        while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               std::chrono::steady_clock::now() < deadline) {
          ::usleep(1000);
        }
        ASSERT_GE(fd, 0);
      }
      // ASSERT_EQ needs a function that returns nothing, and leaves just this lambda when it
      // fails. The test itself then stops at the next wait.
      const auto send = [&](const std::string& line) {
        if (named) {
          ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        } else {
          scan.Write(line);
        }
      };
      std::string out;
      // The next line is sent only after the answer to the last has arrived. A command that held
      // its output back until a buffer filled or the input ended would run into the time limit
      // here.
      for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        if (k == 2) {
          send("x\n");
          const std::string stop = (named ? fifo : "(standard input)") + ":3:1: stopped at directive 1 \"%d\"\nx\n^\n";
          ASSERT_TRUE(scan.WaitUntil([&] { return scan.Err() == stop; }, Patience)) << scan.Err();
          continue;
        }
        send(std::to_string(k) + "\n");
        out += std::to_string(k) + "\n";
        ASSERT_TRUE(scan.WaitUntil([&] { return scan.Out() == out; }, Patience)) << scan.Out();
      }
      // Finish closes the command's standard input, which is not what it reads in the named case.
      // Without this close the FIFO would have no end, and Finish would wait for ever.
      if (named) ::close(fd);
      const ProcessResult r = scan.Finish();
      EXPECT_EQ(r.Out, "0\n1\n3\n4\n");
      EXPECT_EQ(r.ExitCode, 1);
    }
  }
  ::unlink(fifo.c_str());
}

TEST(ScanProcess, ReportsALineOverTheLimitWithItsNumberSkipsItAndScansTheRest) {
  const std::size_t limit = 1u << 20;
  // These lie right at the border: limit + 1 bytes is too long, exactly limit is accepted, and
  // limit bytes plus a CR are accepted too, because the CR belongs to the line end.
  const std::string over(limit + 1, '7'), at(limit, '5'), atWithCr = std::string(limit, '6') + "\r";
  const std::string input = "1\n" + over + "\n2\n" + std::string(3 * limit, '8') + "\n" + at + "\n" + atWithCr +
                            "\n3\n" + over;  // the last line without its end
  const std::string out = "1\n2\n" + at + "\n" + std::string(limit, '6') + "\n3\n";
  const auto err = [](const std::string& name) {
    std::string e;
    for (const int line : {2, 4, 8}) {
      e += name + ":" + std::to_string(line) + ": the line is longer than 1048576 bytes (--max-line); skipped\n";
    }
    return e;
  };
  const TempFile file(input);
  for (const char* jobs : {"-j1", "-j4"}) {
    // The chunks are far smaller than a line, equal to the limit, and larger than the whole input
    // of about 7 MB.
    for (const char* chunk : {"--chunk-size=61", "--chunk-size=1048576", "--chunk-size=16777216"}) {
      SCOPED_TRACE(std::string(jobs) + " " + chunk);
      const ProcessResult fromFile = Scan({"-q", "--max-line=1M", jobs, chunk, "%s", file.Path()});
      EXPECT_EQ(fromFile.Out, out);
      EXPECT_EQ(fromFile.Err, err(file.Path()));
      EXPECT_EQ(fromFile.ExitCode, 1);
      const ProcessResult fromPipe = Scan({"-q", "--max-line=1M", jobs, chunk, "%s"}, input);
      EXPECT_EQ(fromPipe.Out, out);
      EXPECT_EQ(fromPipe.Err, err("(standard input)"));
      EXPECT_EQ(fromPipe.ExitCode, 1);
    }
  }
}

// The peak resident memory of a running process, in kB (0 when unknown).
// Read while it runs: once a process has ended, the peak it reports counts
// the memory of the parent it was forked from too.
long PeakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // For "VmHWM:    5120 kB" the number is read from after the colon: stol passes over the blanks
    // and stops before the unit, giving 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

TEST(ScanProcess, HoldsNoMoreOfALineThatNeverEndsThanTheLimit) {
  // 96 MB without a line end, then a line that matches.
  RunningProcess scan({ScanExecutable(), "--max-line=1M", "%d"});
  const std::string zeros(1u << 20, '\0');
  for (int k = 0; k < 96; ++k) scan.Write(zeros);
  scan.Write("\n1\n");
  // Its record out, the command waits for more input: its peak so far is all of the long line's.
  ASSERT_TRUE(scan.WaitUntil([&] { return scan.Out() == "1\n"; }, Patience));
  // This must come before Finish, after which the process is gone.
  const long peak = PeakResidentKb(scan.Pid());
  const ProcessResult r = scan.Finish();
  EXPECT_EQ(r.Err, "(standard input):1: the line is longer than 1048576 bytes (--max-line); skipped\n"
                   "brindle-scan: 2 lines read, 1 matched, 1 not matched\n");
  EXPECT_EQ(r.ExitCode, 1);
  // A peak of 0 means that it could not be read, and would pass the upper bound without proving
  // anything.
  EXPECT_GT(peak, 0);
  // The bound of 48 MB is half the long line, so a command that kept the whole line would exceed
  // it.
  EXPECT_LT(peak, 48 * 1024);
}

TEST(ScanProcess, ShowsAFileNameWithControlCharactersEscapedInItsDiagnostics) {
  const TempFile file("x\n", "-a\nb\x1b[31m.log");
  std::string shown = file.Path();
  // One byte of the name becomes four visible characters. Left raw, the line end would split the
  // diagnostic and the escape sequence would change the terminal's colour.
  shown.replace(shown.find('\n'), 1, "\\x0a");
  shown.replace(shown.find('\x1b'), 1, "\\x1b");
  // The literal is split because a hexadecimal escape takes in all hex digits that follow: the f
  // of file would otherwise become part of \x07.
  const std::string missing = TempDir() + "/no\rsuch\x07"
                                          "file";
  const ProcessResult r = Scan({"-q", "%d", file.Path(), missing});
  EXPECT_EQ(r.Err, shown +
                       ":1:1: stopped at directive 1 \"%d\"\nx\n^\n"
                       "brindle-scan: cannot read '" +
                       TempDir() + "/no\\x0dsuch\\x07file': No such file or directory\n");
  EXPECT_EQ(r.ExitCode, 2);
}

TEST(ScanProcess, CapsWhatAnExplanationEchoesAsTheStopDiagnosticDoes) {
  const std::string big(1u << 20, 'a');
  const ProcessResult r = Scan({"-q", "--explain=1", "%s %d"}, big + " x\n");
  EXPECT_EQ(r.ExitCode, 1);
  // The input has a field of 1 MB that is echoed more than once, so a single echo without a cap
  // would break this bound.
  EXPECT_LT(r.Err.size(), 5000u);
  const std::string cut = std::string(512, 'a') + "...";
  // The inner find gives the end of the first line and the outer one the end of the second, so two
  // whole lines are compared. The text is cut after 512 bytes, but the columns still give the full
  // width, 1-1048576.
  EXPECT_EQ(r.Err.substr(0, r.Err.find('\n', r.Err.find('\n') + 1) + 1),
            "(standard input):1: explain: " + cut +
                "\n"
                "  directive 1 \"%s\": columns 1-1048576 \"" +
                cut + "\", stored \"" + cut + "\"\n");
}

TEST(ScanProcess, PutsEachExplanationBeforeItsLinesRecordAndDiagnosticHoweverTheInputIsCut) {
  const TempFile file("1\nx\n3\n4\n");
  const std::string name = file.Path();
  const std::string first = name + ":1: explain: 1\n  directive 1 \"%d\": columns 1-1 \"1\", stored 1\n  matched\n";
  const std::string second = name + ":2: explain: x\n  stopped at directive 1 \"%d\", column 1\n  not matched\n";
  const std::string stop = name + ":2:1: stopped at directive 1 \"%d\"\nx\n^\n";
  const std::string third = name + ":3: explain: 3\n  directive 1 \"%d\": columns 1-1 \"3\", stored 3\n  matched\n";
  for (const char* jobs : {"-j1", "-j4"}) {
    // A chunk of 5 bytes ends between the 3 and its line end, a chunk of 1 byte cuts everywhere,
    // and the largest holds the whole file.
    for (const char* chunk : {"--chunk-size=1", "--chunk-size=5", "--chunk-size=1048576"}) {
      SCOPED_TRACE(std::string(jobs) + " " + chunk);
      const ProcessResult apart = Scan({"-q", "--explain=3", jobs, chunk, "%d", name});
      EXPECT_EQ(apart.Out, "1\n3\n4\n");
      EXPECT_EQ(apart.Err, first + second + stop + third);
      // The first run checks what each stream holds; this one checks how they interleave, which
      // separate pipes cannot show.
      const ProcessResult together = ScanRedirected({"-q", "--explain=3", jobs, chunk, "%d", name}, "2>&1");
      EXPECT_EQ(together.Out, first + "1\n" + second + stop + third + "3\n4\n");
    }
  }
}

}  // namespace
}  // namespace brindle::cli
