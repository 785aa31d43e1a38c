// Brindle - the shape of a line for pattern suggestion: its tokens, the pieces of each, and what grouping compares
#include "tools/line_shapes.h"

#include <cstring>

namespace brindle::tools {

namespace {

constexpr std::uint64_t HashStart = 0xcbf29ce484222325ull;
// A mix for combining values (token shapes into a key, words of bytes into a shape).
inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) noexcept {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 29);
}
// A shape's hash, fed a byte at a time and mixed eight bytes at a time:
// one multiplication for eight bytes keeps the tokenizer off a chain of
// dependent multiplications.
class ShapeHash {
 public:
  explicit ShapeHash(std::uint64_t start = HashStart) noexcept : h_(start) {}
  void Add(unsigned char c) noexcept {
    word_ = word_ << 8 | c;
    if (++bytes_ == 8) {
      h_ = Mix(h_, word_);
      word_ = 0;
      bytes_ = 0;
    }
  }
  std::uint64_t Value() const noexcept { return Mix(h_, word_ ^ (std::uint64_t{bytes_} << 60)); }

 private:
  std::uint64_t h_;
  std::uint64_t word_ = 0;
  unsigned bytes_ = 0;
};

// What a number, a date word and a key=value value stand as in a shape: bytes no text holds there.
constexpr unsigned char NumberMark = 0x01, DateMark = 0x02, AnyValueMark = 0x03, BlankMark = 0x04;

bool IsDateWord(const char* p, std::size_t n) noexcept {
  // Every name is a capital and two small letters.
  if (n != 3 || p[0] < 'A' || p[0] > 'W' || p[1] < 'a' || p[2] < 'a') return false;
  static constexpr const char* Names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                          "Nov", "Dec", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  for (const char* name : Names) {
    if (std::memcmp(p, name, 3) == 0) return true;
  }
  return false;
}

// Calls f(kind, offset, length) for each piece of body, in order.
template <class F>
void ForEachPiece(std::string_view body, F&& f) {
  const char* const s = body.data();
  const std::size_t n = body.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool sign = c == '-' && i + 1 < n && IsDigit(static_cast<unsigned char>(s[i + 1])) &&
                      (i == 0 || !IsAlnum(static_cast<unsigned char>(s[i - 1])));
    if (IsAlnum(c) || sign) {
      std::size_t j = i + (sign ? 1 : 0);
      bool digit = false;
      while (j < n && IsAlnum(static_cast<unsigned char>(s[j]))) {
        digit = digit || IsDigit(static_cast<unsigned char>(s[j]));
        ++j;
      }
      const PieceKind kind = digit                      ? PieceKind::Number
                             : IsDateWord(s + i, j - i) ? PieceKind::DateWord
                                                        : PieceKind::Word;
      f(kind, i, j - i);
      i = j;
    } else if (IsBlank(c)) {
      std::size_t j = i + 1;
      while (j < n && IsBlank(static_cast<unsigned char>(s[j]))) ++j;
      f(PieceKind::Blank, i, j - i);
      i = j;
    } else {
      f(PieceKind::Char, i, 1);
      ++i;
    }
  }
}

// The shape of a body, and whether it holds anything that varies.
std::uint64_t BodyShape(std::string_view body, bool& variable) noexcept {
  ShapeHash h;
  variable = false;
  ForEachPiece(body, [&](PieceKind kind, std::size_t offset, std::size_t length) {
    switch (kind) {
      case PieceKind::Number:
        h.Add(NumberMark);
        variable = true;
        break;
      case PieceKind::DateWord:
        h.Add(DateMark);
        variable = true;
        break;
      case PieceKind::Blank: h.Add(BlankMark); break;
      case PieceKind::Char:
      case PieceKind::Word:
        for (std::size_t k = 0; k < length; ++k) h.Add(static_cast<unsigned char>(body[offset + k]));
        break;
    }
  });
  return h.Value();
}

bool IsKeyStart(unsigned char c) noexcept { return IsLetter(c) || c == '_'; }
bool IsKeyChar(unsigned char c) noexcept { return IsAlnum(c) || c == '_' || c == '.' || c == '-'; }
bool IsQuoteTrailer(char c) noexcept { return c == ',' || c == ';' || c == ':' || c == ')' || c == ']' || c == '}'; }

}  // namespace

void SplitPieces(std::string_view body, std::vector<Piece>& out) {
  out.clear();
  ForEachPiece(body, [&](PieceKind kind, std::size_t offset, std::size_t length) {
    out.push_back(Piece{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), kind});
  });
}

void TokenizeLine(std::string_view line, LineTokens& out) {
  out.tokens.clear();
  const char* const s = line.data();
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (true) {
    while (i < n && IsBlank(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= n) break;
    // Filled in place: a token built aside and copied in stalls on its byte fields.
    Token& t = out.tokens.emplace_back();
    t.offset = static_cast<std::uint32_t>(i);
    std::size_t end = i;
    // A quoted text: up to the next quote, which only trailing punctuation
    // may follow before a blank or the line's end.
    if (s[i] == '"') {
      const void* close = i + 1 < n ? std::memchr(s + i + 1, '"', n - i - 1) : nullptr;
      if (close != nullptr) {
        const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(close) - s);
        std::size_t after = k + 1;
        while (after < n && IsQuoteTrailer(s[after])) ++after;
        if (after == n || IsBlank(static_cast<unsigned char>(s[after]))) {
          t.kind = TokenKind::Quoted;
          t.bodyOffset = static_cast<std::uint32_t>(i + 1);
          t.bodyLength = static_cast<std::uint32_t>(k - i - 1);
          end = after;
        }
      }
    }
    if (t.kind != TokenKind::Quoted) {
      while (end < n && !IsBlank(static_cast<unsigned char>(s[end]))) ++end;
      t.bodyOffset = t.offset;
      t.bodyLength = static_cast<std::uint32_t>(end - i);
      // key=value or key:value, the key a name.
      if (IsKeyStart(static_cast<unsigned char>(s[i]))) {
        std::size_t k = i + 1;
        while (k < end && IsKeyChar(static_cast<unsigned char>(s[k]))) ++k;
        if (k < end && (s[k] == '=' || s[k] == ':')) {
          t.kind = TokenKind::KeyValue;
          t.bodyOffset = static_cast<std::uint32_t>(k + 1);
          t.bodyLength = static_cast<std::uint32_t>(end - k - 1);
        }
      }
    }
    t.length = static_cast<std::uint32_t>(end - i);
    t.bodyShape = BodyShape(line.substr(t.bodyOffset, t.bodyLength), t.variable);
    switch (t.kind) {
      case TokenKind::Plain:
        if (t.length == 1 && s[i] == '-') {
          ShapeHash lone;
          lone.Add(NumberMark);
          t.shape = lone.Value();
        } else {
          t.shape = t.bodyShape;
        }
        break;
      case TokenKind::KeyValue: {
        // The key and its sign; the value stands for any.
        ShapeHash h;
        for (std::size_t k = i; k < t.bodyOffset; ++k) h.Add(static_cast<unsigned char>(s[k]));
        h.Add(AnyValueMark);
        t.shape = h.Value();
        break;
      }
      case TokenKind::Quoted: {
        std::size_t words = 0;
        for (std::size_t k = t.bodyOffset; k < t.bodyOffset + t.bodyLength; ++k) {
          if (!IsBlank(static_cast<unsigned char>(s[k])) &&
              (k == t.bodyOffset || IsBlank(static_cast<unsigned char>(s[k - 1]))))
            ++words;
        }
        ShapeHash h(Mix(HashStart, words));
        h.Add('"');
        for (std::size_t k = t.bodyOffset + t.bodyLength; k < end; ++k) h.Add(static_cast<unsigned char>(s[k]));
        t.shape = h.Value();
        break;
      }
    }
    i = end;
  }

  std::uint64_t key = Mix(HashStart, out.tokens.size());
  for (const Token& t : out.tokens) key = Mix(key, t.shape);
  out.key = key;
}

}  // namespace brindle::tools
