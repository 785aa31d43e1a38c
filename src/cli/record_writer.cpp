// brindle-scan - the record writers: one matched line's values as TSV, CSV or JSON Lines
#include "cli/record_writer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <brindle/table.h>

#include "cli/number_text.h"

namespace brindle::cli {

namespace {

// Room a field can take at most: a text grows at most sixfold (\u00XX) plus
// its quotes; a number is short.
std::size_t MaxFieldBytes(const FieldValue& field) noexcept {
  return field.Kind == ValueKind::Text ? 6 * field.Text.size() + 2 : MaxNumberText + 2;
}

// Whether any of the 8 bytes in word equals one of the bytes a TSV or CSV
// text must escape or quote (SWAR: a byte equal to b leaves a zero byte in
// word ^ b, which the subtraction exposes in its high bit).
template <char... Bytes>
constexpr bool AnyByteOf(std::uint64_t word) noexcept {
  constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
  const auto hasZero = [](std::uint64_t v) { return ((v - Ones) & ~v & Highs) != 0; };
  return (hasZero(word ^ (Ones * static_cast<unsigned char>(Bytes))) || ...);
}

// Copies text to out, 8 bytes at a time while none of Bytes is among them;
// returns how many bytes it copied (the rest, from the first word holding
// one of Bytes or the last short piece, is the caller's).
template <char... Bytes>
std::size_t CopyPlainWords(char* out, std::string_view text) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (AnyByteOf<Bytes...>(word)) break;
    std::memcpy(out + i, &word, 8);
  }
  return i;
}

// Each byte as TSV writes it: itself, or a backslash and a letter.
struct TsvBytes {
  char First[256];
  char Second[256];
  unsigned char Length[256];
};
constexpr TsvBytes TsvTable = [] {
  TsvBytes t{};
  for (int c = 0; c < 256; ++c) {
    t.First[c] = static_cast<char>(c);
    t.Length[c] = 1;
  }
  const auto escape = [&t](unsigned char c, char letter) {
    t.First[c] = '\\';
    t.Second[c] = letter;
    t.Length[c] = 2;
  };
  escape('\t', 't');
  escape('\n', 'n');
  escape('\r', 'r');
  escape('\\', '\\');
  return t;
}();

char* WriteTsvText(char* out, std::string_view text) noexcept {
  std::size_t plain = CopyPlainWords<'\t', '\n', '\r', '\\'>(out, text);
  if (plain != text.size() && plain + 8 > text.size() && text.size() >= 8) {
    // The words ran out short of the end, not on a byte to escape: the last,
    // short piece as the last 8 bytes, overlapping what was copied.
    std::uint64_t word;
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    if (!AnyByteOf<'\t', '\n', '\r', '\\'>(word)) {
      std::memcpy(out + text.size() - 8, &word, 8);
      return out + text.size();
    }
  }
  out += plain;
  // The rest a byte at a time, without a branch on the byte.
  for (std::size_t i = plain; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out[0] = TsvTable.First[c];
    out[1] = TsvTable.Second[c];
    out += TsvTable.Length[c];
  }
  return out;
}

char* WriteCsvText(char* out, std::string_view text) noexcept {
  const std::size_t plain = CopyPlainWords<',', '"', '\r', '\n'>(out, text);
  if (text.substr(plain).find_first_of(",\"\r\n") == std::string_view::npos) {
    std::memcpy(out + plain, text.data() + plain, text.size() - plain);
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
        case OutputFormat::Csv:
          // A record of one empty field is "": an empty line is a record of no fields to a reader.
          if (field.Text.empty() && fields.size() == 1) *p++ = '"', *p++ = '"';
          p = WriteCsvText(p, field.Text);
          break;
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
