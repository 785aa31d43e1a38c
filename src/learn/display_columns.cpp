// Brindle - how many columns a text takes in a fixed-pitch pane, so that the report's carets line up
#include <locale.h>
#include <wchar.h>

#include "brindle/learn.h"

namespace brindle::learn {

namespace {

// The code point of the UTF-8 sequence at p, or -1 when the bytes there are
// not a well-formed sequence. Reads no further than end.
long DecodeUtf8(const unsigned char* p, const unsigned char* end, int& length) {
  const unsigned char lead = *p;
  long point = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    length = 1;
    return -1;
  }
  if (end - p < length) return -1;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return -1;
    point = (point << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are not characters.
  static constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return -1;
  return point;
}

// The C library's width table, read under its UTF-8 locale whatever the
// program's own locale is; null where that locale is not installed.
locale_t Utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

}  // namespace

std::int32_t DisplayColumns(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const locale_t utf8 = Utf8Locale();
  // wcwidth reads the thread's locale; switch it for this thread only.
  const locale_t previous = utf8 ? uselocale(utf8) : locale_t{};
  std::int32_t columns = 0;
  while (p < end) {
    int length = 1;
    const long point = DecodeUtf8(p, end, length);
    if (point < 0) {
      // A stray byte is one character of the window's text (Qt shows it as
      // one replacement character).
      ++columns;
      ++p;
      continue;
    }
    const int width = utf8 ? wcwidth(static_cast<wchar_t>(point)) : 1;
    columns += width < 0 ? 1 : width;  // control characters: one, as before
    p += length;
  }
  if (utf8) uselocale(previous);
  return columns;
}

}  // namespace brindle::learn
