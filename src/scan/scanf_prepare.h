// Brindle - the steps both C-style engines take at a directive: reading it, then preparing its field
#pragma once

#include <cstdint>
#include <cstring>

#include "brindle/conversion.h"
#include "brindle/detail/directive_rules.h"

namespace brindle::detail {

// Reads the directive after its percent sign: the common ones (a letter
// with at most a one-letter modifier) from the letter table, anything else
// through ParseScanfPrefix. Returns the code with the cursor after the
// letter, or InvalidCode with the cursor where the parser left it; width
// is written as ParseScanfPrefix writes it (the caller sets it to 0).
inline ConversionCode ReadScanfDirective(const char*& pattern, std::int32_t& width) noexcept {
  const ConversionCode code = detail::ParseCommonScanfDirective(pattern);
  return code != InvalidCode ? code : brindle::ParseScanfPrefix(pattern, width);
}

// Reads a scan set's members after its '[' up to limit, the pattern's
// terminating zero, without the zero byte, which no field contains. A set
// that does not parse turns code into InvalidCode, with the pattern where
// ParseScanSet left it.
inline void ReadScanfSet(ConversionCode& code, const char*& pattern, const char* limit, ScanSet& set) noexcept {
  if (brindle::ParseScanSet(pattern, limit, set)) {
    set.Remove(0);
  } else {
    code = InvalidCode;
  }
}

// Prepares the field of a read directive by its kind. Integers, reals,
// strings and currency amounts skip the white space before the field,
// through skipSpace(), which knows the engine's input and what white space
// is there; a character field without a width takes one character; a scan
// set's members come from readSet(code), which reads them as ReadScanfSet
// does (or hands over those read once before). An invalid code prepares nothing.
template <class SkipSpace, class ReadSet>
inline void PrepareScanfField(ConversionCode& code, std::int32_t& width, SkipSpace skipSpace, ReadSet readSet) {
  if (code == InvalidCode) return;
  switch (KindOf(code)) {
    case KindInteger:
    case KindReal:
    case KindString:
    case KindCurrency: skipSpace(); break;
    case KindChar:
      if (width == 0) width = 1;
      break;
    case KindScanSet: readSet(code); break;
    default: break;
  }
}

// The same with the scan set read from the pattern, up to the pattern's
// limit, which is found on the first scan set and kept in limit.
template <class SkipSpace>
inline void PrepareScanfField(ConversionCode& code, std::int32_t& width, const char*& pattern, const char*& limit,
                              ScanSet& set, SkipSpace skipSpace) {
  PrepareScanfField(code, width, skipSpace, [&](ConversionCode& setCode) {
    if (limit == nullptr) limit = pattern + std::strlen(pattern);
    ReadScanfSet(setCode, pattern, limit, set);
  });
}

}  // namespace brindle::detail
