// The table reader against brindle-scan on the same lines: the same lines matched, values and diagnostics byte for byte
#include <brindle/brindle.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"

namespace brindle::cli {
namespace {

using testing::RunProcess;
using testing::ScanExecutable;
using testing::TempFile;

// The TSV brindle-scan writes for the integer and text columns of a table
// (texts in these cases need no escapes).
std::string Records(const Table& t) {
  std::string out;
  // Only matched lines have a row, so r counts matches, not input lines.
  for (std::size_t r = 0; r < t.matched; ++r) {
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
      const TableColumn& c = t.columns[k];
      if (k != 0) out += '\t';
      switch (c.type) {
        case ColumnType::Int32: out += std::to_string(c.Values<std::int32_t>()[r]); break;
        case ColumnType::UInt32: out += std::to_string(c.Values<std::uint32_t>()[r]); break;
        case ColumnType::Int64: out += std::to_string(c.Values<std::int64_t>()[r]); break;
        case ColumnType::Text: out += c.Text(r); break;
        // The failure does not end the loop, so the cell stays empty and the comparison after it
        // fails too.
        default: ADD_FAILURE() << "no TSV form here for " << ColumnTypeName(c.type);
      }
    }
    out += '\n';
  }
  return out;
}

TEST(TableAgreement, MatchesTheLinesTheCommandMatchesAndWordsEveryStopAsItDoes) {
  struct Case {
    bool deformat;
    const char* pattern;
    std::string input;
  };
  // The length 13 keeps the text past the embedded zero byte; built from the bare literal, the
  // string would end after "7ab\n7".
  const Case cases[] = {
      {false, "%*s %*s %s %s %d %d", "a b GET / 200 5\na b GET /x - 0\nnothing\n\n"},
      {false, "id=%d name=%s", "id=1 name=x\nid=2 nom=y\nid=\xff name=z\nid=3\n"},
      {false, "%d,%d%n", "1,2\n1,2,\n1;2\n"},
      {false, "%d %%done %d", "1 %done 2\n1 %dome 2\n1 done 2\n"},
      {false, "%5s|%*d|%lld", "abcdefg|1|2\nab|x|3\nab|1|99999999999\n"},
      {false, "%d%s", std::string("7ab\n7\0b\n8 cd\n", 13)},
      {true, "%d;%s", "1;a\nx;b\n2;\n"},
      {true, "%1:s %0:d", "word 12\nword twelve\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Both readers get this one path, so a file name inside a diagnostic reads the same on both
    // sides.
    const TempFile file(c.input);
    std::vector<std::string> argv = {ScanExecutable(), "-q", "-j1"};
    if (c.deformat) argv.push_back("--deformat");
    argv.push_back(c.pattern);
    argv.push_back(file.Path());
    const testing::ProcessResult command = RunProcess(argv);

    const TablePlan plan(c.pattern, c.deformat ? PatternSyntax::DeFormat : PatternSyntax::Scanf);
    TableOptions options;
    // The longest case has four lines, so this limit leaves room for a diagnostic from each of
    // them.
    options.max_diagnostics = 100;
    const std::vector<std::string> paths{file.Path()};
    const Table t = ReadTable(std::span<const std::string>(paths), plan, options);
    std::string diagnostics;
    // Joined with nothing between them: each diagnostic has to bring its own line end to equal the
    // command's error output.
    for (const TableStop& s : t.stops) diagnostics += s.diagnostic;
    EXPECT_EQ(diagnostics, command.Err);
    EXPECT_EQ(Records(t), command.Out);
    // The command exits with 0 only when every line matched; the first case, with its "nothing"
    // line and its empty line, expects 1.
    EXPECT_EQ(command.ExitCode, t.unmatched() == 0 ? 0 : 1);
  }
}

}  // namespace
}  // namespace brindle::cli
