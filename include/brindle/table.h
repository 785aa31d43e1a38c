// Brindle - the table reader: files or a buffer read line by line under one pattern into typed columns, on all cores
#pragma once

// ReadTable scans every line of its inputs under one pattern and keeps, for
// each directive that stores, a column of what it stored on the lines that
// matched, in input order: integers at their size and sign, reals at their
// size, texts as bytes. A line that does not match is counted, and the first
// few are described as brindle-scan describes them:
//
//   access.log:3:39: stopped at directive 5 "%d"
//   2026-12-23 17:47:38 GET /favicon.ico - 0 0.0001
//                                         ^
//
//   const brindle::TablePlan plan("%*s %*s %s %s %d %d %lf", brindle::PatternSyntax::Scanf);
//   brindle::Table t = brindle::ReadTable({"access.log"}, plan, {});
//   const double* seconds = t.columns[4].Values<double>();   // t.columns[4].rows of them
//
// Lines end at LF (a CR before it is dropped); the last may lack one. Large
// inputs are cut into chunks of whole lines, read on `jobs` threads; the
// result is the same for any number of them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/api.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "brindle/pattern.h"

namespace brindle {

// What one column holds per row. Currency is the library's Currency (a
// count of ten-thousandths); a 6-byte Real arrives as the Double that holds
// it exactly; Extended is a long double (16 bytes, the 80-bit value in the
// first ten).
// clang-format off
enum class ColumnType : std::uint8_t {
  Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Extended, Currency, Text,
};
// clang-format on

// Bytes per value of a numeric column type; 0 for Text.
BRINDLE_API std::size_t ColumnValueSize(ColumnType type) noexcept;
// "int32", "uint8", "float64", "longdouble", "currency", "text", ...: the type as numpy would name it.
BRINDLE_API const char* ColumnTypeName(ColumnType type) noexcept;

// The DeFormat argument indexes a table's pattern may name are 0 to MaxTableArguments - 1.
inline constexpr std::int32_t MaxTableArguments = 4096;

// A pattern that cannot fill a table: one no line could match to its end, or
// a DeFormat pattern that needs an argument list. The message names the
// directive; offset() is where in the pattern the fault lies.
class BRINDLE_API ETablePattern : public EConvertError {
 public:
  ETablePattern(const std::string& message, std::size_t offset) : EConvertError(AnsiString(message)), offset_(offset) {}
  const char* ClassName() const noexcept override { return "ETablePattern"; }
  std::size_t offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

// One column of a plan: the storing directive it comes from and what it holds.
struct TablePlanColumn {
  std::string name;        // "3:%d": the directive's number and text, as brindle-scan's header names it
  std::int32_t directive;  // its number, from 1
  ColumnType type;
};

// A pattern read for the table reader: compiled once, its columns laid out.
// Immutable; any number of threads may read with one plan.
class BRINDLE_API TablePlan {
 public:
  // Throws ETablePattern for a pattern no line could match (an invalid
  // directive, an unclosed scan set, %m or %M under Scanf) and, for
  // DeFormat, an asterisk (a number from an argument list), an argument index
  // past 4095 and two directives storing into one argument.
  TablePlan(std::string_view pattern, PatternSyntax syntax);
  TablePlan(const TablePlan&);
  TablePlan& operator=(const TablePlan&);
  ~TablePlan();

  PatternSyntax syntax() const noexcept;
  std::string_view pattern() const noexcept;
  std::span<const TablePlanColumn> columns() const noexcept;

  struct Layout;
  const Layout& layout() const noexcept { return *layout_; }

 private:
  Layout* layout_;
};

// The values of one column, one per matched line.
struct TableColumn {
  std::string name;
  std::int32_t directive = 0;
  ColumnType type = ColumnType::Int32;
  std::size_t rows = 0;
  // Numbers: rows values of ColumnValueSize(type) bytes, one after another.
  // Texts: the characters of every row one after another.
  std::vector<unsigned char> bytes;
  // Texts: rows + 1 offsets into bytes; row r is bytes[offsets[r], offsets[r + 1]).
  std::vector<std::uint64_t> offsets;

  template <class T>
  const T* Values() const noexcept {
    return reinterpret_cast<const T*>(bytes.data());
  }
  std::string_view Text(std::size_t row) const noexcept {
    return {reinterpret_cast<const char*>(bytes.data()) + offsets[row],
            static_cast<std::size_t>(offsets[row + 1] - offsets[row])};
  }
};

// A line that did not match.
struct TableStop {
  std::string source;          // the input's name
  std::uint64_t line = 0;      // from 1, in that input
  std::uint64_t column = 0;    // from 1, in bytes; one past the last byte when the line ran out
  std::int32_t directive = 0;  // the directive not carried out (or that the stopping text precedes); 0 after the last
  // "source:line:column: stopped at ...", the line and a caret under the column, each ended by LF,
  // exactly as brindle-scan shows it on standard error.
  std::string diagnostic;
};

struct TableOptions {
  unsigned jobs = 0;                          // threads; 0 for one per core
  std::size_t max_diagnostics = 20;           // unmatched lines described in stops (all are counted)
  bool stop_at_unmatched = false;             // end the read at the first line that does not match
  const TFormatSettings* settings = nullptr;  // DeFormat's separators and currency; FormatSettings when null
  std::size_t chunk_bytes = 1 << 20;          // the size of the pieces the threads take
};

struct Table {
  std::vector<TableColumn> columns;
  std::uint64_t lines_read = 0;
  std::uint64_t matched = 0;
  std::vector<TableStop> stops;  // the first unmatched lines, in input order
  std::uint64_t unmatched() const noexcept { return lines_read - matched; }
  // "12 lines read, 10 matched, 2 not matched"
  BRINDLE_API std::string Summary() const;
};

// An input: a named buffer of bytes that the caller keeps alive for the call.
struct TableInput {
  std::string_view name;
  std::string_view bytes;
};

// Reads the lines of each input in order. Throws EFOpenError ("Cannot open
// file <name>: <reason>") for a file that cannot be opened or read, and
// passes on std::bad_alloc; no line's content throws (an exception from a
// store, EOverflow, makes the line unmatched with the message in its stop).
// With stop_at_unmatched, the table holds the lines before the first that did
// not match, and stops that one.
BRINDLE_API Table ReadTable(std::span<const TableInput> inputs, const TablePlan& plan, const TableOptions& options);
BRINDLE_API Table ReadTable(std::span<const std::string> paths, const TablePlan& plan, const TableOptions& options);
inline Table ReadTable(std::string_view bytes, std::string_view name, const TablePlan& plan,
                       const TableOptions& options) {
  const TableInput input{name, bytes};
  return ReadTable(std::span<const TableInput>(&input, 1), plan, options);
}

// One value as a storing directive left it.
struct TableValue {
  ColumnType type = ColumnType::Int32;
  std::int64_t integer = 0;            // the signed integer types, and Currency's ten-thousandths
  std::uint64_t unsigned_integer = 0;  // the unsigned integer types
  long double real = 0;                // Single, Double and Extended, exactly
  std::string_view text;               // Text: valid until the scanner's next run
};

// The line that starts at pos in bytes, without its line end (LF, or CR
// LF: the CR before an LF is dropped; a lone CR stays in the line); pos
// moves past the line end. The last line may lack one. Call while pos <
// bytes.size(): bytes ending in a line end have no empty line after it.
inline std::string_view NextLine(std::string_view bytes, std::size_t& pos) noexcept {
  const char* const start = bytes.data() + pos;
  const std::size_t left = bytes.size() - pos;
  const void* const found = std::memchr(start, '\n', left);
  std::size_t length = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : left;
  pos += found ? length + 1 : length;
  if (found && length != 0 && start[length - 1] == '\r') --length;
  return {start, length};
}

// Where the chunk that starts at from ends when it should hold about
// nominal bytes: just after the first line end at or past from + nominal -
// 1, so that it holds whole lines; a line longer than nominal is held whole.
// The end of bytes when no line end follows. nominal of 0 counts as 1.
inline std::size_t ChunkEnd(std::string_view bytes, std::size_t from, std::size_t nominal) noexcept {
  if (nominal == 0) nominal = 1;
  if (bytes.size() - from <= nominal) return bytes.size();
  const std::size_t probe = from + nominal - 1;
  const void* const found = std::memchr(bytes.data() + probe, '\n', bytes.size() - probe);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1 : bytes.size();
}

// Where the scan of a line that did not match stopped, in terms of the pattern.
struct LineStop {
  std::size_t directive = 0;       // index (from 0) of the directive not carried out, or of the one the
                                   // stopping text precedes; the directive count for text after the last
  bool in_literal = false;         // it stopped in pattern text before that directive (or after the last)
  std::size_t pattern_offset = 0;  // where, in the pattern as written
  std::size_t column = 0;          // where in the line, from 0
  bool at_zero_byte = false;       // scanf met a zero byte in the line, which ends its text
  std::string error;               // the message of an exception that ended the scan, else empty
};

// The line loop of the table reader on one thread, for callers that do
// something of their own with each line: ReadTable fills its columns with
// it, brindle-scan writes records. One reader belongs to one thread; any
// number of readers may share one plan.
class BRINDLE_API LineReader {
 public:
  // What ReadLines hands each line to. Either call returns whether to go on.
  class Sink {
   public:
    // A line that matched: reader.Value() reads its values until the next line.
    virtual bool Matched(std::string_view line) = 0;
    // A line that did not: reader.Stop(line) says where it stopped, unless
    // too_long (longer than ReadLines' limit, so not scanned).
    virtual bool Unmatched(std::string_view line, bool too_long) = 0;

   protected:
    ~Sink() = default;
  };
  struct Lines {
    std::uint64_t read = 0;
    std::uint64_t matched = 0;
  };

  // DeFormat reads with settings (kept by reference), or FormatSettings as they are when the reader is made.
  explicit LineReader(const TablePlan& plan, const TFormatSettings* settings = nullptr);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  const TablePlan& plan() const noexcept;
  // Reads the lines of bytes in order (they end at LF, a CR before it
  // dropped; the last may lack one), each handed to sink, until the bytes
  // end or sink says stop. A line longer than max_line bytes is not scanned.
  Lines ReadLines(std::string_view bytes, Sink& sink, std::size_t max_line = SIZE_MAX);
  // Reads one line; whether it matched.
  bool Read(std::string_view line);
  // What column's directive stored on the last line read; valid when it was carried out.
  TableValue Value(std::size_t column) const noexcept;
  // Every column's value of a line that matched, as Value gives them, into
  // values (one per column; each gets its type and the member that type uses).
  void Values(std::span<TableValue> values) const noexcept;
  // Where the last line read stopped (pass that line again).
  LineStop Stop(std::string_view line);
  // Where the input cursor rests after the pattern up to just before, or
  // through, directive k runs over line; the stored values are overwritten.
  std::size_t InputStopBefore(std::string_view line, std::size_t k);
  std::size_t InputStopThrough(std::string_view line, std::size_t k);

  struct State;

 private:
  friend Table ReadTable(std::span<const TableInput>, const TablePlan&, const TableOptions&);
  State* state_;
};

// What a stop says, after "source:line:column: ": "stopped at directive 2
// "%d"", or "stopped at "abc" before directive 2 "%d"" for pattern text, with
// the exception's message or the zero byte that ended scanf's text.
BRINDLE_API std::string DescribeStop(const TablePlan& plan, const LineStop& stop);
// "source:line:column: <DescribeStop>", the line, and a caret under the column, each ended by LF.
BRINDLE_API std::string StopDiagnostic(const TablePlan& plan, std::string_view source, std::uint64_t line_number,
                                       std::string_view line, const LineStop& stop);

// A pattern run over one text at a time, as written, into destinations of
// its own: the engine's count and cursors (sscanfCore's, DeFormatCore's),
// and what each storing directive stored. The pattern is refused as
// TablePlan refuses it (ETablePattern). One scanner belongs to one thread.
class BRINDLE_API RecordScanner {
 public:
  RecordScanner(std::string_view pattern, PatternSyntax syntax);
  RecordScanner(const RecordScanner&) = delete;
  RecordScanner& operator=(const RecordScanner&) = delete;
  ~RecordScanner();

  PatternSyntax syntax() const noexcept;
  std::string_view pattern() const noexcept;
  // The storing directives, in pattern order.
  std::span<const TablePlanColumn> columns() const noexcept;
  // Runs the pattern over text (DeFormat with settings, or FormatSettings
  // as they are at the call). The first stop.stored columns were carried
  // out, and Value() reads them until the next run. Throws what the engine
  // throws (EOverflow).
  PatternStop Scan(std::string_view text);
  PatternStop Scan(std::string_view text, const TFormatSettings& settings);
  TableValue Value(std::size_t column) const noexcept;

 private:
  struct State;
  State* state_;
};

// The echo of text and, under it, a caret at byte offset column, as
// brindle-scan shows a line or a pattern: control characters and bytes
// outside valid UTF-8 as \xHH, a line over 512 bytes as the window around
// the column. Each of the two lines starts with indent and ends with LF.
BRINDLE_API std::string CaretLines(std::string_view text, std::size_t column, std::string_view indent = {});

// text as CaretLines echoes it, without the window: printable ASCII, tabs
// and valid UTF-8 as they are, every other byte as \xHH. A text longer than
// limit bytes is cut there (back off the middle of a UTF-8 sequence) and
// ends with "...".
BRINDLE_API std::string PrintableText(std::string_view text, std::size_t limit = std::string_view::npos);

// The length of the valid UTF-8 sequence that starts at text[i] (1 for an
// ASCII byte), or 0 when the byte there starts none: RFC 3629's rules, so
// no overlong forms, no surrogates and nothing above U+10FFFF.
BRINDLE_API std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) noexcept;

}  // namespace brindle
