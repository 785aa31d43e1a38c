// Tests of the record writers: fields and escaping in TSV, CSV and JSON Lines, and the header.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <brindle/real48.h>

#include "cli/record_writer.h"

namespace brindle::cli {
namespace {

// A fresh buffer and writer per call leave nothing from an earlier record in the result. It is
// copied into a string because out ends with the function.
std::string Write(OutputFormat format, const std::vector<FieldValue>& fields) {
  OutputBuffer out;
  RecordWriter(format).WriteRecord(fields, out);
  return std::string(out.View());
}

FieldValue Text(std::string_view t) { return FieldValue::OfText(t); }

// The 6-byte Real nearest v, as the scan gives it to the writers.
FieldValue Real48Field(long double v) {
  // The trip through six bytes rounds v to what a 6-byte Real can hold, so the double passed on is
  // usually not the double nearest v. The table still expects 1.1 for 1.1L, which holds only if
  // the writer picks its digits for the 6-byte precision and not for a double's.
  unsigned char bytes[6];
  StoreReal48(v, bytes);
  return FieldValue::OfReal48(static_cast<double>(LoadReal48(bytes)));
}

// One list of fields is written in all three formats, so a row shows where their rules part.
// Control characters and broken UTF-8 pass unchanged through TSV and CSV, while JSON turns each
// bad byte into its own U+FFFD: the cut sequence E2 82 gives two of them, the surrogate ED A0 80
// three. Texts that hold a zero byte are built with an explicit length, since a plain literal
// would end there.
TEST(RecordWriter, WritesEachFieldKindAndEscapesTextByTheFormatsRules) {
  struct Case {
    const char* what;
    std::vector<FieldValue> fields;
    std::string tsv, csv, jsonl;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // clang-format off
  const Case cases[] = {
      {"plain fields", {Text("GET"), FieldValue::OfSigned(-200), FieldValue::OfDouble(0.0042)},
       "GET\t-200\t0.0042\n", "GET,-200,0.0042\r\n", "[\"GET\",-200,0.0042]\n"},
      {"no fields", {}, "\n", "\r\n", "[]\n"},
      {"empty text", {Text(""), Text("")}, "\t\n", ",\r\n", "[\"\",\"\"]\n"},
      // An empty line would be a record of no fields to a CSV reader.
      {"a single empty field", {Text("")}, "\n", "\"\"\r\n", "[\"\"]\n"},
      {"tab, line ends and backslash", {Text("a\tb\nc\rd\\e")},
       "a\\tb\\nc\\rd\\\\e\n", "\"a\tb\nc\rd\\e\"\r\n", "[\"a\\tb\\nc\\rd\\\\e\"]\n"},
      {"comma and quotes", {Text("say \"hi\", then go")},
       "say \"hi\", then go\n", "\"say \"\"hi\"\", then go\"\r\n", "[\"say \\\"hi\\\", then go\"]\n"},
      {"a long text with a backslash near its end", {Text("0123456789abcdef\\xyz")},
       "0123456789abcdef\\\\xyz\n", "0123456789abcdef\\xyz\r\n", "[\"0123456789abcdef\\\\xyz\"]\n"},
      {"control characters", {Text(std::string_view("\x01\x1f\b\f\0z", 6))},
       std::string("\x01\x1f\b\f\0z\n", 7), std::string("\x01\x1f\b\f\0z\r\n", 8),
       "[\"\\u0001\\u001f\\b\\f\\u0000z\"]\n"},
      {"valid UTF-8", {Text("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80")},
       "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\n", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\r\n",
       "[\"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\"]\n"},
      {"invalid UTF-8: a stray continuation, a cut sequence, an overlong form, a surrogate",
       {Text("a\x80" "b\xE2\x82" "c\xC0\xAF" "d\xED\xA0\x80")},
       "a\x80" "b\xE2\x82" "c\xC0\xAF" "d\xED\xA0\x80\n", "a\x80" "b\xE2\x82" "c\xC0\xAF" "d\xED\xA0\x80\r\n",
       "[\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD" "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"]\n"},
      {"integers of every range", {FieldValue::OfUnsigned(18446744073709551615ull),
                                   FieldValue::OfSigned(std::numeric_limits<std::int64_t>::min())},
       "18446744073709551615\t-9223372036854775808\n", "18446744073709551615,-9223372036854775808\r\n",
       "[18446744073709551615,-9223372036854775808]\n"},
      {"reals of three precisions", {FieldValue::OfSingle(0.1f), FieldValue::OfDouble(0.1), FieldValue::OfExtended(0.1L)},
       "0.1\t0.1\t0.1\n", "0.1,0.1,0.1\r\n", "[0.1,0.1,0.1]\n"},
      {"infinities and NaN", {FieldValue::OfDouble(inf), FieldValue::OfDouble(-inf),
                              FieldValue::OfDouble(std::numeric_limits<double>::quiet_NaN())},
       "INF\t-INF\tNAN\n", "INF,-INF,NAN\r\n", "[\"INF\",\"-INF\",\"NAN\"]\n"},
      {"6-byte Reals, shortest for their own precision", {Real48Field(1.1L), Real48Field(-0.1L)},
       "1.1\t-0.1\n", "1.1,-0.1\r\n", "[1.1,-0.1]\n"},
      {"currency", {FieldValue::OfCurrency(12345600), FieldValue::OfCurrency(-25000), FieldValue::OfCurrency(5)},
       "1234.56\t-2.5\t0.0005\n", "1234.56,-2.5,0.0005\r\n", "[1234.56,-2.5,0.0005]\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Write(OutputFormat::Tsv, c.fields), c.tsv);
    EXPECT_EQ(Write(OutputFormat::Csv, c.fields), c.csv);
    EXPECT_EQ(Write(OutputFormat::JsonLines, c.fields), c.jsonl);
  }
}

// Each byte as TSV writes it, one at a time.
std::string TsvEscaped(std::string_view text) {
  // This slow byte-by-byte version is the reference for the writer's word-wise copying. Comma and
  // quote pass unchanged, as they mean nothing in TSV.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string CsvQuoted(std::string_view text) {
  // A tab or a backslash alone does not call for quotes in CSV.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // An inner quote is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

TEST(RecordWriter, EscapesEachSpecialByteWhereverItFallsInTextsOfEveryLength) {
  // The writers copy plain text a word at a time; a byte to escape may fall
  // in any word, or in the short piece after the last whole word, or both.
  const std::string specials = std::string("\t\n\r\\,\"", 6);
  // Lengths 1 to 40 cover texts shorter than an 8-byte word, whole numbers of such words, and
  // words with a remainder.
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char special : specials) {
        // The second position is for an extra backslash: length means none, length - 1 the last
        // byte, and at / 2 a place at or before the first special. With length 10 and at 6 the
        // backslash is absent, at 9, or at 3. Where both positions coincide, the backslash
        // replaces the special byte.
        for (const std::size_t second : {length, length - 1, at / 2}) {
          std::string text;
          // Neighbouring letters differ, so a byte dropped, doubled or moved by the copying shows
          // up in the comparison.
          for (std::size_t k = 0; k < length; ++k) text += static_cast<char>('a' + k % 26);
          text[at] = special;
          if (second < length) text[second] = '\\';
          // The escaped form keeps the trace on one line even when the text holds a line end.
          SCOPED_TRACE(TsvEscaped(text));
          // A field after a field: the writers must not reach before their own start.
          const std::vector<FieldValue> fields = {FieldValue::OfSigned(7), Text(text)};
          EXPECT_EQ(Write(OutputFormat::Tsv, fields), "7\t" + TsvEscaped(text) + "\n");
          EXPECT_EQ(Write(OutputFormat::Csv, fields), "7," + CsvQuoted(text) + "\r\n");
        }
      }
    }
  }
}

TEST(RecordWriter, WritesTheHeaderAsARecordOfTexts) {
  // The second name holds both a comma and a tab, so it needs treatment in each format: TSV
  // escapes the tab, CSV quotes the name for its comma and leaves the tab raw, and JSON escapes
  // the tab.
  const std::vector<std::string> names = {"1:%d", "2:%[^,\t]"};
  for (const auto& [format, expected] :
       {std::pair{OutputFormat::Tsv, std::string("1:%d\t2:%[^,\\t]\n")},
        std::pair{OutputFormat::Csv, std::string("1:%d,\"2:%[^,\t]\"\r\n")},
        std::pair{OutputFormat::JsonLines, std::string("[\"1:%d\",\"2:%[^,\\t]\"]\n")}}) {
    OutputBuffer out;
    RecordWriter(format).WriteHeader(names, out);
    EXPECT_EQ(out.View(), expected);
  }
}

TEST(RecordWriter, AppendsRecordsOneAfterAnother) {
  OutputBuffer out;
  const RecordWriter writer(OutputFormat::Tsv);
  std::string expected;
  // The 5000 records come to about 126 KB in one buffer, with text lengths running from 0 to 39,
  // so records start at many different offsets.
  for (int k = 0; k < 5000; ++k) {
    const std::string text(static_cast<std::size_t>(k % 40), static_cast<char>('a' + k % 26));
    const FieldValue fields[] = {FieldValue::OfSigned(k), Text(text)};
    writer.WriteRecord(fields, out);
    expected += std::to_string(k) + "\t" + text + "\n";
  }
  // Comparing once at the end also catches a later record that damages an earlier one.
  EXPECT_EQ(out.View(), expected);
}

}  // namespace
}  // namespace brindle::cli
