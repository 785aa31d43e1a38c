// Brindle tests - keeps a test's changes to the locale settings from reaching the next test
#pragma once

#include "brindle/format_settings.h"

namespace brindle {

// Saves FormatSettings on construction (and, when asked, puts the library's
// defaults in force) and gives the saved settings back on destruction.
class FormatSettingsScope {
 public:
  enum Start { KeepCurrent, FromDefaults };

  explicit FormatSettingsScope(Start start = KeepCurrent) : saved_(FormatSettings) {
    if (start == FromDefaults) FormatSettings = TFormatSettings{};
  }
  ~FormatSettingsScope() { FormatSettings = saved_; }
  FormatSettingsScope(const FormatSettingsScope&) = delete;
  FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

 private:
  TFormatSettings saved_;
};

}  // namespace brindle
