// Brindle - the shape of a line for pattern suggestion: its tokens, the pieces of each, and what grouping compares
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brindle::tools {

// A token is a run of characters above code 32, or a double-quoted text that
// may hold blanks. Its body is what a directive reads: the value of
// key=value (or key:value), the text inside quotes, else the whole token.
enum class TokenKind : std::uint8_t { Plain, KeyValue, Quoted };

struct Token {
  std::uint32_t offset = 0, length = 0;          // in the line
  std::uint32_t bodyOffset = 0, bodyLength = 0;  // in the line
  TokenKind kind = TokenKind::Plain;
  bool variable = false;  // its body holds a number or a date word
  // What grouping compares: numbers and date words stand for any, so do the
  // value of key=value and a lone "-" (a number left out); a quoted text
  // counts its words.
  std::uint64_t shape = 0;
  std::uint64_t bodyShape = 0;
};

struct LineTokens {
  std::vector<Token> tokens;
  std::uint64_t key = 0;  // the number of tokens and their shapes, as one value
};

// Splits line into tokens; white space is codes 0 to 32, as the engines read
// it. Reuses out's storage.
void TokenizeLine(std::string_view line, LineTokens& out);

// A piece of a body: a character of punctuation, a run of blanks (inside
// quotes), a word of letters, or a run of letters and digits holding a
// digit, with a minus sign before it where the sign cannot join a word
// ("blk_-42", "-1", but not the one in "2026-12"). Month and day names
// (Jan..Dec, Mon..Sun) are runs too: they vary as numbers do.
enum class PieceKind : std::uint8_t { Char, Blank, Word, Number, DateWord };

struct Piece {
  std::uint32_t offset, length;  // in the body
  PieceKind kind;
};

void SplitPieces(std::string_view body, std::vector<Piece>& out);

inline bool IsBlank(unsigned char c) noexcept { return c <= 32; }
inline bool IsDigit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
inline bool IsLetter(unsigned char c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsAlnum(unsigned char c) noexcept { return IsDigit(c) || IsLetter(c); }

}  // namespace brindle::tools
