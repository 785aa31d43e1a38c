// Brindle - 64-bit integers as decimal, hexadecimal and octal text
#include "brindle/int64_text.h"

#include <cstddef>

namespace brindle {

namespace {

// Each form is written from the right into a buffer of its longest length.
constexpr std::size_t DecCapacity = 20;  // "-" and 19 digits
constexpr std::size_t HexCapacity = 17;  // "$" and 16 digits
constexpr std::size_t OctCapacity = 23;  // "0" and 22 digits

constexpr char Digits[] = "0123456789ABCDEF";

}  // namespace

AnsiString Int64ToDecText(std::int64_t value) {
  char buffer[DecCapacity];
  char* first = buffer + DecCapacity;
  // The magnitude in unsigned arithmetic, so the most negative value has
  // the magnitude 2^63 instead of overflowing.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = 0 - magnitude;
  do {
    *--first = Digits[magnitude % 10];
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  return AnsiString(first, static_cast<std::size_t>(buffer + DecCapacity - first));
}

AnsiString Int64ToHexText(std::int64_t value) {
  char buffer[HexCapacity];
  char* first = buffer + HexCapacity;
  std::uint64_t pattern = static_cast<std::uint64_t>(value);
  do {
    *--first = Digits[pattern & 15];
    pattern >>= 4;
  } while (pattern != 0);
  *--first = '$';
  return AnsiString(first, static_cast<std::size_t>(buffer + HexCapacity - first));
}

AnsiString Int64ToOctText(std::int64_t value) {
  char buffer[OctCapacity];
  char* first = buffer + OctCapacity;
  std::uint64_t pattern = static_cast<std::uint64_t>(value);
  while (pattern != 0) {
    *--first = Digits[pattern & 7];
    pattern >>= 3;
  }
  *--first = '0';
  return AnsiString(first, static_cast<std::size_t>(buffer + OctCapacity - first));
}

}  // namespace brindle
