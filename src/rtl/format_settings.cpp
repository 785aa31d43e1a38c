// Brindle - the locale settings in force
#include "brindle/format_settings.h"

namespace brindle {

TFormatSettings FormatSettings;

}  // namespace brindle
