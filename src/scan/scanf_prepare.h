// Brindle - the step both C-style engines take before converting a field: its white space, its width, its scan set
#pragma once

#include <cstdint>
#include <cstring>

#include "brindle/conversion.h"

namespace brindle::detail {

// Prepares the field of a parsed directive by its kind. Integers, reals,
// strings and currency amounts skip the white space before the field, through
// skipSpace(), which knows the engine's input and what white space is there;
// a character field without a width takes one character; a scan set is parsed
// from the pattern into set, without the zero byte, which no field contains.
// The pattern's limit bounds the set; it is found on the first scan set and
// kept in limit. A set that does not parse turns code into InvalidCode, with
// the pattern where ParseScanSet left it. An invalid code prepares nothing.
template <class SkipSpace>
inline void PrepareScanfField(ConversionCode& code, std::int32_t& width, const char*& pattern, const char*& limit,
                              ScanSet& set, SkipSpace skipSpace) {
  if (code == InvalidCode) return;
  switch (KindOf(code)) {
    case KindInteger:
    case KindReal:
    case KindString:
    case KindCurrency:
      skipSpace();
      break;
    case KindChar:
      if (width == 0) width = 1;
      break;
    case KindScanSet:
      if (limit == nullptr) limit = pattern + std::strlen(pattern);
      if (brindle::ParseScanSet(pattern, limit, set)) {
        set.Remove(0);
      } else {
        code = InvalidCode;
      }
      break;
    default:
      break;
  }
}

}  // namespace brindle::detail
