// Brindle - the type-letter table and the inline parse of the common directives, shared by the engines
#pragma once

#include <cstdint>

#include "brindle/conversion.h"

namespace brindle {

// Each character read as a type letter: its code without a modifier (or
// InvalidCode for a character that is no type letter) and the one-letter
// modifiers it accepts, as ModifierBit values. Data for the inline fast path
// below; ParseConversionType reads the same letters.
struct TypeLetterCodes {
  ConversionCode Codes[256];
  std::uint8_t Modifiers[256];
};
extern const TypeLetterCodes TypeLetterTable;

constexpr std::uint8_t ModifierBit(char modifier) noexcept {
  switch (modifier) {
    case 'H': return 1;
    case 'h': return 2;
    case 'l': return 4;
    case 'L': return 8;
    default: return 0;
  }
}

// The common directives after the percent sign, a type letter with no
// modifier or with one of the letters H, h, l, L that it accepts, and
// nothing before it: returns what ParseScanfPrefix returns for them, with
// the cursor after the letter. Returns InvalidCode with the cursor
// untouched for anything else, which the caller hands to ParseScanfPrefix.
inline ConversionCode ParseCommonScanfDirective(const char*& cursor) noexcept {
  const auto first = static_cast<unsigned char>(cursor[0]);
  const ConversionCode plain = TypeLetterTable.Codes[first];
  if (plain != InvalidCode) {
    ++cursor;
    return plain;
  }
  const std::uint8_t bit = ModifierBit(static_cast<char>(first));
  if (bit == 0) return InvalidCode;
  // cursor[1] exists: cursor[0] is a modifier letter, not the terminating zero.
  const auto letter = static_cast<unsigned char>(cursor[1]);
  const ConversionCode code = TypeLetterTable.Codes[letter];
  if (code == InvalidCode || (TypeLetterTable.Modifiers[letter] & bit) == 0) return InvalidCode;
  cursor += 2;
  return code | MakeCode(0, static_cast<char>(first), 0);
}

}  // namespace brindle
