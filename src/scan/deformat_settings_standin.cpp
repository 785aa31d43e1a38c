// Brindle - stand-in for DeFormatCore with a TFormatSettings: the separators version under the settings' separators
#include "brindle/deformat.h"

namespace brindle {

// Until the settings overloads are in, %M still reads the global
// FormatSettings' currency layout; the separators are the caller's.
std::int32_t DeFormatCore(const char*& input, std::int32_t inputLength, const char*& pattern,
                          std::int32_t patternLength, std::span<const TVarRec> destinations,
                          const TFormatSettings& settings) {
  return DeFormatCore(input, inputLength, pattern, patternLength, destinations, settings.DecimalSeparator,
                      settings.ThousandSeparator);
}

}  // namespace brindle
