// Brindle - directive parsers: size modifier and type letter, C-style prefix, scan-set members
#include "brindle/conversion.h"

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
enum class Accepts { Any, None, NoneShortOrLong };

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

}  // namespace

ConversionCode ParseConversionType(const char*& cursor) {
  const char* p = cursor;
  ConversionCode flags = 0;
  const char modifier = ReadSizeModifier(p, flags);

  const char letter = *p;
  if (letter == '\0') {
    cursor = p;
    return InvalidCode;
  }
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;

  ConversionCode kind = 0;
  Accepts accepts = Accepts::Any;
  switch (upper) {
    case 'C':
      kind = KindChar;
      accepts = Accepts::None;
      break;
    case 'D':
      kind = KindInteger;
      flags |= RadixDecimal;
      break;
    case 'E':
    case 'F':
    case 'G':
      kind = KindReal;
      flags |= RadixDecimal;
      break;
    case 'I':
      kind = KindInteger;
      flags |= RadixHex | RadixDecimal | RadixOctal;
      break;
    case 'M':
      kind = KindCurrency;
      if (letter == 'M') flags |= CurrencySymbol;
      accepts = Accepts::None;
      break;
    case 'N':
      kind = KindCount;
      break;
    case 'O':
      kind = KindInteger;
      flags |= RadixOctal;
      break;
    case 'P':
      kind = KindInteger;
      flags |= RadixHex;
      accepts = Accepts::None;
      break;
    case 'S':
      kind = KindString;
      accepts = Accepts::NoneShortOrLong;
      break;
    case 'U':
      kind = KindInteger;
      flags |= RadixDecimal | Unsigned;
      break;
    case 'X':
      kind = KindInteger;
      flags |= RadixHex;
      break;
    case '[':
      kind = KindScanSet;
      accepts = Accepts::NoneShortOrLong;
      break;
    default:
      // Not a type letter: rest on the character before it, so that the
      // caller shows the last character that still made sense.
      cursor = p - 1;
      return InvalidCode;
  }

  if (!ModifierAllowed(accepts, modifier)) {
    cursor = p;
    return InvalidCode;
  }
  cursor = p + 1;
  return MakeCode(kind, modifier, flags);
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
      for (unsigned c = first; c <= last; ++c) set.Add(static_cast<unsigned char>(c));
      cursor += 3;
      continue;
    }
    set.Add(first);
    ++cursor;
  }
  return false;
}

}  // namespace brindle
