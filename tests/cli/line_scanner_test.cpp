// Tests of scanning one line: what each pattern stores from each line, as a record in every format, or where it stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/line_scanner.h"
#include "cli/record_writer.h"
#include "format_settings_scope.h"

namespace brindle::cli {
namespace {

// The record a matched line gives in format, or "column N: <stop>" for one
// that did not match.
std::string Outcome(LineScanner& scanner, std::string_view line, OutputFormat format) {
  // Scan leaves the fields in the scanner and returns only whether the line matched and where it
  // stopped, so Value below reads what this call stored.
  const LineResult result = scanner.Scan(line);
  // Column counts from zero and people count from one: "12 x" against "%d %d" stops at offset 3
  // and is reported as column 4. DescribeStop needs the plan as well, since it quotes the
  // directive or literal text that was reached.
  if (!result.Matched)
    return "column " + std::to_string(result.Column + 1) + ": " + DescribeStop(result, scanner.Plan());
  // One value per column of the plan, not per directive: "%d %*d" on "1 2" gives a single value,
  // because a suppressed directive stores nothing.
  std::vector<FieldValue> values(scanner.Plan().Columns().size());
  for (std::size_t c = 0; c < values.size(); ++c) values[c] = scanner.Value(c);
  OutputBuffer out;
  // The record carries its own line end, which the expected texts include: "\n" for TSV and JSON
  // Lines, "\r\n" for CSV.
  RecordWriter(format).WriteRecord(values, out);
  return std::string(out.View());
}

// One line scanned with one pattern, and what Outcome must give for it. The line is a std::string
// rather than a char pointer so that it can hold a zero byte.
struct Row {
  Engine engine;
  const char* pattern;
  std::string line;
  std::string tsv, csv, jsonl;  // csv and jsonl empty: the line does not match, and tsv holds the stop
};

// Scans the line again for each format with the same scanner, so a matching row also shows that
// scanning a line twice gives the same fields.
void Check(const Row& row) {
  SCOPED_TRACE(std::string(row.pattern) + " on " + row.line);
  const CommandPattern plan(row.pattern, row.engine);
  // The separators are read from the global FormatSettings at this moment, so a test has to set up
  // its FormatSettingsScope before it calls Check.
  LineScanner scanner(plan, FormatSettings.DecimalSeparator, FormatSettings.ThousandSeparator);
  EXPECT_EQ(Outcome(scanner, row.line, OutputFormat::Tsv), row.tsv);
  // Empty can stand for "no record" because a real CSV record holds at least its line end: the row
  // with the empty pattern expects "\r\n".
  if (!row.csv.empty()) {
    EXPECT_EQ(Outcome(scanner, row.line, OutputFormat::Csv), row.csv);
  }
  if (!row.jsonl.empty()) {
    EXPECT_EQ(Outcome(scanner, row.line, OutputFormat::JsonLines), row.jsonl);
  }
}

TEST(LineScanner, StoresTypedFieldsOfMatchingLinesInEveryFormat) {
  // Held in a named variable so that it lasts for the whole test. The expected texts count on '.'
  // as decimal and ',' as thousand separator, as where "1,234.50" is stored as 1234.5.
  const FormatSettingsScope settings(FormatSettingsScope::FromDefaults);
  // Some values change on the way in: 300 through %Hd keeps its low 8 bits, 300 - 256 = 44, and -1
  // through %u becomes 4294967295. TSV escapes tabs and backslashes, CSV quotes instead, and JSON
  // writes INF and NAN as strings and puts U+FFFD for each byte that is not UTF-8. Columns follow
  // the order of the directives, so "%1:d %0:d" on "1 2" still gives 1 first. Texts with a zero
  // byte are given their length, since a plain literal would end at that byte.
  const Row rows[] = {
      {Engine::Scanf, "%*s %*s %s %s %d %d %lf", "2026-12-23 17:47:37 GET /a/b 200 5123 0.0042",
       "GET\t/a/b\t200\t5123\t0.0042\n", "GET,/a/b,200,5123,0.0042\r\n", "[\"GET\",\"/a/b\",200,5123,0.0042]\n"},
      {Engine::Scanf, "%d %u %x %o %i %i", "-5 -1 ff 17 0x1f 010", "-5\t4294967295\t255\t15\t31\t8\n",
       "-5,4294967295,255,15,31,8\r\n", "[-5,4294967295,255,15,31,8]\n"},
      {Engine::Scanf, "%Hd %hd %Ld %Hu", "300 -1 -9223372036854775808 255", "44\t-1\t-9223372036854775808\t255\n",
       "44,-1,-9223372036854775808,255\r\n", "[44,-1,-9223372036854775808,255]\n"},
      {Engine::Scanf, "%f %lf %Lf %Hf", "0.1 0.1 0.1 0.5", "0.1\t0.1\t0.1\t0.5\n", "0.1,0.1,0.1,0.5\r\n",
       "[0.1,0.1,0.1,0.5]\n"},
      {Engine::Scanf, "%lf %lf %lf", "INF -NAN 1e5000", "INF\t-NAN\tINF\n", "INF,-NAN,INF\r\n",
       "[\"INF\",\"-NAN\",\"INF\"]\n"},
      {Engine::Scanf, "%[^,],%[^,],%s", "a \"b\",c\\d\te,f", "a \"b\"\tc\\\\d\\te\tf\n",
       "\"a \"\"b\"\"\",c\\d\te,f\r\n", "[\"a \\\"b\\\"\",\"c\\\\d\\te\",\"f\"]\n"},
      {Engine::Scanf, "%3c|%c|%5c", "a\tb|\r|xy", "a\\tb\t\\r\txy\n", "a\tb,\"\r\",xy\r\n",
       "[\"a\\tb\",\"\\r\",\"xy\"]\n"},
      {Engine::Scanf, "%hs %ls %2s", "short long abc", "short\tlong\tab\n", "short,long,ab\r\n",
       "[\"short\",\"long\",\"ab\"]\n"},
      {Engine::Scanf, "%d%n %*d%n", "12 34 ", "12\t2\t5\n", "12,2,5\r\n", "[12,2,5]\n"},
      {Engine::Scanf, "%d %*d", "1 2", "1\n", "1\r\n", "[1]\n"},
      {Engine::Scanf, "%s", "caf\xC3\xA9 \xFF", "caf\xC3\xA9\n", "caf\xC3\xA9\r\n", "[\"caf\xC3\xA9\"]\n"},
      {Engine::Scanf, "%s", "\xFF\xFE", "\xFF\xFE\n", "\xFF\xFE\r\n", "[\"\xEF\xBF\xBD\xEF\xBF\xBD\"]\n"},
      {Engine::Scanf, "%d ", "7   ", "7\n", "7\r\n", "[7]\n"},
      {Engine::Scanf, "", "anything", "\n", "\r\n", "[]\n"},
      {Engine::DeFormat, "%d x %n %s %m", "7 x 1,234.50 widget 12.5", "7\t1234.5\twidget\t12.5\n",
       "7,1234.5,widget,12.5\r\n", "[7,1234.5,\"widget\",12.5]\n"},
      {Engine::DeFormat, "%1:d %0:d", "1 2", "1\t2\n", "1,2\r\n", "[1,2]\n"},
      {Engine::DeFormat, "%[^,],%3c", std::string("a\0b,xyz", 7), std::string("a\0b\txyz\n", 8),
       std::string("a\0b,xyz\r\n", 9), "[\"a\\u0000b\",\"xyz\"]\n"},
      {Engine::DeFormat, "%d %5c", "1 ab", "1\tab\n", "1,ab\r\n", "[1,\"ab\"]\n"},
      {Engine::DeFormat, "%d %c", "1 a", "1\ta\n", "1,a\r\n", "[1,\"a\"]\n"},
      {Engine::DeFormat, "ABC %d ", "abc 5", "5\n", "5\r\n", "[5]\n"},
      {Engine::DeFormat, "%M", "($12.50)", "-12.5\n", "-12.5\r\n", "[-12.5]\n"},
  };
  for (const Row& row : rows) Check(row);
}

TEST(LineScanner, SaysWhereALineThatDoesNotMatchStopped) {
  const FormatSettingsScope settings(FormatSettingsScope::FromDefaults);
  // Suppressed directives count in the numbering: in "bad line" the two %*s take both words, so
  // directive 3 fails at column 9, one past the 8 characters. For literal text only the part still
  // unmatched is quoted: "7 plums" agrees with " pears" up to the p, which leaves "ears" at column
  // 15. An overflow is reported at the start of its number, not after it: in "7  1e39" that is
  // column 4.
  const Row rows[] = {
      {Engine::Scanf, "%*s %*s %s %s %d %d %lf", "bad line", "column 9: stopped at directive 3 \"%s\"", "", ""},
      {Engine::Scanf, "%d %d", "12 x", "column 4: stopped at directive 2 \"%d\"", "", ""},
      {Engine::Scanf, "%d apples, %d pears", "12 apples, 7 plums",
       "column 15: stopped at \"ears\" after directive 2 \"%d\"", "", ""},
      {Engine::Scanf, "%d: %d", "1 2", "column 2: stopped at \": \" before directive 2 \"%d\"", "", ""},
      {Engine::Scanf, "%d%%", "5!", "column 2: stopped at \"%%\" after directive 1 \"%d\"", "", ""},
      {Engine::Scanf, "%d %*dx", "1 2y", "column 4: stopped at \"x\" after directive 2 \"%*d\"", "", ""},
      {Engine::Scanf, "%d %*d", "1 ", "column 3: stopped at directive 2 \"%*d\"", "", ""},
      {Engine::Scanf, "%d%n", "12", "column 3: stopped at directive 2 \"%n\"", "", ""},
      {Engine::Scanf, "%d %d", std::string("1 \0 2", 5),
       "column 3: stopped at directive 2 \"%d\" (a zero byte in the line "
       "ends the text for the scanf engine)",
       "", ""},
      {Engine::Scanf, "%f %d", "1e39 2", "column 1: stopped at directive 1 \"%f\": Floating point overflow", "", ""},
      {Engine::Scanf, "%d %f", "7  1e39", "column 4: stopped at directive 2 \"%f\": Floating point overflow", "", ""},
      {Engine::Scanf, "abc", "abd", "column 3: stopped at \"c\"", "", ""},
      {Engine::Scanf, "%d", "", "column 1: stopped at directive 1 \"%d\"", "", ""},
      {Engine::DeFormat, "%d %d", "12", "column 3: stopped at directive 2 \"%d\"", "", ""},
      {Engine::DeFormat, "%d abc", "12", "column 3: stopped at \" abc\" after directive 1 \"%d\"", "", ""},
      {Engine::DeFormat, "%d %d", "12 x", "column 4: stopped at directive 2 \"%d\"", "", ""},
      {Engine::DeFormat, "%hf", "1e39", "column 1: stopped at directive 1 \"%hf\": Floating point overflow", "", ""},
  };
  // With csv and jsonl empty in every row, Check compares only the stop text.
  for (const Row& row : rows) Check(row);
}

TEST(LineScanner, ReusesItsDestinationsAcrossLinesOfAnyLength) {
  // Fields longer than any line before them, then shorter ones: the text
  // destinations grow and nothing of an earlier line shows through.
  const CommandPattern plan("%s %c %[a-z]", Engine::Scanf);
  // Made once, outside the loop: a new scanner for each line would never show text left over from
  // an earlier one.
  LineScanner scanner(plan, '.', ',');
  // The sizes go up and down in turn, so each long line is followed by a short one, where leftover
  // bytes would show, and each short one by a line that may need more room.
  for (const std::size_t n : {1, 300, 5, 100000, 2, 70000}) {
    const std::string word(n, 'w');
    const std::string line = word + " q " + std::string(n, 'z');
    SCOPED_TRACE(n);
    // Stops the test on a line that does not match, as the values compared below would then mean
    // nothing.
    ASSERT_TRUE(scanner.Scan(line).Matched);
    EXPECT_EQ(scanner.Value(0).Text, word);
    EXPECT_EQ(scanner.Value(1).Text, "q");
    EXPECT_EQ(scanner.Value(2).Text, std::string(n, 'z'));
  }
}

}  // namespace
}  // namespace brindle::cli
