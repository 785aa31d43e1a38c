// brindle-scan - the record writers: one matched line's values as TSV, CSV or JSON Lines
#include "cli/record_writer.h"

#include <cstring>
#include <vector>

#include "cli/number_text.h"
#include "cli/utf8.h"

namespace brindle::cli {

namespace {

// Room a field can take at most: a text grows at most sixfold (\u00XX) plus
// its quotes; a number is short.
std::size_t MaxFieldBytes(const FieldValue& field) noexcept {
  return field.Kind == ValueKind::Text ? 6 * field.Text.size() + 2 : MaxNumberText + 2;
}

char* WriteTsvText(char* out, std::string_view text) noexcept {
  for (const char c : text) {
    switch (c) {
      case '\t': *out++ = '\\', *out++ = 't'; break;
      case '\n': *out++ = '\\', *out++ = 'n'; break;
      case '\r': *out++ = '\\', *out++ = 'r'; break;
      case '\\': *out++ = '\\', *out++ = '\\'; break;
      default: *out++ = c; break;
    }
  }
  return out;
}

char* WriteCsvText(char* out, std::string_view text) noexcept {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  *out++ = '"';
  for (const char c : text) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

char* WriteJsonText(char* out, std::string_view text) noexcept {
  static constexpr char Hex[] = "0123456789abcdef";
  *out++ = '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80) {
      if (c == '"' || c == '\\') *out++ = '\\';
      *out++ = static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x20) {
      *out++ = '\\';
      switch (c) {
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default:
          *out++ = 'u', *out++ = '0', *out++ = '0';
          *out++ = Hex[c >> 4], *out++ = Hex[c & 15];
          break;
      }
      ++i;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      // U+FFFD REPLACEMENT CHARACTER for the byte that starts no sequence.
      *out++ = '\xEF', *out++ = '\xBF', *out++ = '\xBD';
      ++i;
      continue;
    }
    std::memcpy(out, text.data() + i, n);
    out += n;
    i += n;
  }
  *out++ = '"';
  return out;
}

}  // namespace

void RecordWriter::WriteHeader(std::span<const std::string> names, OutputBuffer& out) const {
  std::vector<FieldValue> fields;
  fields.reserve(names.size());
  for (const std::string& name : names) fields.push_back(FieldValue::OfText(name));
  WriteRecord(fields, out);
}

void RecordWriter::WriteRecord(std::span<const FieldValue> fields, OutputBuffer& out) const {
  std::size_t room = 4;
  for (const FieldValue& field : fields) room += MaxFieldBytes(field) + 1;
  char* p = out.Reserve(room);

  if (format_ == OutputFormat::JsonLines) *p++ = '[';
  const char separator = format_ == OutputFormat::Tsv ? '\t' : ',';
  bool first = true;
  for (const FieldValue& field : fields) {
    if (!first) *p++ = separator;
    first = false;
    if (field.Kind == ValueKind::Text) {
      switch (format_) {
        case OutputFormat::Tsv: p = WriteTsvText(p, field.Text); break;
        case OutputFormat::Csv: p = WriteCsvText(p, field.Text); break;
        case OutputFormat::JsonLines: p = WriteJsonText(p, field.Text); break;
      }
    } else if (format_ == OutputFormat::JsonLines && !IsFiniteNumber(field)) {
      // JSON has no number for these: the text the library's reader takes.
      *p++ = '"';
      p = WriteNumber(p, field);
      *p++ = '"';
    } else {
      p = WriteNumber(p, field);
    }
  }
  switch (format_) {
    case OutputFormat::Tsv: *p++ = '\n'; break;
    case OutputFormat::Csv: *p++ = '\r', *p++ = '\n'; break;
    case OutputFormat::JsonLines: *p++ = ']', *p++ = '\n'; break;
  }
  out.Commit(p);
}

}  // namespace brindle::cli
