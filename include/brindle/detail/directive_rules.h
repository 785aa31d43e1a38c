// Brindle - the directive rules in constant-evaluable form: the type-letter table, modifiers, prefixes and scan sets
#pragma once

// These are the parsers themselves, not a model of them: the exported
// ParseConversionType, ParseScanfPrefix and ParseScanSet are thin wrappers
// over them, the engines read common directives through
// ParseCommonScanfDirective below, and the typed layer (<brindle/scan.h>)
// runs them at compile time to check a pattern against its arguments.
// Installed only because that layer's templates need them; not an interface.

#include <cstdint>

#include "brindle/conversion.h"

namespace brindle::detail {

// The one-letter modifiers as bits, so that the modifiers a letter accepts are one mask.
constexpr std::uint8_t ModifierBit(char modifier) noexcept {
  switch (modifier) {
    case 'H': return 1;
    case 'h': return 2;
    case 'l': return 4;
    case 'L': return 8;
    default: return 0;
  }
}

// What each character code stands for as a type letter.
struct TypeLetterTable {
  // The letter's code with no modifier (its Kind and Flags; the upper-case M
  // alone adds CurrencySymbol), or InvalidCode for a character that is no
  // type letter.
  ConversionCode CodeWithoutModifier[256];
  // The modifiers the letter accepts, as ModifierBit values; 0 for a letter
  // that takes none and for every other character. No modifier at all is
  // always accepted.
  std::uint8_t ModifiersAccepted[256];
};

// Built from the letters, which read alike in either case.
constexpr TypeLetterTable MakeTypeLetterTable() noexcept {
  constexpr std::uint8_t Any = ModifierBit('H') | ModifierBit('h') | ModifierBit('l') | ModifierBit('L');
  constexpr std::uint8_t ShortOrLong = ModifierBit('h') | ModifierBit('l');
  constexpr std::uint8_t None = 0;
  struct Letter {
    char upper;
    ConversionCode code;
    std::uint8_t modifiers;
  };
  constexpr Letter Letters[] = {
      {'C', MakeCode(KindChar, 0, 0), None},
      {'D', MakeCode(KindInteger, 0, RadixDecimal), Any},
      {'E', MakeCode(KindReal, 0, RadixDecimal), Any},
      {'F', MakeCode(KindReal, 0, RadixDecimal), Any},
      {'G', MakeCode(KindReal, 0, RadixDecimal), Any},
      {'I', MakeCode(KindInteger, 0, RadixHex | RadixDecimal | RadixOctal), Any},
      {'M', MakeCode(KindCurrency, 0, CurrencySymbol), None},
      {'N', MakeCode(KindCount, 0, 0), Any},
      {'O', MakeCode(KindInteger, 0, RadixOctal), Any},
      {'P', MakeCode(KindInteger, 0, RadixHex), None},
      {'S', MakeCode(KindString, 0, 0), ShortOrLong},
      {'U', MakeCode(KindInteger, 0, RadixDecimal | Unsigned), Any},
      {'X', MakeCode(KindInteger, 0, RadixHex), Any},
      {'[', MakeCode(KindScanSet, 0, 0), ShortOrLong},
  };
  TypeLetterTable table{};
  for (int c = 0; c < 256; ++c) table.CodeWithoutModifier[c] = InvalidCode;
  for (const Letter& letter : Letters) {
    const auto upper = static_cast<unsigned char>(letter.upper);
    table.CodeWithoutModifier[upper] = letter.code;
    table.ModifiersAccepted[upper] = letter.modifiers;
    if (letter.upper >= 'A' && letter.upper <= 'Z') {
      const auto lower = static_cast<unsigned char>(letter.upper - 'A' + 'a');
      // Only the upper-case M carries the currency symbol.
      table.CodeWithoutModifier[lower] = letter.code & ~CurrencySymbol;
      table.ModifiersAccepted[lower] = letter.modifiers;
    }
  }
  return table;
}

// A cache line apart from its neighbours: every directive an engine reads looks here.
alignas(64) inline constexpr TypeLetterTable TypeLetters = MakeTypeLetterTable();

// The common directives after the percent sign, a type letter with no
// modifier or with one of the letters H, h, l, L that it accepts, and
// nothing before it: returns what ParseScanfPrefix returns for them, with
// the cursor after the letter. Returns InvalidCode with the cursor
// untouched for anything else, which the caller hands to the full parser.
constexpr ConversionCode ParseCommonScanfDirective(const char*& cursor) noexcept {
  const auto first = static_cast<unsigned char>(cursor[0]);
  const ConversionCode plain = TypeLetters.CodeWithoutModifier[first];
  if (plain != InvalidCode) {
    ++cursor;
    return plain;
  }
  const std::uint8_t bit = ModifierBit(static_cast<char>(first));
  if (bit == 0) return InvalidCode;
  // cursor[1] exists: cursor[0] is a modifier letter, not the terminating zero.
  const auto letter = static_cast<unsigned char>(cursor[1]);
  const ConversionCode code = TypeLetters.CodeWithoutModifier[letter];
  if (code == InvalidCode || (TypeLetters.ModifiersAccepted[letter] & bit) == 0) return InvalidCode;
  cursor += 2;
  return code | MakeCode(0, static_cast<char>(first), 0);
}

// Reads the size modifier at p. Returns the modifier character (0 for none),
// adds ExplicitWidth to flags for the l8/l16/l32/l64 forms and steps p over
// what it read. The character after l is tested for 8 and l before the pair
// after it is tested for 32, 64 and 16.
constexpr char ReadSizeModifier(const char*& p, ConversionCode& flags) noexcept {
  switch (p[0]) {
    case 'H':
    case 'h':
    case 'L': return *p++;
    case 'l': break;
    default: return 0;
  }
  if (p[1] == '8') {
    flags |= ExplicitWidth;
    p += 2;
    return 'H';
  }
  if (p[1] == 'l') {
    p += 2;
    return 'L';
  }
  // p[1] is not the terminating zero whenever p[2] is read.
  if (p[1] == '3' && p[2] == '2') {
    flags |= ExplicitWidth;
    p += 3;
    return 'l';
  }
  if (p[1] == '6' && p[2] == '4') {
    flags |= ExplicitWidth;
    p += 3;
    return 'L';
  }
  if (p[1] == '1' && p[2] == '6') {
    flags |= ExplicitWidth;
    p += 3;
    return 'h';
  }
  p += 1;
  return 'l';
}

// ParseConversionType (conversion.h), the rules themselves.
constexpr ConversionCode ParseConversionType(const char*& cursor) noexcept {
  // A letter without a modifier, the common case: every letter accepts that.
  const ConversionCode plain = TypeLetters.CodeWithoutModifier[static_cast<unsigned char>(*cursor)];
  if (plain != InvalidCode) {
    ++cursor;
    return plain;
  }

  const char* p = cursor;
  ConversionCode flags = 0;
  const char modifier = ReadSizeModifier(p, flags);

  const auto letter = static_cast<unsigned char>(*p);
  if (letter == '\0') {
    cursor = p;
    return InvalidCode;
  }
  const ConversionCode code = TypeLetters.CodeWithoutModifier[letter];
  if (code == InvalidCode) {
    // Not a type letter: rest on the character before it, so that the
    // caller shows the last character that still made sense.
    cursor = p - 1;
    return InvalidCode;
  }
  if (modifier != 0 && (TypeLetters.ModifiersAccepted[letter] & ModifierBit(modifier)) == 0) {
    cursor = p;
    return InvalidCode;
  }
  cursor = p + 1;
  return code | flags | MakeCode(0, modifier, 0);
}

// ParseScanfPrefix (conversion.h), the rules themselves.
constexpr ConversionCode ParseScanfPrefix(const char*& cursor, std::int32_t& width) noexcept {
  ConversionCode suppressed = 0;
  if (*cursor == '*') {
    suppressed = Suppressed;
    ++cursor;
  }

  // The width accumulates in 32-bit two's complement; a run that wraps to
  // zero or below is refused like an explicit 0.
  bool haveDigits = false;
  std::uint32_t accumulated = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    accumulated = accumulated * 10u + static_cast<std::uint32_t>(*cursor - '0');
    haveDigits = true;
    ++cursor;
  }
  if (haveDigits) {
    const auto value = static_cast<std::int32_t>(accumulated);
    if (value <= 0) return InvalidCode;
    width = value;
  }

  if (*cursor == '\0') return InvalidCode;
  return ParseConversionType(cursor) | suppressed;
}

// ParseScanSet (conversion.h), the rules themselves.
constexpr bool ParseScanSet(const char*& cursor, const char* limit, ScanSet& set) noexcept {
  set.Clear();
  if (cursor >= limit) return false;

  bool complement = false;
  if (*cursor == '^') {
    complement = true;
    ++cursor;
    if (cursor >= limit) return false;
  }

  // A closing bracket or a hyphen in the first place is a plain member.
  if (*cursor == ']' || *cursor == '-') {
    set.Add(static_cast<unsigned char>(*cursor));
    ++cursor;
  }

  while (cursor < limit) {
    const auto first = static_cast<unsigned char>(cursor[0]);
    if (first == ']') {
      ++cursor;
      if (complement) set.Complement();
      return true;
    }
    if (limit - cursor >= 3 && cursor[1] == '-' && cursor[2] != ']') {
      const auto last = static_cast<unsigned char>(cursor[2]);
      if (first <= last) set.AddRange(first, last);
      cursor += 3;
      continue;
    }
    set.Add(first);
    ++cursor;
  }
  return false;
}

// The Format-style prefix of a DeFormat directive, [index ':'] ['-'] [width]
// ['.' precision], read after the percent sign; index and width may be '*'
// (a number taken from the argument list) and a '*' precision passes over one
// element unexamined. Numbers wrap in 32 bits, as the platform's do.
// argIndex is the run's argument index, which an index replaces and each
// asterisk moves on; width is written when a width was read. Returns 0 when
// the prefix was read (cursor on the modifier or type letter); -1 when an
// asterisk found no vtInteger at the argument index (cursor after the
// asterisk); 1 for a colon with no number before it or a second index
// (cursor on the colon).
//
// Source is how the prefix meets the argument list, so that the engine and
// the typed layer's check follow one set of rules:
//   bool Integer(std::int64_t index, std::int32_t& value): the element at
//       index exists and is a vtInteger (value receives it);
//   void PassedOver(std::int64_t index): a '*' precision passes over the element;
//   void IndexFromList(): the number read before the colon came from the list;
//   void NumberAt(const char* position): a number (after its hyphen) may begin here.
template <class Source>
constexpr int ParseDeFormatPrefix(const char*& cursor, std::int64_t& argIndex, std::int32_t& width, Source& source) {
  bool indexRead = false;
  for (;;) {
    // Read a number: an asterisk takes it from the list, else decimal digits
    // after an optional hyphen.
    bool numberRead = false;
    bool fromList = false;
    std::int32_t number = 0;
    if (*cursor == '*') {
      source.NumberAt(cursor);
      ++cursor;
      if (!source.Integer(argIndex, number)) return -1;
      ++argIndex;
      numberRead = true;
      fromList = true;
    } else {
      if (*cursor == '-') ++cursor;
      source.NumberAt(cursor);
      std::uint32_t value = 0;
      while (*cursor >= '0' && *cursor <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(*cursor - '0');
        ++cursor;
        numberRead = true;
      }
      number = static_cast<std::int32_t>(value);
    }

    // What follows the number says what it was.
    switch (*cursor) {
      case '.':
        // The precision changes nothing on reading; a '*' one still uses up
        // its element, unexamined.
        if (numberRead) width = number;
        ++cursor;
        if (*cursor == '*') {
          ++cursor;
          source.PassedOver(argIndex);
          ++argIndex;
        } else {
          while (*cursor >= '0' && *cursor <= '9') ++cursor;
        }
        return 0;
      case ':':
        if (!numberRead || indexRead) return 1;
        if (fromList) source.IndexFromList();
        argIndex = number;
        ++cursor;
        indexRead = true;
        continue;
      default:
        if (numberRead) width = number;
        return 0;
    }
  }
}

}  // namespace brindle::detail
