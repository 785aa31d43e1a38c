// Brindle - conversion codes, scan sets and the directive parsers
#pragma once

#include <cstdint>

#include "brindle/api.h"

namespace brindle {

// The 32-bit summary of one directive: Kind in bits 0-7, Modifier (0 or one
// of the characters H, h, l, L) in bits 8-15, Flags in bits 16-31. Read as a
// signed integer: -1 is an invalid directive, any other negative value
// converts without storing (Suppressed is the sign bit), a positive value
// converts and stores.
using ConversionCode = std::int32_t;

// Kinds.
inline constexpr ConversionCode KindInteger = 0;
inline constexpr ConversionCode KindChar = 2;
inline constexpr ConversionCode KindReal = 3;
inline constexpr ConversionCode KindString = 6;
inline constexpr ConversionCode KindCurrency = 12;
inline constexpr ConversionCode KindScanSet = 126;
inline constexpr ConversionCode KindCount = 127;

// Flags, as bits of the whole code.
inline constexpr ConversionCode RadixHex = 0x00010000;
inline constexpr ConversionCode RadixDecimal = 0x00020000;
inline constexpr ConversionCode RadixOctal = 0x00040000;
inline constexpr ConversionCode Thousands = 0x00100000;
inline constexpr ConversionCode ExplicitWidth = 0x00200000;
inline constexpr ConversionCode Unsigned = 0x00400000;
inline constexpr ConversionCode CurrencySymbol = 0x00800000;
inline constexpr ConversionCode Suppressed = static_cast<ConversionCode>(0x80000000u);

inline constexpr ConversionCode InvalidCode = -1;

constexpr ConversionCode KindOf(ConversionCode code) noexcept { return code & 0xFF; }
constexpr char ModifierOf(ConversionCode code) noexcept { return static_cast<char>((code >> 8) & 0xFF); }
constexpr ConversionCode FlagsOf(ConversionCode code) noexcept {
  return static_cast<ConversionCode>(static_cast<std::uint32_t>(code) & 0xFFFF0000u);
}
constexpr ConversionCode MakeCode(ConversionCode kind, char modifier, ConversionCode flags) noexcept {
  return static_cast<ConversionCode>(static_cast<std::uint32_t>(flags) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(modifier)) << 8) |
                                     static_cast<std::uint32_t>(kind));
}

// A set of the 256 character codes, one membership bit per code, by value;
// usable in constant evaluation, where the typed layer parses patterns.
struct ScanSet {
  std::uint64_t Bits[4] = {0, 0, 0, 0};

  constexpr bool Contains(unsigned char c) const noexcept { return (Bits[c >> 6] >> (c & 63)) & 1u; }
  constexpr void Add(unsigned char c) noexcept { Bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
  // Adds the codes first to last (first <= last), a word at a time.
  constexpr void AddRange(unsigned char first, unsigned char last) noexcept {
    for (unsigned word = first >> 6; word <= static_cast<unsigned>(last >> 6); ++word) {
      const unsigned low = word == static_cast<unsigned>(first >> 6) ? (first & 63u) : 0u;
      const unsigned high = word == static_cast<unsigned>(last >> 6) ? (last & 63u) : 63u;
      Bits[word] |= (~std::uint64_t{0} >> (63 - high)) & (~std::uint64_t{0} << low);
    }
  }
  constexpr void Remove(unsigned char c) noexcept { Bits[c >> 6] &= ~(std::uint64_t{1} << (c & 63)); }
  constexpr void Clear() noexcept { Bits[0] = Bits[1] = Bits[2] = Bits[3] = 0; }
  constexpr void Complement() noexcept {
    for (auto& word : Bits) word = ~word;
  }
  friend bool operator==(const ScanSet&, const ScanSet&) = default;
};

// The three parsers below run the rules of brindle/detail/directive_rules.h,
// which the typed layer also runs at compile time.

// Reads an optional size modifier and the type letter at cursor. Returns the
// code with the cursor just after the letter, or -1 for an invalid directive
// with the cursor left as the rules for each refusal say (on the terminating
// zero; one character back from a character that is not a type letter; on a
// letter that refuses its modifier).
BRINDLE_API ConversionCode ParseConversionType(const char*& cursor);

// Reads the C-style prefix (optional `*`, optional decimal width) after a
// percent sign, then the type. width is written only when digits were read
// and their value is positive; the caller sets it to 0 first. Returns the
// code (Suppressed added for `*`), or -1 (Suppressed possibly added).
BRINDLE_API ConversionCode ParseScanfPrefix(const char*& cursor, std::int32_t& width);

// Reads the members of a scan set after its opening bracket, up to and over
// the closing bracket, never passing limit (the pattern's terminating zero).
// Returns true when the closing bracket was found. set is cleared first.
BRINDLE_API bool ParseScanSet(const char*& cursor, const char* limit, ScanSet& set);

}  // namespace brindle
