// Brindle peer vectors - random C-compatible patterns compared with the system's sscanf
//
// A fixed-seed generator builds patterns out of directives whose meaning is
// the same here and in C, with inputs that fit them, renders each pattern
// twice (brindle's size modifiers and C's), and runs brindle::sscanf and
// ::sscanf on the same text. Results, stored values and the characters
// consumed must agree, except where one of the differences listed in
// differences.md shows, and each exclusion below names its difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "brindle/exceptions.h"
#include "brindle/sscanf.h"

namespace {

constexpr unsigned char Fill = 0xA5;
constexpr std::size_t MaxDestinations = 8;
constexpr std::size_t BlockBytes = 64;

enum class Kind { Int, Real, String, Chars, ScanSet, Count };

struct Directive {
  Kind kind;
  std::size_t bytes;   // what the destination receives
  int charsWidth = 0;  // %c: the characters stored
};

struct Case {
  std::string ours, c, input;
  std::vector<Directive> stored;  // storing directives, in destination order
};

// Characters that no directive of the other kinds reads on from: no digits,
// no hexadecimal letters, no x, b, e, INF/NAN letters, signs or full stops.
const std::string Letters = "ghjkmopqrstuvwyzGHJKLMOPQRSTUVWYZ";
const std::string Literals = ":;#@!&=";
const std::string Spaces = " \t\n";

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  // A width that ends a field early shifts the fields after it, and a 0x
  // meant for %i could then meet %x or a real (D5): such cases are drawn again.
  Case Next() {
    for (;;) {
      Case k = Draw();
      if (!(cut_ && hexPrefix_)) return k;
    }
  }

 private:
  Case Draw() {
    Case k;
    cut_ = hexPrefix_ = false;
    int elements = Pick(1, 6);
    for (int e = 0; e < elements; ++e) {
      if (e > 0) Separator(k);
      int what = Pick(0, 99);
      if (what < 80) Conversion(k, e + 1 < elements);
      else if (what < 92) Literal(k);
      else Percent(k);
    }
    return k;
  }

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }
  char From(const std::string& s) { return s[static_cast<std::size_t>(Pick(0, static_cast<int>(s.size()) - 1))]; }
  std::string Run(const std::string& alphabet, int lo, int hi) {
    std::string r;
    for (int n = Pick(lo, hi); n > 0; --n) r += From(alphabet);
    return r;
  }
  std::string Sign() { return Chance(25) ? "-" : Chance(15) ? "+" : ""; }

  void Both(Case& k, const std::string& text) {
    k.ours += text;
    k.c += text;
  }

  // Fields are kept apart by pattern white space or a literal character.
  void Separator(Case& k) {
    if (Chance(60)) {
      std::string p(1, From(Spaces));
      Both(k, p);
      k.input += Run(Spaces, 1, 2);  // at least one, or two numbers would run together
    } else {
      Literal(k);
    }
  }
  void Literal(Case& k) {
    std::string text = Run(Literals, 1, 2);
    Both(k, text);
    k.input += text;
  }
  void Percent(Case& k) {
    Both(k, "%%");
    k.input += "%";
  }

  // An integer modifier: brindle's spelling, C's spelling and the bytes stored.
  void IntModifier(std::string& ours, std::string& c, std::size_t& bytes) {
    switch (Pick(0, 7)) {
      case 0: ours = "h", c = "h", bytes = 2; break;
      case 1: ours = "H", c = "hh", bytes = 1; break;
      case 2: ours = "L", c = "ll", bytes = 8; break;
      case 3: ours = "ll", c = "ll", bytes = 8; break;
      case 4: ours = "l", c = "", bytes = 4; break;
      case 5: ours = Chance(50) ? "l8" : "l16", c = ours == "l8" ? "hh" : "h", bytes = ours == "l8" ? 1 : 2; break;
      case 6: ours = Chance(50) ? "l32" : "l64", c = ours == "l32" ? "" : "ll", bytes = ours == "l32" ? 4 : 8; break;
      default: ours = "", c = "", bytes = 4; break;
    }
  }

  void Conversion(Case& k, bool notLast) {
    std::string ourMod, cMod, width, field;
    std::size_t bytes = 4;
    Kind kind = Kind::Int;
    char letter = 'd';
    bool mayCut = false;  // whether a width may end the field early
    switch (Pick(0, 11)) {
      case 0:
      case 1: {
        letter = Chance(70) ? 'd' : 'u';
        IntModifier(ourMod, cMod, bytes);
        field = Sign() + Run("0123456789", 1, 18);
        mayCut = true;
        break;
      }
      case 2: {
        letter = 'i';
        IntModifier(ourMod, cMod, bytes);
        int form = Pick(0, 2);
        if (form == 0) field = Sign() + From("123456789") + Run("0123456789", 0, 17);
        else if (form == 1) field = Sign() + "0" + Run("01234567", 0, 19);
        else field = Sign() + (Chance(50) ? "0x" : "0X") + Run("0123456789abcdefABCDEF", 1, 15), hexPrefix_ = true;
        mayCut = form != 2;
        break;
      }
      case 3: {
        letter = 'o';
        IntModifier(ourMod, cMod, bytes);
        field = Sign() + Run("01234567", 1, 20);
        mayCut = true;
        break;
      }
      case 4: {
        letter = Chance(50) ? 'x' : 'X';
        IntModifier(ourMod, cMod, bytes);
        field = Sign() + Run("0123456789abcdefABCDEF", 1, 15);
        mayCut = true;
        break;
      }
      case 5:
      case 6: {
        kind = Kind::Real;
        letter = From("efgEG");
        switch (Pick(0, 3)) {
          case 0: ourMod = "", cMod = "", bytes = 4; break;
          case 1: ourMod = "h", cMod = "", bytes = 4; break;
          case 2: ourMod = "l", cMod = "l", bytes = 8; break;
          default: ourMod = "L", cMod = "L", bytes = 10; break;
        }
        std::string integer = Run("0123456789", 0, 8), fraction;
        if (integer.empty() || Chance(60)) fraction = "." + Run("0123456789", integer.empty() ? 1 : 0, 8);
        field = Sign() + integer + fraction;
        // At most 16 digits and a power of ten within 10^26 either way: exact
        // in an extended real, and inside the range of a Single.
        if (Chance(40))
          field += std::string(1, From("eE")) + Sign() + (Chance(30) ? "0" : "") + std::to_string(Pick(0, 18));
        break;
      }
      case 7: {
        kind = Kind::String;
        letter = 's';
        field = Run(Letters + "0123456789", 1, 12);
        mayCut = true;
        bytes = BlockBytes;
        break;
      }
      case 8: {
        kind = Kind::Chars;
        letter = 'c';
        int w = Pick(1, 5);
        if (w > 1 || Chance(50)) width = std::to_string(w);
        field = Run(Letters + " ", w, w);
        bytes = static_cast<std::size_t>(w);
        break;
      }
      case 9:
      case 10: {
        kind = Kind::ScanSet;
        static const char* const sets[][2] = {
            {"[g-m]", "ghijklm"}, {"[^;:]", "ghkrst0123 "}, {"[0-9a-f]", "0123456789abcdef"}, {"[]gh]", "]gh"},
            {"[^]=]", "ghkq:;#"}, {"[g-]", "g-"},           {"[-0-9]", "-0123456789"},        {"[^\n]", "ghk 12;"}};
        const auto& set = sets[Pick(0, 7)];
        letter = 0;
        ourMod = set[0];
        field = Run(set[1], 1, 8);
        mayCut = true;
        bytes = BlockBytes;
        break;
      }
      default: {
        if (!notLast) return Conversion(k, notLast);  // the count is never the last element
        kind = Kind::Count;
        letter = 'n';
        bytes = 4;
        break;
      }
    }
    // Suppression, except where a difference would hide behind it.
    bool suppressed = kind != Kind::Count && kind != Kind::Chars && kind != Kind::ScanSet && Chance(20);
    if (kind != Kind::Chars && kind != Kind::Count && Chance(30)) {
      int len = static_cast<int>(field.size());
      int w = mayCut ? Pick(1, len + 3) : Pick(len, len + 3);
      width = std::to_string(w);
      if (w < len) cut_ = true;
    }
    std::string star = suppressed ? "*" : "";
    if (kind == Kind::ScanSet) {
      k.ours += "%" + star + width + ourMod;
      k.c += "%" + star + width + ourMod;
    } else {
      k.ours += "%" + star + width + ourMod + letter;
      k.c += "%" + star + width + cMod + letter;
    }
    k.input += field;
    if (!suppressed) k.stored.push_back({kind, bytes, kind == Kind::Chars ? static_cast<int>(bytes) : 0});
  }

  std::mt19937 rng_;
  bool cut_ = false, hexPrefix_ = false;
};

struct Blocks {
  unsigned char bytes[MaxDestinations + 1][BlockBytes];
  Blocks() { std::memset(bytes, Fill, sizeof bytes); }
  std::vector<void*> Pointers(std::size_t n) {
    std::vector<void*> p;
    for (std::size_t i = 0; i < n; ++i) p.push_back(bytes[i]);
    return p;
  }
};

bool RealsAgree(const unsigned char* a, const unsigned char* b, std::size_t bytes) {
  // Our reals are one extended-precision result narrowed once more for
  // Single and Double, which may round the last bit differently (D19).
  if (bytes == 10) return std::memcmp(a, b, 10) == 0;
  if (bytes == 8) {
    double x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return x == y || std::nextafter(x, y) == y;
  }
  float x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x == y || std::nextafter(x, y) == y;
}

TEST(DifferentialAgainstSystemSscanf, AgreesOnRandomCompatiblePatterns) {
  Generator generator(20240517u);
  int compared = 0, excluded = 0;
  for (int n = 0; n < 4000; ++n) {
    Case k = generator.Next();
    if (k.stored.size() > MaxDestinations - 1) continue;
    SCOPED_TRACE(::testing::Message() << "case " << n << ": pattern \"" << k.ours << "\" (C \"" << k.c << "\") on \""
                                      << k.input << "\"");
    // C: the stored values, then how far it read when the pattern was used up.
    Blocks c;
    std::string cPattern = k.c + "%n";
    void** p = nullptr;
    std::vector<void*> cp = c.Pointers(MaxDestinations + 1);
    p = cp.data();
    std::size_t endSlot = k.stored.size();
    int cEnd = -1;
    cp[endSlot] = &cEnd;
    int cResult = std::sscanf(k.input.c_str(), cPattern.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    int cCount = cResult < 0 ? 0 : cResult;

    Blocks ours;
    const char* in = k.input.c_str();
    const char* pattern = k.ours.c_str();
    std::int32_t count = 0;
    try {
      count = brindle::sscanfCore(in, pattern, ours.Pointers(k.stored.size()));
    } catch (const brindle::Exception& e) {
      ADD_FAILURE() << "threw " << e.ClassName() << ": " << e.what();
      continue;
    }
    std::int32_t publicResult = brindle::sscanf(k.input.c_str(), k.ours.c_str(), Blocks().Pointers(k.stored.size()));

    // Listed differences that the generator cannot keep out by construction.
    bool differs = false;
    for (std::size_t i = 0; i < k.stored.size(); ++i) {
      const Directive& d = k.stored[i];
      const unsigned char* b = ours.bytes[i];
      if (d.kind == Kind::ScanSet && b[0] == 0) differs = true;                                  // D15: an empty run
      if (d.kind == Kind::Chars && b[0] != Fill && b[d.charsWidth - 1] == Fill) differs = true;  // D7: short %c
      if (d.kind == Kind::Count && b[0] == Fill && c.bytes[i][0] != Fill) differs = true;        // D2: %n at the end
    }
    if (differs) {
      ++excluded;
      continue;
    }
    ++compared;

    EXPECT_EQ(count, cCount) << "values stored";
    EXPECT_EQ(publicResult, (count == 0 && *in == '\0') ? -1 : count) << "sscanf and sscanfCore disagree";
    if (cResult == EOF) {
      EXPECT_EQ(publicResult, -1) << "C found the input used up";
    }
    for (std::size_t i = 0; i < k.stored.size(); ++i) {
      const Directive& d = k.stored[i];
      if (d.kind == Kind::Real) {
        EXPECT_TRUE(RealsAgree(ours.bytes[i], c.bytes[i], d.bytes)) << "real " << i;
      } else if (d.kind == Kind::String || d.kind == Kind::ScanSet) {
        EXPECT_EQ(0, std::memcmp(ours.bytes[i], c.bytes[i], BlockBytes)) << "text " << i;
      } else {
        EXPECT_EQ(0, std::memcmp(ours.bytes[i], c.bytes[i], d.bytes)) << "destination " << i;
      }
    }
    if (*pattern == '\0' && cEnd >= 0) {
      EXPECT_EQ(in - k.input.c_str(), cEnd) << "characters consumed";
    }
  }
  // The comparison must carry the run, not the exclusions.
  EXPECT_GT(compared, 3000);
  EXPECT_LT(excluded, compared / 5);
}

}  // namespace
