// Brindle fuzzing - brindle-scan's records, read back with each format's own reader, give the stored fields, for any --jobs
//
// Two properties, both from the data:
//  - Random fields of every kind (texts of any bytes, integers, reals of the
//    four sizes, currency amounts) written as one record in TSV, CSV and JSON
//    Lines and read back by a reader of that format written here from the
//    format's rules (TSV's four escapes, RFC 4180, JSON) give each text back
//    byte for byte (JSON: each byte outside UTF-8 as U+FFFD) and each number
//    as the same value of its size.
//  - The whole command on a file of the data's lines, under a pattern from a
//    table, writes the same output and diagnostics with 1 job and whole
//    chunks as with 3 jobs and small chunks, and each record read back gives
//    the fields that the line's own scan stored.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "brindle/brindle.h"
#include "cli/line_scanner.h"
#include "cli/number_text.h"
#include "cli/record_writer.h"
#include "cli/scan_command.h"

namespace {

using brindle::cli::FieldValue;
using brindle::cli::OutputFormat;
using brindle::cli::ValueKind;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "records: %s: [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// One field as a reader gives it: its text, and for JSON whether it was a string.
struct ReadField {
  std::string Text;
  bool Quoted = false;
};
using ReadRecord = std::vector<ReadField>;

// TSV: records ended by LF, fields split at tabs, \t \n \r \\ the only escapes.
std::vector<ReadRecord> ReadTsv(std::string_view out) {
  std::vector<ReadRecord> records;
  std::size_t i = 0;
  while (i < out.size()) {
    ReadRecord record;
    std::string field;
    for (;;) {
      if (i == out.size()) Fail("a TSV record without its line end", out);
      char c = out[i++];
      if (c == '\n' || c == '\t') {
        record.push_back({field});
        field.clear();
        if (c == '\n') break;
        continue;
      }
      if (c == '\r') Fail("a CR in TSV that is not escaped", out);
      if (c == '\\') {
        if (i == out.size()) Fail("a backslash at the end of TSV", out);
        switch (out[i++]) {
          case 't': c = '\t'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case '\\': c = '\\'; break;
          default: Fail("an unknown TSV escape", out);
        }
      }
      field += c;
    }
    records.push_back(record);
  }
  return records;
}

// RFC 4180: records ended by CR LF, fields split at commas, a quoted field
// with its quotes doubled; an empty line is a record of no fields.
std::vector<ReadRecord> ReadCsv(std::string_view out) {
  std::vector<ReadRecord> records;
  std::size_t i = 0;
  const auto atLineEnd = [&] { return out.substr(i, 2) == "\r\n"; };
  while (i < out.size()) {
    ReadRecord record;
    if (atLineEnd()) {
      i += 2;
      records.push_back(record);
      continue;
    }
    for (;;) {
      std::string field;
      if (i < out.size() && out[i] == '"') {
        for (++i;; ++i) {
          if (i == out.size()) Fail("an unclosed CSV quote", out);
          if (out[i] == '"') {
            if (i + 1 < out.size() && out[i + 1] == '"') {
              field += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          field += out[i];
        }
      } else {
        while (i < out.size() && out[i] != ',' && out[i] != '\r' && out[i] != '\n' && out[i] != '"') field += out[i++];
      }
      record.push_back({field});
      if (i < out.size() && out[i] == ',') {
        ++i;
        continue;
      }
      if (!atLineEnd()) Fail("a CSV field not followed by a comma or CR LF", out);
      i += 2;
      break;
    }
    records.push_back(record);
  }
  return records;
}

// The length of the valid UTF-8 sequence at text[i] (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), 0 for none.
std::size_t ValidSequence(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  const auto tail = [&](std::size_t k) { return at(k) >= 0x80 && at(k) <= 0xBF; };
  const unsigned c = at(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    return at(1) >= low && at(1) <= high && tail(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    return at(1) >= low && at(1) <= high && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

// Text as JSON can carry it: each byte that starts no valid sequence as U+FFFD.
std::string AsUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = ValidSequence(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out += text.substr(i, n);
      i += n;
    }
  }
  return out;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// JSON Lines: each line one array of strings and numbers (RFC 8259).
class JsonReader {
 public:
  explicit JsonReader(std::string_view out) : out_(out) {}

  std::vector<ReadRecord> Records() {
    std::vector<ReadRecord> records;
    while (i_ < out_.size()) {
      ReadRecord record;
      Expect('[');
      if (Peek() != ']') {
        for (;;) {
          record.push_back(Value());
          if (Peek() != ',') break;
          ++i_;
        }
      }
      Expect(']');
      Expect('\n');
      records.push_back(record);
    }
    return records;
  }

 private:
  char Peek() const { return i_ < out_.size() ? out_[i_] : '\0'; }
  void Expect(char c) {
    if (Peek() != c) Fail("JSON: an unexpected character", out_.substr(i_));
    ++i_;
  }
  unsigned Hex4() {
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = Peek();
      ++i_;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
      else Fail("JSON: a bad \\u escape", out_);
    }
    return v;
  }
  ReadField Value() {
    ReadField field;
    if (Peek() == '"') {
      field.Quoted = true;
      ++i_;
      for (;;) {
        if (i_ >= out_.size()) Fail("JSON: an unclosed string", out_);
        const auto c = static_cast<unsigned char>(out_[i_]);
        if (c == '"') {
          ++i_;
          break;
        }
        if (c < 0x20) Fail("JSON: a raw control character", out_);
        if (c == '\\') {
          ++i_;
          const char e = Peek();
          ++i_;
          switch (e) {
            case '"': field.Text += '"'; break;
            case '\\': field.Text += '\\'; break;
            case '/': field.Text += '/'; break;
            case 'b': field.Text += '\b'; break;
            case 'f': field.Text += '\f'; break;
            case 'n': field.Text += '\n'; break;
            case 'r': field.Text += '\r'; break;
            case 't': field.Text += '\t'; break;
            case 'u': {
              std::uint32_t u = Hex4();
              if (u >= 0xD800 && u <= 0xDBFF) {
                Expect('\\');
                Expect('u');
                const unsigned low = Hex4();
                if (low < 0xDC00 || low > 0xDFFF) Fail("JSON: a lone surrogate", out_);
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
              } else if (u >= 0xDC00 && u <= 0xDFFF) {
                Fail("JSON: a lone surrogate", out_);
              }
              AppendUtf8(field.Text, u);
              break;
            }
            default: Fail("JSON: an unknown escape", out_);
          }
          continue;
        }
        const std::size_t n = ValidSequence(out_, i_);
        if (n == 0) Fail("JSON: a string that is not UTF-8", out_);
        field.Text += out_.substr(i_, n);
        i_ += n;
      }
      return field;
    }
    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    const std::size_t start = i_;
    const auto digits = [&] {
      const std::size_t from = i_;
      while (Peek() >= '0' && Peek() <= '9') ++i_;
      if (i_ == from) Fail("JSON: a number without digits", out_.substr(start));
      return i_ - from;
    };
    if (Peek() == '-') ++i_;
    const char first = Peek();
    if (digits() > 1 && first == '0') Fail("JSON: a number with a leading zero", out_.substr(start));
    if (Peek() == '.') {
      ++i_;
      digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++i_;
      if (Peek() == '+' || Peek() == '-') ++i_;
      digits();
    }
    field.Text = std::string(out_.substr(start, i_ - start));
    return field;
  }

  std::string_view out_;
  std::size_t i_ = 0;
};

std::vector<ReadRecord> ReadBack(OutputFormat format, std::string_view out) {
  switch (format) {
    case OutputFormat::Tsv: return ReadTsv(out);
    case OutputFormat::Csv: return ReadCsv(out);
    case OutputFormat::JsonLines: return JsonReader(out).Records();
  }
  return {};
}

template <class Real>
bool SameReal(Real a, Real b) {
  return std::isnan(a) ? std::isnan(b) && std::signbit(a) == std::signbit(b)
                       : a == b && std::signbit(a) == std::signbit(b);
}

// Whether text reads back as the value: an integer by from_chars, a real by
// strtof, strtod or strtold (INF, -INF, NAN, -NAN for the others), a Real
// by the library's %Hf, a currency amount as an exact decimal.
template <class Real>
bool ReadsBackReal(const std::string& text, Real value) {
  if (text == "INF" || text == "-INF") return std::isinf(value) && (text[0] == '-') == std::signbit(value);
  if (text == "NAN" || text == "-NAN") return std::isnan(value) && (text[0] == '-') == std::signbit(value);
  // strto* rather than from_chars, which refuses subnormal results as out of range.
  char* end = nullptr;
  Real back;
  if constexpr (std::is_same_v<Real, float>) back = std::strtof(text.c_str(), &end);
  else if constexpr (std::is_same_v<Real, double>) back = std::strtod(text.c_str(), &end);
  else back = std::strtold(text.c_str(), &end);
  return end == text.c_str() + text.size() && SameReal(back, value);
}

bool ReadsBackCurrency(const std::string& text, std::int64_t value) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::uint64_t whole = 0, fraction = 0;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), whole);
  if (error != std::errc()) return false;
  i = static_cast<std::size_t>(end - text.data());
  if (i < text.size()) {
    if (text[i] != '.' || text.size() - i - 1 > 4 || text.size() - i - 1 == 0) return false;
    std::string digits = text.substr(i + 1);
    digits.resize(4, '0');
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      fraction = fraction * 10 + static_cast<unsigned>(c - '0');
    }
  }
  const std::uint64_t magnitude = whole * 10000 + fraction;
  return (text[0] == '-' ? 0 - magnitude : magnitude) == static_cast<std::uint64_t>(value);
}

bool ReadsBack(const ReadField& read, const FieldValue& stored, OutputFormat format) {
  const std::string& t = read.Text;
  const bool json = format == OutputFormat::JsonLines;
  if (stored.Kind == ValueKind::Text)
    return t == (json ? AsUtf8(stored.Text) : std::string(stored.Text)) && (!json || read.Quoted);
  if (t.empty()) return false;
  // JSON gives a number as a number, and only the four words as strings.
  const bool word = t == "INF" || t == "-INF" || t == "NAN" || t == "-NAN";
  if (json && read.Quoted != word) return false;
  switch (stored.Kind) {
    case ValueKind::Signed: {
      std::int64_t v = 0;
      const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
      return error == std::errc() && end == t.data() + t.size() && v == stored.Signed;
    }
    case ValueKind::Unsigned: {
      std::uint64_t v = 0;
      const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
      return error == std::errc() && end == t.data() + t.size() && v == stored.Unsigned;
    }
    case ValueKind::Single: return ReadsBackReal(t, stored.Single);
    case ValueKind::Double: return ReadsBackReal(t, stored.Double);
    case ValueKind::Extended: return ReadsBackReal(t, stored.Extended);
    case ValueKind::Real48: {
      unsigned char want[6], back[6];
      brindle::StoreReal48(stored.Double, want);
      try {
        return brindle::sscanf(t.c_str(), "%Hf", {static_cast<void*>(back)}) == 1 &&
               std::strlen(t.c_str()) == t.size() && std::memcmp(want, back, 6) == 0;
      } catch (const brindle::Exception&) {
        return false;
      }
    }
    case ValueKind::Currency: return ReadsBackCurrency(t, stored.Currency);
    case ValueKind::Text: break;
  }
  return false;
}

void CheckRecords(OutputFormat format, std::string_view out, const std::vector<std::vector<FieldValue>>& expected) {
  const std::vector<ReadRecord> records = ReadBack(format, out);
  if (records.size() != expected.size()) Fail("a different number of records", out);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const ReadRecord& read = records[r];
    const std::vector<FieldValue>& stored = expected[r];
    // A TSV line of no fields reads as one empty field, as a line of one empty text does.
    if (stored.empty() && format == OutputFormat::Tsv && read.size() == 1 && read[0].Text.empty()) continue;
    if (read.size() != stored.size()) Fail("a record of a different number of fields", out);
    for (std::size_t k = 0; k < read.size(); ++k) {
      if (!ReadsBack(read[k], stored[k], format)) Fail("a field that does not read back", read[k].Text);
    }
  }
}

constexpr OutputFormat Formats[] = {OutputFormat::Tsv, OutputFormat::Csv, OutputFormat::JsonLines};

// One record of random fields, through each writer and back.
void RandomFields(FuzzedDataProvider& data) {
  const int count = data.ConsumeIntegralInRange(0, 6);
  std::vector<std::string> texts(static_cast<std::size_t>(count));
  std::vector<FieldValue> fields;
  for (int k = 0; k < count; ++k) {
    switch (data.ConsumeIntegralInRange(0, 7)) {
      case 0: fields.push_back(FieldValue::OfSigned(data.ConsumeIntegral<std::int64_t>())); break;
      case 1: fields.push_back(FieldValue::OfUnsigned(data.ConsumeIntegral<std::uint64_t>())); break;
      case 2:
        fields.push_back(FieldValue::OfSingle(std::bit_cast<float>(data.ConsumeIntegral<std::uint32_t>())));
        break;
      case 3:
        fields.push_back(FieldValue::OfDouble(std::bit_cast<double>(data.ConsumeIntegral<std::uint64_t>())));
        break;
      case 4: {
        // A valid x87 value: the integer bit set wherever the exponent is not 0.
        std::uint64_t significand = data.ConsumeIntegral<std::uint64_t>();
        const auto signAndExponent = data.ConsumeIntegral<std::uint16_t>();
        if ((signAndExponent & 0x7FFF) != 0) significand |= std::uint64_t{1} << 63;
        else significand &= ~(std::uint64_t{1} << 63);
        long double e = 0;
        std::memcpy(&e, &significand, 8);
        std::memcpy(reinterpret_cast<char*>(&e) + 8, &signAndExponent, 2);
        fields.push_back(FieldValue::OfExtended(e));
        break;
      }
      case 5: {
        unsigned char real[6];
        const auto bits = data.ConsumeIntegral<std::uint64_t>();
        std::memcpy(real, &bits, 6);
        if (real[0] == 0) std::memset(real, 0, 6);  // the one zero
        fields.push_back(FieldValue::OfReal48(static_cast<double>(brindle::LoadReal48(real))));
        break;
      }
      case 6: fields.push_back(FieldValue::OfCurrency(data.ConsumeIntegral<std::int64_t>())); break;
      default:
        texts[static_cast<std::size_t>(k)] = data.ConsumeRandomLengthString(64);
        fields.push_back(FieldValue::OfText(texts[static_cast<std::size_t>(k)]));
        break;
    }
  }
  for (const OutputFormat format : Formats) {
    brindle::cli::OutputBuffer out;
    brindle::cli::RecordWriter(format).WriteRecord(fields, out);
    CheckRecords(format, out.View(), {fields});
  }
}

struct TablePattern {
  const char* Pattern;
  brindle::cli::Engine EngineKind;
};
constexpr TablePattern Patterns[] = {
    {"%[^\n]", brindle::cli::Engine::Scanf},
    {"%s %d %lf", brindle::cli::Engine::Scanf},
    {"%[^,],%[^,],%Lf", brindle::cli::Engine::Scanf},
    {"%c%3c%hs %Hf", brindle::cli::Engine::Scanf},
    {"%*s %i %u %x %f", brindle::cli::Engine::Scanf},
    {"%s%n", brindle::cli::Engine::Scanf},
    {"%ls %hd %Hd %Ld", brindle::cli::Engine::Scanf},
    {"%[^\t]\t%s", brindle::cli::Engine::Scanf},
    {"%[^;];%d;%n", brindle::cli::Engine::DeFormat},
    {"%s %m", brindle::cli::Engine::DeFormat},
    {"%[^\t]\t%Hf\t%g", brindle::cli::Engine::DeFormat},
    {"%2c%s", brindle::cli::Engine::DeFormat},
    {"%[^,],", brindle::cli::Engine::DeFormat},
};

// A file of its own, under a name the command can open.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes = {}) : fd_(::memfd_create("records", MFD_CLOEXEC)) {
    if (fd_ < 0) Fail("memfd_create");
    if (!bytes.empty() && ::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("write");
  }
  ~MemoryFile() { ::close(fd_); }
  int Fd() const { return fd_; }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  std::string Contents() const {
    std::string out;
    char buffer[65536];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return out;
  }

 private:
  int fd_;
};

// The lines of bytes as a line filter cuts them: at LF, a CR before it dropped.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

void WholeCommand(FuzzedDataProvider& data) {
  const TablePattern& pattern = Patterns[data.ConsumeIntegralInRange<std::size_t>(0, std::size(Patterns) - 1)];
  brindle::cli::ScanOptions options;
  options.Pattern = pattern.Pattern;
  options.EngineKind = pattern.EngineKind;
  options.Format = Formats[data.ConsumeIntegralInRange(0, 2)];
  options.Quiet = true;
  const std::size_t chunk = data.ConsumeIntegralInRange<std::size_t>(1, 255);
  const std::size_t limit = data.ConsumeIntegralInRange<std::size_t>(0, 255);
  if (limit != 0) options.MaxLineBytes = limit;
  options.ExplainLines = data.ConsumeIntegralInRange(0, 3);
  options.Header = data.ConsumeBool();
  const std::string input = data.ConsumeRemainingBytesAsString();
  const MemoryFile file(input);
  options.Files = {file.Path()};

  // Whole chunks on one thread, then small ones on three.
  const MemoryFile out1, err1, out3, err3;
  options.Jobs = 1;
  const int status1 = brindle::cli::RunScan(options, out1.Fd(), err1.Fd());
  options.Jobs = 3;
  options.ChunkBytes = chunk;
  const int status3 = brindle::cli::RunScan(options, out3.Fd(), err3.Fd());
  const std::string out = out1.Contents();
  if (status1 != status3 || out != out3.Contents() || err1.Contents() != err3.Contents()) {
    Fail("the output differs between 1 and 3 jobs", out);
  }

  // Each record is the fields the line's own scan stored.
  std::unique_ptr<brindle::cli::CommandPattern> plan;
  try {
    plan = std::make_unique<brindle::cli::CommandPattern>(options.Pattern, options.EngineKind);
  } catch (const brindle::cli::PatternError&) {
    if (status1 != brindle::cli::StatusError || !out.empty()) Fail("a refused pattern gave output", out);
    return;
  }
  brindle::cli::LineScanner scanner(*plan, brindle::FormatSettings.DecimalSeparator,
                                    brindle::FormatSettings.ThousandSeparator);
  std::vector<std::string> names;
  std::vector<std::vector<FieldValue>> expected;
  std::vector<std::string> texts;  // the texts of the records, which the scanner's next line overwrites
  if (options.Header) {
    for (const brindle::cli::Column& c : plan->Columns()) names.push_back(c.Name);
    expected.emplace_back();
    for (const std::string& name : names) expected.back().push_back(FieldValue::OfText(name));
  }
  const std::vector<std::string_view> lines = Lines(input);
  texts.reserve(lines.size() * plan->Columns().size());
  bool allMatched = true;
  for (const std::string_view line : lines) {
    if (line.size() > options.MaxLineBytes || !scanner.Scan(line).Matched) {
      allMatched = false;
      continue;
    }
    expected.emplace_back();
    for (std::size_t c = 0; c < plan->Columns().size(); ++c) {
      FieldValue v = scanner.Value(c);
      if (v.Kind == ValueKind::Text) {
        texts.emplace_back(v.Text);
        v.Text = texts.back();
      }
      expected.back().push_back(v);
    }
  }
  if (status1 != (allMatched ? brindle::cli::StatusAllMatched : brindle::cli::StatusSomeNotMatched)) {
    Fail("an exit status that does not match the lines", out);
  }
  CheckRecords(options.Format, out, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  RandomFields(provider);
  WholeCommand(provider);
  return 0;
}
