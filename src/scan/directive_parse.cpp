// Brindle - directive parsers: size modifier and type letter, C-style prefix, scan-set members
#include "brindle/conversion.h"
#include "scan/directive_table.h"

namespace brindle {

namespace {

// Reads the size modifier at p. Returns the modifier character (0 for none),
// adds ExplicitWidth to flags for the l8/l16/l32/l64 forms and steps p over
// what it read. The character after l is tested for 8 and l before the pair
// after it is tested for 32, 64 and 16.
char ReadSizeModifier(const char*& p, ConversionCode& flags) noexcept {
  switch (p[0]) {
    case 'H':
    case 'h':
    case 'L':
      return *p++;
    case 'l':
      break;
    default:
      return 0;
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

// Which modifiers a type letter accepts.
enum class Accepts : std::uint8_t { Any, None, NoneShortOrLong };

bool ModifierAllowed(Accepts accepts, char modifier) noexcept {
  switch (accepts) {
    case Accepts::Any:
      return true;
    case Accepts::None:
      return modifier == 0;
    case Accepts::NoneShortOrLong:
      return modifier == 0 || modifier == 'h' || modifier == 'l';
  }
  return false;
}

// What one type letter stands for: its kind and flags (as a code without a
// modifier) and the modifiers it accepts. Letters are read in either case;
// only the upper-case M adds CurrencySymbol.
struct TypeLetter {
  ConversionCode code;  // InvalidCode for a character that is no type letter
  Accepts accepts;
};

constexpr TypeLetter LetterOf(char upper, bool lowerCase) noexcept {
  switch (upper) {
    case 'C': return {MakeCode(KindChar, 0, 0), Accepts::None};
    case 'D': return {MakeCode(KindInteger, 0, RadixDecimal), Accepts::Any};
    case 'E':
    case 'F':
    case 'G': return {MakeCode(KindReal, 0, RadixDecimal), Accepts::Any};
    case 'I': return {MakeCode(KindInteger, 0, RadixHex | RadixDecimal | RadixOctal), Accepts::Any};
    case 'M': return {MakeCode(KindCurrency, 0, lowerCase ? 0 : CurrencySymbol), Accepts::None};
    case 'N': return {MakeCode(KindCount, 0, 0), Accepts::Any};
    case 'O': return {MakeCode(KindInteger, 0, RadixOctal), Accepts::Any};
    case 'P': return {MakeCode(KindInteger, 0, RadixHex), Accepts::None};
    case 'S': return {MakeCode(KindString, 0, 0), Accepts::NoneShortOrLong};
    case 'U': return {MakeCode(KindInteger, 0, RadixDecimal | Unsigned), Accepts::Any};
    case 'X': return {MakeCode(KindInteger, 0, RadixHex), Accepts::Any};
    case '[': return {MakeCode(KindScanSet, 0, 0), Accepts::NoneShortOrLong};
    default: return {InvalidCode, Accepts::Any};
  }
}

// The letters by character code, so that reading a type is one lookup.
struct TypeLetterTable {
  TypeLetter entries[256];
};

constexpr TypeLetterTable MakeTypeLetterTable() {
  TypeLetterTable table{};
  for (int c = 0; c < 256; ++c) {
    const bool lowerCase = c >= 'a' && c <= 'z';
    table.entries[c] = LetterOf(static_cast<char>(lowerCase ? c - 'a' + 'A' : c), lowerCase);
  }
  return table;
}

constexpr TypeLetterTable TypeLetters = MakeTypeLetterTable();

constexpr std::uint8_t AcceptedModifierBits(Accepts accepts) noexcept {
  switch (accepts) {
    case Accepts::Any:
      return ModifierBit('H') | ModifierBit('h') | ModifierBit('l') | ModifierBit('L');
    case Accepts::None:
      return 0;
    case Accepts::NoneShortOrLong:
      return ModifierBit('h') | ModifierBit('l');
  }
  return 0;
}

constexpr TypeLetterCodes MakeTypeLetterCodes() {
  TypeLetterCodes table{};
  for (int c = 0; c < 256; ++c) {
    table.Codes[c] = TypeLetters.entries[c].code;
    table.Modifiers[c] = TypeLetters.entries[c].code == InvalidCode ? 0 : AcceptedModifierBits(TypeLetters.entries[c].accepts);
  }
  return table;
}

}  // namespace

constexpr TypeLetterCodes TypeLetterTable = MakeTypeLetterCodes();

ConversionCode ParseConversionType(const char*& cursor) {
  // A letter without a modifier, the common case: every letter accepts that.
  const TypeLetter& plain = TypeLetters.entries[static_cast<unsigned char>(*cursor)];
  if (plain.code != InvalidCode) {
    ++cursor;
    return plain.code;
  }

  const char* p = cursor;
  ConversionCode flags = 0;
  const char modifier = ReadSizeModifier(p, flags);

  const char letter = *p;
  if (letter == '\0') {
    cursor = p;
    return InvalidCode;
  }
  const TypeLetter& type = TypeLetters.entries[static_cast<unsigned char>(letter)];
  if (type.code == InvalidCode) {
    // Not a type letter: rest on the character before it, so that the
    // caller shows the last character that still made sense.
    cursor = p - 1;
    return InvalidCode;
  }
  if (!ModifierAllowed(type.accepts, modifier)) {
    cursor = p;
    return InvalidCode;
  }
  cursor = p + 1;
  return type.code | flags | MakeCode(0, modifier, 0);
}

ConversionCode ParseScanfPrefix(const char*& cursor, std::int32_t& width) {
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

bool ParseScanSet(const char*& cursor, const char* limit, ScanSet& set) {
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

}  // namespace brindle
