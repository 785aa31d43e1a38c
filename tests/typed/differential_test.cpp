// A differential test of the typed layer: random patterns over random argument types, each destination against a
// page that cannot be touched, held to the untyped engines run over the pattern with the widths the check inserts.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "brindle/deformat.h"
#include "brindle/scan.h"
#include "brindle/sscanf.h"
#include "format_settings_scope.h"

namespace brindle {
namespace {

using Text8 = char[8];

// The argument types a pattern is drawn for.
using Kinds = std::tuple<std::int32_t, std::int16_t, std::int64_t, std::uint8_t, float, double, Extended, Text8,
                         std::string, ShortString>;
constexpr std::size_t KindCount = std::tuple_size_v<Kinds>;

// The kind of argument k of the harness drawn with seed: fixed while the program compiles.
constexpr std::size_t KindOf(std::uint64_t seed, std::size_t k) noexcept {
  std::uint64_t x = (seed + k) * 6364136223846793005ULL + 1442695040888963407ULL;
  x ^= x >> 29;
  return static_cast<std::size_t>((x >> 17) % KindCount);
}
template <std::uint64_t Seed, std::size_t K>
using ArgumentType = std::tuple_element_t<KindOf(Seed, K), Kinds>;

// Pages that take each destination at the very end of one that can be
// written, before one that cannot be touched at all: a store past a
// destination faults at once, with or without a sanitizer.
class GuardedPages {
 public:
  // count places of at least room bytes each.
  GuardedPages(std::size_t count, std::size_t room) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    slot_ = (room + page_ - 1) / page_ * page_ + page_;
    size_ = count * slot_;
    void* block = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    base_ = static_cast<char*>(block);
    for (std::size_t i = 0; i < count; ++i) {
      if (mprotect(base_ + (i + 1) * slot_ - page_, page_, PROT_NONE) != 0) {
        munmap(base_, size_);
        base_ = nullptr;
        return;
      }
    }
  }
  ~GuardedPages() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  bool Ready() const { return base_ != nullptr; }
  // The last size bytes before guard i, the writable bytes before them filled with a mark.
  char* End(std::size_t i, std::size_t size) const {
    char* guard = base_ + (i + 1) * slot_ - page_;
    std::memset(guard - (slot_ - page_), 0x5A, slot_ - page_);
    return guard - size;
  }

 private:
  std::size_t page_;
  std::size_t slot_ = 0;
  std::size_t size_ = 0;
  char* base_ = nullptr;
};

// What the untyped engine is given for an argument of type T: T itself, or an AnsiString for a std::string.
template <class T>
using EngineType = std::conditional_t<std::is_same_v<T, std::string>, AnsiString, T>;

template <class T>
T* Place(char* at) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, AnsiString>) {
    return new (at) T("init");
  } else {
    return reinterpret_cast<T*>(at);
  }
}

template <class T>
void Destroy(T* value) {
  if constexpr (std::is_same_v<T, std::string>) {
    value->~basic_string();
  } else if constexpr (std::is_same_v<T, AnsiString>) {
    value->~AnsiString();
  }
}

// A pattern as written, the pattern the engine is to read (with the
// insertions the check makes), and for each offset in the latter the offset
// it stands for in the former.
struct DrawnPattern {
  std::string written;
  std::string engine;
  std::vector<std::size_t> original;
  std::string input;
  std::size_t directives = 0;  // suppressed ones included

  void Literal(std::string_view text) {
    for (char c : text) {
      original.push_back(written.size());
      written += c;
      engine += c;
    }
  }
  void Inserted(std::string_view text) {
    for (char c : text) {
      original.push_back(written.size());
      engine += c;
    }
  }
  void Finish() { original.push_back(written.size()); }
};

class Drawer {
 public:
  Drawer(PatternSyntax syntax, std::uint32_t seed) : syntax_(syntax), random_(seed) {}

  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }
  std::string OneOf(std::initializer_list<const char*> options) {
    return *(options.begin() + static_cast<std::ptrdiff_t>(Below(options.size())));
  }
  std::string Letters(std::size_t from, std::size_t to) {
    std::string text;
    const std::size_t n = from + Below(to - from + 1);
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + Below(26));
    return text;
  }
  std::string Digits(std::size_t from, std::size_t to) {
    std::string text;
    const std::size_t n = from + Below(to - from + 1);
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + Below(10));
    return text;
  }

  // A directive for argument kind, a field it reads in the input and what follows it.
  // The fields fit their directives, so that most runs go far; now and then
  // one does not, which ends the run there.
  void Directive(DrawnPattern& p, std::size_t kind) {
    const bool scanf = syntax_ == PatternSyntax::Scanf;
    const std::size_t widthValue = Chance(30) ? 1 + Below(12) : 0;
    std::string spelling;
    const bool negative = (widthValue == 0 || widthValue > 1) && Chance(50);
    std::string field = (negative ? "-" : "") + Digits(1, widthValue != 0 ? widthValue - negative : 14);
    bool readsToSpace = false;  // takes whatever is not white space, a ',' or '%' too
    switch (kind) {
      case 0:
        spelling = scanf ? OneOf({"d", "i", "u", "x", "o", "n"}) : OneOf({"d", "i", "u", "x", "o", "p"});
        if (spelling == "n") field.clear();
        if (spelling == "x" || spelling == "p") field = OneOf({"1f", "FF", "7e", "-a0"});
        if (spelling == "i") field = scanf ? OneOf({"017", "0x1F", "-12", "9"}) : OneOf({"017", "0x1F", "$1F", "-12"});
        if (spelling == "o") field = OneOf({"17", "-7", "0"});
        break;
      case 1: spelling = OneOf({"hd", "hx"}); break;
      case 2: spelling = scanf ? OneOf({"lld", "Lx", "l64d"}) : OneOf({"Ld", "l64u", "m"}); break;
      case 3: spelling = scanf ? "Hu" : "Hd"; break;
      case 4:
        spelling = scanf ? OneOf({"f", "g", "e", "hf"}) : "hf";
        field = Digits(1, 6) + OneOf({"", ".", ".5", "e3", "e-2", ".25e1"});
        break;
      case 5:
        spelling = OneOf({"lf", "le"});
        field = Digits(1, 20) + OneOf({"", ".125", "e30", ".5e-300"});
        break;
      case 6:
        spelling = scanf ? OneOf({"Lf", "Lg"}) : OneOf({"f", "g", "n", "Lf"});
        // n groups thousands, in threes after the first group.
        field = OneOf({"", "-"}) + (spelling == "n" ? Digits(1, 3) + OneOf({",123", ",456,789", ""}) : Digits(1, 8)) +
                OneOf({"", ".75", "e100"});
        break;
      case 7:
        spelling = OneOf({"s", "[a-m]", "[^ ,%]", "c"});
        if (spelling == "c") {
          const std::size_t n = widthValue != 0 ? std::min<std::size_t>(widthValue, 8) : 8;
          Width(p, kind, spelling, widthValue != 0 ? n : 0);
          field = Letters(n, n);
        } else {
          const std::size_t n = widthValue != 0 ? std::min<std::size_t>(widthValue, 7) : 0;
          Width(p, kind, spelling, n);
          field = Letters(1, n != 0 ? n : 7);
          if (spelling == "[a-m]") {
            for (char& c : field) c = static_cast<char>('a' + (c - 'a') % 13);
          }
        }
        readsToSpace = spelling == "s";
        break;
      case 8:
        spelling = OneOf({"s", "[a-z]", "ls"});
        Width(p, kind, spelling, 0);
        field = Letters(1, 300);
        readsToSpace = spelling != "[a-z]";
        break;
      default:
        spelling = "hs";
        Width(p, kind, spelling, widthValue != 0 ? 255 - Below(100) : 0);
        field = Letters(1, 150);
        readsToSpace = true;
        break;
    }
    if (kind < 7) {
      // A real's field is read whole; an integer's within its width.
      if (kind < 4 && spelling != "n") p.Literal(widthValue != 0 ? "%" + std::to_string(widthValue) : "%");
      else p.Literal("%");
    }
    p.Literal(spelling);
    ++p.directives;
    p.input += Below(1000) < 5 ? OneOf({"?", " ", "-", ""}) : field;
    Separator(p, readsToSpace);
  }

  // The percent sign and width of a text directive, and the insertions of
  // the check: a char array's width, a std::string's l.
  void Width(DrawnPattern& p, std::size_t kind, std::string& spelling, std::size_t width) {
    p.Literal("%");
    if (width != 0) p.Literal(std::to_string(width));
    if (kind == 7 && width == 0) p.Inserted(spelling == "c" ? "8" : "7");
    if (kind == 8 && spelling != "ls") p.Inserted("l");
  }

  // Literal text, a suppressed directive (scanf) or white space, between
  // directives; after a field read up to white space, only white space.
  void Separator(DrawnPattern& p, bool readsToSpace) {
    switch (readsToSpace ? 7 : Below(8)) {
      case 0:
        p.Literal(",");
        p.input += ",";
        break;
      case 1:
        p.Literal("%%");
        p.input += "%";
        break;
      case 2:
        if (syntax_ == PatternSyntax::Scanf) {
          const std::string suppressed = OneOf({" %*d ", " %*s ", " %*[a-z] ", " %*3c", " %*lf "});
          p.Literal(suppressed);
          ++p.directives;
          p.input += " " + (suppressed == " %*3c"       ? Letters(3, 3)
                            : suppressed == " %*[a-z] " ? Letters(1, 5) + " "
                            : suppressed == " %*lf "    ? std::string("2.5 ")
                                                        : Digits(1, 3) + " ");
          break;
        }
        [[fallthrough]];
      default:
        p.Literal(OneOf({" ", "  ", "\t"}));
        p.input += OneOf({" ", "   ", "\n"});
        break;
    }
  }

 private:
  PatternSyntax syntax_;
  std::mt19937 random_;
};

// Holds the typed call over N arguments of the kinds Seed draws to the untyped engine, on patterns drawn for them.
template <PatternSyntax Syntax, std::uint64_t Seed, class Indexes>
struct Harness;

template <PatternSyntax Syntax, std::uint64_t Seed, std::size_t... K>
struct Harness<Syntax, Seed, std::index_sequence<K...>> {
  static constexpr std::size_t N = sizeof...(K);

  // Draws a pattern and its input, runs both and compares; returns how many
  // directives the run got through (the pattern's own count when it ran to its end).
  static std::size_t Trial(std::uint32_t seed) {
    Drawer drawer(Syntax, seed);
    DrawnPattern p;
    for (std::size_t k = 0; k < N; ++k) drawer.Directive(p, KindOf(Seed, k));
    p.Finish();
    SCOPED_TRACE("pattern seed " + std::to_string(seed) + ": " + p.written.substr(0, 200) + " on " +
                 p.input.substr(0, 200));

    GuardedPages typedPages(N, sizeof(ShortString)), enginePages(N, sizeof(ShortString));
    GuardedPages inputPage(1, p.input.size());
    if (!typedPages.Ready() || !enginePages.Ready() || !inputPage.Ready()) {
      ADD_FAILURE() << "no guard pages";
      return 0;
    }
    // Addresses in flat arrays: a tuple of hundreds of types is slow to compile.
    const std::array<void*, N> typed = {
        Place<ArgumentType<Seed, K>>(typedPages.End(K, sizeof(ArgumentType<Seed, K>)))...};
    const std::array<void*, N> engine = {
        Place<EngineType<ArgumentType<Seed, K>>>(enginePages.End(K, sizeof(EngineType<ArgumentType<Seed, K>>)))...};
    // The input, too, ends where a page ends.
    char* inputAt = inputPage.End(0, p.input.size());
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): no terminator, on purpose
    std::memcpy(inputAt, p.input.data(), p.input.size());
    const std::string_view input(inputAt, p.input.size());

    ScanResult r;
    std::int32_t count = 0;
    std::size_t inputStop = 0, patternStop = 0;
    const std::vector<void*> addresses(engine.begin(), engine.end());
    const char* in = p.input.c_str();
    const char* pat = p.engine.c_str();
    // A real too large for its destination raises EOverflow in both, the
    // values stored before it staying stored.
    bool typedOverflowed = false, engineOverflowed = false;
    try {
      if constexpr (Syntax == PatternSyntax::Scanf) {
        r = scan(input, runtime_pattern(p.written), Typed<K>(typed)...);
      } else {
        r = deformat(input, runtime_pattern(p.written), Typed<K>(typed)...);
      }
    } catch (const EOverflow&) {
      typedOverflowed = true;
    }
    try {
      if constexpr (Syntax == PatternSyntax::Scanf) {
        count = sscanfCore(in, pat, addresses);
        if (count == 0 && *in == '\0') count = -1;
      } else {
        std::vector<TVarRec> list;
        for (void* a : addresses) list.push_back(TVarRec::FromPointer(a));
        count = DeFormatCore(in, static_cast<std::int32_t>(p.input.size()), pat,
                             static_cast<std::int32_t>(p.engine.size()), list, '.', ',');
      }
    } catch (const EOverflow&) {
      engineOverflowed = true;
    }
    EXPECT_EQ(typedOverflowed, engineOverflowed);
    if (!typedOverflowed) {
      inputStop = static_cast<std::size_t>(in - p.input.c_str());
      patternStop = p.original[static_cast<std::size_t>(pat - p.engine.c_str())];
      EXPECT_EQ(r.count, count);
      EXPECT_EQ(r.input_stop, inputStop);
      EXPECT_EQ(r.pattern_stop, patternStop);
    }
    (ExpectSame(K, Typed<K>(typed), Engine<K>(engine)), ...);
    (Destroy(&Typed<K>(typed)), ...);
    (Destroy(&Engine<K>(engine)), ...);
    const std::size_t reached = static_cast<std::size_t>(std::max(count, 0));
    return r.pattern_stop == p.written.size() ? p.directives : reached;
  }

  template <std::size_t I>
  static ArgumentType<Seed, I>& Typed(const std::array<void*, N>& at) {
    return *static_cast<ArgumentType<Seed, I>*>(at[I]);
  }
  template <std::size_t I>
  static EngineType<ArgumentType<Seed, I>>& Engine(const std::array<void*, N>& at) {
    return *static_cast<EngineType<ArgumentType<Seed, I>>*>(at[I]);
  }

  template <class T, class E>
  static void ExpectSame(std::size_t k, const T& typed, const E& engine) {
    if constexpr (std::is_same_v<T, std::string>) {
      EXPECT_EQ(typed, std::string(std::string_view(engine))) << "argument " << k + 1;
    } else {
      EXPECT_EQ(std::memcmp(&typed, &engine, sizeof(T)), 0) << "argument " << k + 1;
    }
  }
};

template <PatternSyntax Syntax, std::uint64_t Seed, std::size_t N>
using HarnessOf = Harness<Syntax, Seed, std::make_index_sequence<N>>;

// Runs trials of each harness; returns the most directives a run got through.
template <class... Harnesses>
std::size_t RunTrials(int trials) {
  std::size_t most = 0;
  std::uint32_t seed = 1;
  for (int t = 0; t < trials; ++t) {
    ((most = std::max(most, Harnesses::Trial(seed++))), ...);
    if (::testing::Test::HasFailure()) break;
  }
  return most;
}

TEST(Differential, ScanStoresAndStopsAsTheSscanfEngineOverRandomPatternsAndTypes) {
  const std::size_t most = RunTrials<HarnessOf<PatternSyntax::Scanf, 1, 1>, HarnessOf<PatternSyntax::Scanf, 2, 3>,
                                     HarnessOf<PatternSyntax::Scanf, 3, 6>, HarnessOf<PatternSyntax::Scanf, 4, 10>,
                                     HarnessOf<PatternSyntax::Scanf, 5, 300>>(150);
  EXPECT_GT(most, 256u);
}

TEST(Differential, DeformatStoresAndStopsAsTheDeFormatEngineOverRandomPatternsAndTypes) {
  FormatSettingsScope scope(FormatSettingsScope::FromDefaults);
  const std::size_t most =
      RunTrials<HarnessOf<PatternSyntax::DeFormat, 6, 1>, HarnessOf<PatternSyntax::DeFormat, 7, 3>,
                HarnessOf<PatternSyntax::DeFormat, 8, 6>, HarnessOf<PatternSyntax::DeFormat, 9, 10>,
                HarnessOf<PatternSyntax::DeFormat, 10, 300>>(150);
  EXPECT_GT(most, 256u);
}

}  // namespace
}  // namespace brindle
