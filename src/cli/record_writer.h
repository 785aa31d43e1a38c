// brindle-scan - the record writers: one matched line's values as TSV, CSV or JSON Lines
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/field_value.h"
#include "cli/output_buffer.h"

namespace brindle::cli {

enum class OutputFormat : std::uint8_t { Tsv, Csv, JsonLines };

// Writes records in one format:
//  - TSV: fields joined by a tab, each record ended by LF; in text a tab,
//    LF, CR and backslash are written \t \n \r \\ and every other byte as
//    it is.
//  - CSV (RFC 4180): fields joined by a comma, each record ended by CR LF; a
//    text holding a comma, a double quote, CR or LF is quoted, with its
//    double quotes doubled, and so is the one field of a record that has
//    only an empty one (""). Bytes are written as they are.
//  - JSON Lines: each record a JSON array on one line ended by LF; numbers
//    as JSON numbers, texts as JSON strings with '"' and '\' escaped and
//    control characters as \b \f \n \r \t or \u00XX. Valid UTF-8 passes
//    through; each byte that is not part of a valid UTF-8 sequence
//    (overlong forms and surrogates included) becomes U+FFFD, so every line
//    is valid UTF-8 JSON. INF, -INF, NAN and -NAN, which JSON has no number
//    for, are written as strings.
// Numbers are written by number_text.h in every format.
class RecordWriter {
 public:
  explicit RecordWriter(OutputFormat format) noexcept : format_(format) {}

  // One record of texts: the column names.
  void WriteHeader(std::span<const std::string> names, OutputBuffer& out) const;
  void WriteRecord(std::span<const FieldValue> fields, OutputBuffer& out) const;

 private:
  OutputFormat format_;
};

}  // namespace brindle::cli
