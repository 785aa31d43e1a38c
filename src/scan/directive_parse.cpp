// Brindle - directive parsers: the exported entry points to the rules in brindle/detail/directive_rules.h
#include "brindle/conversion.h"
#include "brindle/detail/directive_rules.h"

namespace brindle {

// The rules live in one constexpr header so that the typed layer checks
// patterns at compile time with the very parser the engines run; these are
// the out-of-line functions of the interface.

ConversionCode ParseConversionType(const char*& cursor) { return detail::ParseConversionType(cursor); }

ConversionCode ParseScanfPrefix(const char*& cursor, std::int32_t& width) {
  return detail::ParseScanfPrefix(cursor, width);
}

bool ParseScanSet(const char*& cursor, const char* limit, ScanSet& set) {
  return detail::ParseScanSet(cursor, limit, set);
}

}  // namespace brindle
