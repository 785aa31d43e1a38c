// Tests of the table reader: typed columns per storing directive, input order on any number of threads, unmatched lines
#include <brindle/brindle.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using brindle::ColumnType;
using brindle::PatternSyntax;
using brindle::ReadTable;
using brindle::Table;
using brindle::TableOptions;
using brindle::TablePlan;

// A column's values as text, one per row: integers in decimal, reals at %.9Lg, texts as they are.
std::vector<std::string> Shown(const brindle::TableColumn& c) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < c.rows; ++r) {
    char text[64];
    // The argument only supplies the type to read. Values lie packed at a stride of
    // ColumnValueSize, and memcpy reads them without assuming that the bytes are aligned for that
    // type.
    const auto at = [&c, r](auto zero) {
      decltype(zero) v;
      std::memcpy(&v, c.bytes.data() + r * brindle::ColumnValueSize(c.type), sizeof v);
      return v;
    };
    switch (c.type) {
      // to_string has no overload for 8-bit types, so the value is promoted to int and prints as a
      // number, not as a character.
      case ColumnType::Int8: out.push_back(std::to_string(at(std::int8_t{}))); break;
      case ColumnType::UInt8: out.push_back(std::to_string(at(std::uint8_t{}))); break;
      case ColumnType::Int16: out.push_back(std::to_string(at(std::int16_t{}))); break;
      case ColumnType::UInt16: out.push_back(std::to_string(at(std::uint16_t{}))); break;
      case ColumnType::Int32: out.push_back(std::to_string(at(std::int32_t{}))); break;
      case ColumnType::UInt32: out.push_back(std::to_string(at(std::uint32_t{}))); break;
      case ColumnType::Int64:
      // Currency is shown as its raw scaled integer, so an amount of 12.5 appears as 125000.
      case ColumnType::Currency: out.push_back(std::to_string(at(std::int64_t{}))); break;
      case ColumnType::UInt64: out.push_back(std::to_string(at(std::uint64_t{}))); break;
      case ColumnType::Single:
        // Nine significant digits are enough to tell any two Single values apart, as are 17 for
        // Double and 21 for Extended. That is why 0.1 shows as 0.100000001 here.
        std::snprintf(text, sizeof text, "%.9g", at(float{}));
        out.push_back(text);
        break;
      case ColumnType::Double:
        std::snprintf(text, sizeof text, "%.17g", at(double{}));
        out.push_back(text);
        break;
      case ColumnType::Extended:
        std::snprintf(text, sizeof text, "%.21Lg", at(static_cast<long double>(0)));
        out.push_back(text);
        break;
      // Texts differ in length, so they are fetched by row through Text and not by the fixed
      // stride used above.
      case ColumnType::Text: out.emplace_back(c.Text(r)); break;
    }
  }
  return out;
}

// The types and columns vectors run in parallel: entry k of each describes column k, and the inner
// vector holds that column's rows from the top.
struct KindCase {
  const char* name;
  PatternSyntax syntax;
  const char* pattern;
  const char* input;
  std::vector<ColumnType> types;
  std::vector<std::vector<std::string>> columns;  // each column's rows
};

TEST(TableReader, GivesEachStoringDirectiveAColumnOfItsTypeWithTheEngineValues) {
  // Values worked out by hand: 300 stored in 8 bits leaves 300 - 256 = 44, and octal 17 is 15. In
  // "skip 12 " the count after the number is 4 + 1 + 2 = 7, and the trailing blank is needed
  // because %n stores nothing once the line is used up. With "%1:d %0:s" the columns follow the
  // order of the directives, not of their argument indexes.
  const PatternSyntax S = PatternSyntax::Scanf, D = PatternSyntax::DeFormat;
  // clang-format off
  const KindCase cases[] = {
      {"signed sizes", S, "%Hd %hd %d %lld", "-1 -300 -70000 -5000000000\n1 2 3 4\n",
       {ColumnType::Int8, ColumnType::Int16, ColumnType::Int32, ColumnType::Int64},
       {{"-1", "1"}, {"-300", "2"}, {"-70000", "3"}, {"-5000000000", "4"}}},
      {"unsigned letters", S, "%Hu %hx %o %llu", "255 ffff 17 18446744073709551615\n",
       {ColumnType::UInt8, ColumnType::UInt16, ColumnType::UInt32, ColumnType::UInt64},
       {{"255"}, {"65535"}, {"15"}, {"18446744073709551615"}}},
      {"integers wrap as the engine stores them", S, "%Hd", "300\n", {ColumnType::Int8}, {{"44"}}},
      {"real sizes", S, "%f %lf %Lf %Hf", "0.1 0.1 0.1 0.5\n",
       {ColumnType::Single, ColumnType::Double, ColumnType::Extended, ColumnType::Double},
       {{"0.100000001"}, {"0.10000000000000001"}, {"0.100000000000000000001"}, {"0.5"}}},
      {"texts of every store", S, "%s %hs %ls %3c %[a-z]", "one two three abcdef\n",
       {ColumnType::Text, ColumnType::Text, ColumnType::Text, ColumnType::Text, ColumnType::Text},
       {{"one"}, {"two"}, {"three"}, {"abc"}, {"def"}}},
      {"suppressed fields and counts", S, "%*s %d%n", "skip 12 \nskip 134 \n",
       {ColumnType::Int32, ColumnType::Int32}, {{"12", "134"}, {"7", "8"}}},
      {"DeFormat numbers, currency and text", D, "%d;%u;%n;%m;%s", "-7;7;1,234.5;12.5;end\n",
       {ColumnType::Int32, ColumnType::UInt32, ColumnType::Extended, ColumnType::Currency, ColumnType::Text},
       {{"-7"}, {"7"}, {"1234.5"}, {"125000"}, {"end"}}},
      {"DeFormat argument indexes", D, "%1:d %0:s", "5 five\n", {ColumnType::Int32, ColumnType::Text},
       {{"5"}, {"five"}}},
      {"DeFormat characters short at the line's end", D, "%d %3c", "1 ab\n2 xyz\n", {ColumnType::Int32, ColumnType::Text},
       {{"1", "2"}, {"ab", "xyz"}}},
  };
  // clang-format on
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TablePlan plan(c.pattern, c.syntax);
    const Table t = ReadTable(c.input, "input", plan, TableOptions{});
    // Has to be an ASSERT, because the loop below indexes the table's columns by the expected
    // count.
    ASSERT_EQ(t.columns.size(), c.types.size());
    // On failure this prints the first stop's diagnostic. The check for an empty list matters
    // because the count and the kept stops are separate.
    EXPECT_EQ(t.unmatched(), 0u) << (t.stops.empty() ? "" : t.stops[0].diagnostic);
    for (std::size_t k = 0; k < c.types.size(); ++k) {
      EXPECT_EQ(t.columns[k].type, c.types[k]) << k;
      EXPECT_EQ(Shown(t.columns[k]), c.columns[k]) << k;
    }
  }
}

TEST(TableReader, NamesColumnsByDirectiveNumberAndText) {
  // Suppressed directives are numbered although they get no column. Here %*s is directive 1, so
  // the two columns are named after directives 2 and 3.
  const TablePlan plan("%*s %d %5[a-z]", PatternSyntax::Scanf);
  ASSERT_EQ(plan.columns().size(), 2u);
  EXPECT_EQ(plan.columns()[0].name, "2:%d");
  EXPECT_EQ(plan.columns()[1].name, "3:%5[a-z]");
  EXPECT_EQ(plan.columns()[1].directive, 3);
}

TEST(TableReader, KeepsInputOrderAndGivesTheSameTableForAnyJobsAndChunks) {
  std::string input;
  for (int i = 0; i < 20000; ++i) {
    input += std::to_string(i) + " w" + std::to_string(i % 97) + (i % 1000 == 999 ? " bad" : "") + "\n";
    if (i % 1000 == 999) input += "x\n";
  }
  const TablePlan plan("%d %s", PatternSyntax::Scanf);
  // The reference runs on one thread and allows more diagnostics than the 20 it needs, so that
  // none is dropped before the comparison.
  TableOptions one;
  one.jobs = 1;
  one.max_diagnostics = 1000;
  const Table reference = ReadTable(input, "in", plan, one);
  EXPECT_EQ(reference.lines_read, 20020u);
  EXPECT_EQ(reference.matched, 20000u);
  ASSERT_EQ(reference.stops.size(), 20u);
  EXPECT_EQ(reference.stops[0].line, 1001u);
  // The chunk sizes run from one byte, shorter than any line, to several hundred lines, so chunk
  // bounds fall inside lines and a wrong split would lose or repeat rows.
  for (const auto& [jobs, chunk] : {std::pair{2u, 100u}, std::pair{8u, 4096u}, std::pair{5u, 1u}}) {
    TableOptions o = one;
    o.jobs = jobs;
    o.chunk_bytes = chunk;
    const Table t = ReadTable(input, "in", plan, o);
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[0].bytes, reference.columns[0].bytes);
    EXPECT_EQ(t.columns[1].bytes, reference.columns[1].bytes);
    // Equal bytes alone would not show that the texts are divided into the same rows, so the
    // offsets are compared too.
    EXPECT_EQ(t.columns[1].offsets, reference.columns[1].offsets);
    ASSERT_EQ(t.stops.size(), reference.stops.size());
    // Each diagnostic contains its line number, so equal texts also show that numbering carries on
    // correctly from chunk to chunk.
    for (std::size_t k = 0; k < t.stops.size(); ++k) EXPECT_EQ(t.stops[k].diagnostic, reference.stops[k].diagnostic);
  }
}

TEST(TableReader, DescribesUnmatchedLinesAsTheCommandDoesAndCountsThemAll) {
  // The two suppressed fields take the date and the time, so the status is directive 5 and the
  // duration directive 7.
  const TablePlan plan("%*s %*s %s %s %d %d %lf", PatternSyntax::Scanf);
  const std::string log = "2026-12-23 17:47:37 GET /a/b 200 5123 0.0042\n"
                          "2026-12-23 17:47:38 GET /favicon.ico - 0 0.0001\n"
                          "2026-12-23 17:47:39 GET /x 200 1 1e999\n"
                          "short\r\n";
  TableOptions o;
  // The limit bounds the diagnostics kept, not the count: three lines fail, two are described, and
  // the summary still reports three.
  o.max_diagnostics = 2;
  const Table t = ReadTable(log, "access.log", plan, o);
  EXPECT_EQ(t.Summary(), "4 lines read, 1 matched, 3 not matched");
  ASSERT_EQ(t.stops.size(), 2u);
  EXPECT_EQ(t.stops[0].diagnostic, "access.log:2:39: stopped at directive 5 \"%d\"\n"
                                   "2026-12-23 17:47:38 GET /favicon.ico - 0 0.0001\n"
                                   "                                      ^\n");
  EXPECT_EQ(t.stops[0].line, 2u);
  // Columns in a table's stops start at 1. The "-" is character 38, and the number scan takes it
  // as a sign before failing, so the stop is at 39. The overflow on the next line points at the
  // start of its field instead, at 34.
  EXPECT_EQ(t.stops[0].column, 39u);
  EXPECT_EQ(t.stops[0].directive, 5);
  EXPECT_EQ(t.stops[1].diagnostic, "access.log:3:34: stopped at directive 7 \"%lf\": Floating point overflow\n"
                                   "2026-12-23 17:47:39 GET /x 200 1 1e999\n"
                                   "                                 ^\n");
}

TEST(TableReader, StopsAtTheFirstUnmatchedLineWhenAsked) {
  const TablePlan plan("%d", PatternSyntax::Scanf);
  std::string input;
  for (int i = 0; i < 5000; ++i) input += i == 3210 ? "x\n" : "1\n";
  TableOptions o;
  o.stop_at_unmatched = true;
  o.chunk_bytes = 64;
  o.jobs = 4;
  const Table t = ReadTable(input, "in", plan, o);
  ASSERT_EQ(t.stops.size(), 1u);
  EXPECT_EQ(t.stops[0].line, 3211u);
  EXPECT_EQ(t.stops[0].diagnostic, "in:3211:1: stopped at directive 1 \"%d\"\nx\n^\n");
  // Only rows before the bad line are kept, and the line count includes that line but none after
  // it, however far the other threads had got.
  EXPECT_EQ(t.columns[0].rows, 3210u);
  EXPECT_EQ(t.lines_read, 3211u);
}

TEST(TableReader, RefusesPatternsItCannotRunNamingTheDirectiveAndWhere) {
  struct Case {
    const char* pattern;
    PatternSyntax syntax;
    const char* message;
    std::size_t offset;
  };
  // The offset points at whatever causes the refusal, which is not the same part each time: the
  // letter q in "%d %q", the percent sign that opens the unclosed set, the asterisk in "%*d", and
  // the repeated index at 6 in "%0:d %0:d".
  const Case cases[] = {
      {"%d %q", PatternSyntax::Scanf, "directive 2 \"%q\" is invalid", 4},
      {"%d %[abc", PatternSyntax::Scanf, "directive 2 \"%[abc\": the scan set has no closing ']'", 3},
      {"%m", PatternSyntax::Scanf, "directive 1 \"%m\": the scanf engine reads no currency amounts (DeFormat does)", 1},
      {"%*d", PatternSyntax::DeFormat,
       "directive 1 \"%*d\": a '*' takes its number from the argument list, and a table has none; write the number "
       "itself",
       1},
      {"%0:d %0:d", PatternSyntax::DeFormat,
       "directive 2 \"%0:d\" takes argument 0, which an earlier directive takes already; each directive stores into "
       "its own",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    try {
      const TablePlan plan(c.pattern, c.syntax);
      // Reached only when the constructor accepts the pattern. Without it, a pattern that is no
      // longer refused would pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const brindle::ETablePattern& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

// A sink that keeps what the line loop hands it.
struct Seen final : brindle::LineReader::Sink {
  // The default limit is too large to reach, so such a sink never asks the loop to stop.
  explicit Seen(brindle::LineReader& r, std::size_t stopAfter = SIZE_MAX) : reader(r), stopAfter(stopAfter) {}
  bool Matched(std::string_view line) override {
    std::string record = "match " + std::string(line) + ":";
    std::vector<brindle::TableValue> values(reader.plan().columns().size());
    // Values are fetched both all at once and one by one, and the two ways must agree in type and
    // content.
    reader.Values(values);
    for (std::size_t c = 0; c < values.size(); ++c) {
      const brindle::TableValue one = reader.Value(c);
      EXPECT_EQ(values[c].type, one.type);
      // Handles text and integer columns only, which is enough for the pattern used with this
      // sink. A pattern with real columns would need another branch.
      record += " " + (one.type == ColumnType::Text ? std::string(one.text) : std::to_string(one.integer));
      if (one.type == ColumnType::Text) {
        EXPECT_EQ(values[c].text, one.text);
      } else {
        EXPECT_EQ(values[c].integer, one.integer);
      }
    }
    log.push_back(record);
    // Returning false tells the line loop to end, here once stopAfter records have been kept.
    return log.size() < stopAfter;
  }
  bool Unmatched(std::string_view line, bool tooLong) override {
    // Each line adds exactly one record, so the log's size plus one is the current line number.
    // This holds only for a sink that is new when the loop starts. A line that is too long is
    // recorded without asking the reader for a stop.
    log.push_back(tooLong ? "too long " + std::string(line)
                          : brindle::StopDiagnostic(reader.plan(), "in", log.size() + 1, line, reader.Stop(line)));
    return log.size() < stopAfter;
  }
  // Held by reference, so the reader must outlive the sink.
  brindle::LineReader& reader;
  std::size_t stopAfter;
  std::vector<std::string> log;
};

TEST(TableReader, HandsEachLineToASinkInOrderWithItsValuesOrItsStop) {
  const TablePlan plan("%[a-z]=%d", PatternSyntax::Scanf);
  brindle::LineReader reader(plan);
  Seen seen(reader);
  // With a limit of 12, the 19-character third line is handed over as too long: it counts as read
  // but not as matched. The input also covers a line ending in a carriage return, which is
  // removed, and a last line without a newline.
  const brindle::LineReader::Lines lines = reader.ReadLines("a=1\nbb=x\r\nthis-line-is-long=3\nc=-4", seen, 12);
  EXPECT_EQ(lines.read, 4u);
  EXPECT_EQ(lines.matched, 2u);
  EXPECT_THAT(seen.log, testing::ElementsAre("match a=1: a 1", "in:2:4: stopped at directive 2 \"%d\"\nbb=x\n   ^\n",
                                             "too long this-line-is-long=3", "match c=-4: c -4"));
  // The same stop as the table gives for that line.
  const Table t = ReadTable("a=1\nbb=x\r\n", "in", plan, {});
  ASSERT_EQ(t.stops.size(), 1u);
  EXPECT_EQ(t.stops[0].diagnostic, seen.log[1]);

  // A sink that says stop ends the loop there.
  Seen first(reader, 1);
  // The scan set takes an empty run at "1", and then the "=" in the pattern meets that "1", so the
  // line does not match. The sink answers false after this first record, and the other two lines
  // are never read.
  EXPECT_EQ(reader.ReadLines("1=1\n2=2\n3=3\n", first).read, 1u);
  EXPECT_EQ(first.log.size(), 1u);
}

TEST(TableReader, GivesTheSpanEachDirectiveReadOfALine) {
  const TablePlan plan("%d, %s %d", PatternSyntax::Scanf);
  brindle::LineReader reader(plan);
  const std::string_view line = "12,  word 7";
  ASSERT_TRUE(reader.Read(line));
  // Before a directive, the pattern's text up to it has been read too (", " takes both blanks).
  const std::size_t spans[][2] = {{0, 2}, {5, 9}, {10, 11}};
  // Directives are indexed from 0 here, while names and diagnostics number them from 1. For the
  // second, the comma at 2 and the blanks at 3 and 4 are passed first, so "word" spans 5 to 9.
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(reader.InputStopBefore(line, k), spans[k][0]);
    EXPECT_EQ(reader.InputStopThrough(line, k), spans[k][1]);
  }
  // A line that did not match says where, and why, in the command's words.
  ASSERT_FALSE(reader.Read("12; word 7"));
  const brindle::LineStop stop = reader.Stop("12; word 7");
  // Unlike the column in a table's stops, this one is a zero-based offset: the ";" stands at index
  // 2, where the pattern wants a comma.
  EXPECT_EQ(stop.column, 2u);
  EXPECT_EQ(brindle::DescribeStop(plan, stop), "stopped at \", \" before directive 2 \"%s\"");
}

TEST(TableReader, ReadsADeFormatPrecisionFromTheListAsTheEnginePassesOverIt) {
  // The asterisk in the precision gets no column, so there are two and not three, whereas an
  // asterisk as the width makes a plan refuse the pattern. The plan is a temporary that is gone
  // before the checks below read the table.
  const Table t = ReadTable("12 ab\n", "in", TablePlan("%.*d %s", PatternSyntax::DeFormat), {});
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.matched, 1u);
  EXPECT_EQ(Shown(t.columns[0]), std::vector<std::string>{"12"});
  EXPECT_EQ(Shown(t.columns[1]), std::vector<std::string>{"ab"});
}

TEST(TableReader, CheckedPatternsNameWhatTheCheckRefusesAndWhere) {
  using brindle::CheckIssueKind;
  struct Case {
    const char* pattern;
    PatternSyntax syntax;
    // How many arguments the check may assume. Most rows pass 9, more than they need, so that a
    // shortage cannot hide the issue being tested.
    std::int64_t arguments;
    CheckIssueKind what;
    std::size_t at;      // for the kinds that give it
    std::size_t walked;  // directives walked, the refused one included
  };
  // The width 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits, so it has to be refused
  // before any such narrowing. In "%d %0d" the offset 4 is the place of the zero.
  const Case cases[] = {
      {"%d %s", PatternSyntax::Scanf, 2, CheckIssueKind::None, 0, 2},
      {"%d %0d", PatternSyntax::Scanf, 9, CheckIssueKind::WidthOutOfRange, 4, 2},
      {"%4294967297s", PatternSyntax::Scanf, 9, CheckIssueKind::WidthOutOfRange, 1, 1},
      {"%d %s", PatternSyntax::Scanf, 1, CheckIssueKind::NeedsMoreArguments, 0, 2},
      {"%[ab", PatternSyntax::Scanf, 9, CheckIssueKind::ScanSetNotClosed, 0, 1},
      {"%m", PatternSyntax::Scanf, 9, CheckIssueKind::CurrencyNotConverted, 0, 1},
      {"%*:d", PatternSyntax::DeFormat, 9, CheckIssueKind::IndexFromArgument, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const brindle::PatternCheck check =
        brindle::CheckPattern(brindle::CompiledPattern(c.pattern, c.syntax), c.arguments);
    EXPECT_EQ(check.issue.what, c.what);
    if (c.what == CheckIssueKind::WidthOutOfRange) {
      EXPECT_EQ(check.issue.at, c.at);
    }
    EXPECT_EQ(check.directives.size(), c.walked);
  }
  // The first asterisk that takes a number from the list, and the letter, of each directive.
  const brindle::PatternCheck check =
      brindle::CheckPattern(brindle::CompiledPattern("%5d %*s", PatternSyntax::DeFormat), 9);
  ASSERT_EQ(check.directives.size(), 2u);
  // Offsets count from the start of the pattern, where a directive has its percent sign at the
  // earliest. Zero can therefore mean that no asterisk takes a number, as for "%5d", while the one
  // in "%*s" is at 5.
  EXPECT_EQ(check.directives[0].list_number_at, 0u);
  EXPECT_EQ(check.directives[0].letter_at, 2u);
  EXPECT_EQ(check.directives[1].list_number_at, 5u);
  EXPECT_EQ(check.directives[1].letter_at, 6u);
  EXPECT_TRUE(brindle::IsTypeLetter('d'));
  EXPECT_FALSE(brindle::IsTypeLetter('q'));
}

TEST(TableReader, NamesAFileItCannotOpen) {
  const TablePlan plan("%d", PatternSyntax::Scanf);
  // The path lies in a directory that is not expected to exist, so opening it fails with the
  // system's "No such file or directory", which the message must carry after the path.
  const std::vector<std::string> paths{"/nonexistent/brindle-table"};
  try {
    (void)ReadTable(std::span<const std::string>(paths), plan, TableOptions{});
    ADD_FAILURE() << "no exception";
  } catch (const brindle::EFOpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file /nonexistent/brindle-table: No such file or directory");
  }
}

}  // namespace
