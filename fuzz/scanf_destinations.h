// Brindle fuzzing - builds exact-size destinations for a C-style scanf pattern
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/strings.h"

namespace brindle_fuzz {

// The destinations of one C-style pattern, each a separate heap block of
// exactly the size its directive stores, so that AddressSanitizer reports any
// byte written past one. Character, string and scan-set directives get a
// width that fits their array (an unbounded text field is the caller's error
// in this API); the rewritten pattern is `pattern`.
class ScanfDestinations {
 public:
  // textCap bounds the width given to character arrays.
  ScanfDestinations(std::string_view source, int textCap) { Build(source, textCap); }

  const std::string& pattern() const noexcept { return pattern_; }
  const std::vector<void*>& pointers() const noexcept { return pointers_; }
  // How many storing directives precede the first one we could not read.
  std::size_t storing() const noexcept { return pointers_.size(); }
  // The bytes of each destination block, in the order of pointers(); 0 for an AnsiString variable.
  const std::vector<std::size_t>& sizes() const noexcept { return sizes_; }

 private:
  void* Block(std::size_t bytes) {
    sizes_.push_back(bytes);
    blocks_.emplace_back(new unsigned char[bytes]);
    for (std::size_t i = 0; i < bytes; ++i) blocks_.back()[i] = 0xA5;
    return blocks_.back().get();
  }

  void Build(std::string_view p, int textCap) {
    bool listOpen = true;  // false after a directive we cannot mirror: no more destinations
    std::size_t i = 0;
    while (i < p.size()) {
      char c = p[i];
      pattern_ += c;
      ++i;
      if (c != '%' || !listOpen) continue;
      if (i < p.size() && p[i] == '%') {
        pattern_ += p[i++];
        continue;
      }
      // Suppression.
      bool suppressed = false;
      if (i < p.size() && p[i] == '*') {
        suppressed = true;
        pattern_ += p[i++];
      }
      // Width, in 32-bit wrapping arithmetic as the prefix reader does it.
      std::size_t digitsStart = i;
      std::uint32_t width = 0;
      while (i < p.size() && p[i] >= '0' && p[i] <= '9') width = width * 10u + static_cast<unsigned>(p[i++] - '0');
      std::string_view digits = p.substr(digitsStart, i - digitsStart);
      bool hasWidth = !digits.empty();
      if (hasWidth && static_cast<std::int32_t>(width) <= 0) {
        pattern_ += digits;  // refused by the engine: it stops here
        listOpen = false;
        continue;
      }
      // Size modifier.
      char modifier = 0;
      std::size_t modStart = i;
      auto at = [&](std::size_t k) { return k < p.size() ? p[k] : '\0'; };
      if (at(i) == 'H' || at(i) == 'h' || at(i) == 'L') {
        modifier = at(i);
        i += 1;
      } else if (at(i) == 'l') {
        if (at(i + 1) == '8') modifier = 'H', i += 2;
        else if (at(i + 1) == 'l') modifier = 'L', i += 2;
        else if (at(i + 1) == '3' && at(i + 2) == '2') modifier = 'l', i += 3;
        else if (at(i + 1) == '6' && at(i + 2) == '4') modifier = 'L', i += 3;
        else if (at(i + 1) == '1' && at(i + 2) == '6') modifier = 'h', i += 3;
        else modifier = 'l', i += 1;
      }
      std::string_view modText = p.substr(modStart, i - modStart);
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(at(i))));
      std::size_t bytes = 0;
      enum { Fixed, Chars, Text, ShortText, LongText, Invalid } kind = Fixed;
      switch (letter) {
        case 'D':
        case 'I':
        case 'O':
        case 'U':
        case 'X':
        case 'N': bytes = modifier == 'H' ? 1 : modifier == 'h' ? 2 : modifier == 'L' ? 8 : 4; break;
        case 'P':
          bytes = 4;
          if (modifier) kind = Invalid;
          break;
        case 'E':
        case 'F':
        case 'G': bytes = modifier == 'H' ? 6 : modifier == 'l' ? 8 : modifier == 'L' ? 10 : 4; break;
        case 'M':
          bytes = 8;
          if (modifier) kind = Invalid;
          break;
        case 'C': kind = modifier ? Invalid : Chars; break;
        case 'S':
        case '[':
          if (modifier == 'H' || modifier == 'L') kind = Invalid;
          else kind = modifier == 'h' ? ShortText : modifier == 'l' ? LongText : Text;
          break;
        default: kind = Invalid;
      }
      if (kind == Invalid) {
        pattern_ += digits;
        pattern_ += modText;
        listOpen = false;
        continue;
      }
      // A width that fits the destination.
      int fitted = 0;
      if (kind == Chars && !hasWidth) {
        fitted = 1;  // %c without a width takes one character
      } else if (kind == Chars || kind == Text) {
        fitted = hasWidth ? 1 + static_cast<int>((width - 1) % static_cast<unsigned>(textCap)) : textCap;
        pattern_ += std::to_string(fitted);
      } else if (kind == ShortText) {
        fitted = hasWidth ? 1 + static_cast<int>((width - 1) % 255u) : 255;
        pattern_ += std::to_string(fitted);
      } else {
        pattern_ += digits;
      }
      pattern_ += modText;
      pattern_ += p[i++];  // the letter
      // A scan set's members, up to its closing bracket.
      if (letter == '[') {
        std::size_t k = i;
        if (at(k) == '^') ++k;
        if (at(k) == ']') ++k;
        while (k < p.size() && p[k] != ']') ++k;
        if (k >= p.size()) {
          pattern_ += p.substr(i);
          i = p.size();
          listOpen = false;
          continue;
        }
        pattern_ += p.substr(i, k + 1 - i);
        i = k + 1;
      }
      if (suppressed) continue;
      switch (kind) {
        case Fixed: pointers_.push_back(Block(bytes)); break;
        case Chars: pointers_.push_back(Block(static_cast<std::size_t>(fitted))); break;
        case Text: pointers_.push_back(Block(static_cast<std::size_t>(fitted) + 1)); break;
        case ShortText: pointers_.push_back(Block(sizeof(brindle::ShortString))); break;
        case LongText:
          strings_.push_back(std::make_unique<brindle::AnsiString>());
          sizes_.push_back(0);
          pointers_.push_back(strings_.back().get());
          break;
        case Invalid: break;
      }
    }
  }

  std::string pattern_;
  std::vector<void*> pointers_;
  std::vector<std::size_t> sizes_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::vector<std::unique_ptr<brindle::AnsiString>> strings_;
};

// A copy of text in a heap block of exactly its size plus the terminating
// zero, so that a read past the terminator is reported.
inline std::unique_ptr<char[]> ExactCopy(std::string_view text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  for (std::size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
  copy[text.size()] = '\0';
  return copy;
}

// Fails the run loudly: libFuzzer records the input that got here.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace brindle_fuzz
