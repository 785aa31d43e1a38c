// Tests of the DeFormat engine: literals, directives, destinations, indexes and where a run stops.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "format_settings_scope.h"
#include "scan/deformat_steps.h"
#include "threads/sample_settings.h"

namespace brindle {
namespace {

using namespace std::string_view_literals;

// Runs the DeFormat engine over tables of input and pattern pairs and compares how many directives
// stored a value and where each cursor was left. Scan is the usual way in: it copies the input
// into an exact block, calls DeFormatCore and turns the two moved cursors into these offsets.
// Destinations are TVarRec elements that point at buffers or slots filled with a marker
// beforehand, so a store of the wrong size, or one that should not happen, shows up. Two tests
// drive the engine's literal and prefix steps directly through a DeFormatRun. Tests that depend on
// the currency symbol, the layouts or the global separators use the DeFormatSettings fixture.
struct Stop {
  std::int32_t count;
  std::ptrdiff_t input;    // characters of the input read
  std::ptrdiff_t pattern;  // characters of the pattern read
};

// Runs the engine over an input held in a block of exactly its own size, with
// no terminator, so that the sanitizers catch any read at or past its end.
Stop Scan(std::string_view input, std::string_view pattern, std::span<const TVarRec> args, char decimal = '.',
          char thousands = ',') {
  std::unique_ptr<char[]> exact(new char[input.size()]);
  // memcpy must not be given the null pointer that an empty string_view may hold, even for zero
  // bytes.
  if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
  // Unlike the input, the pattern copy is followed by a terminator, so only the input has a tight
  // bound on reads past its end.
  const std::string patternText(pattern);
  const char* in = exact.get();
  const char* pat = patternText.c_str();
  // Both lengths are passed explicitly, which lets zero bytes inside the input count as ordinary
  // characters of it.
  const std::int32_t count = DeFormatCore(in, static_cast<std::int32_t>(input.size()), pat,
                                          static_cast<std::int32_t>(pattern.size()), args, decimal, thousands);
  // DeFormatCore moves both cursors by reference. The offsets must be taken before the two copies
  // are destroyed on return.
  return {count, in - exact.get(), pat - patternText.c_str()};
}

// Restores the locale settings that a test changes.
class DeFormatSettings : public ::testing::Test {
 private:
  // Lives as long as the fixture object, which gtest creates anew for each test.
  FormatSettingsScope settings_;
};

// Argument lists described in tables: an element kind and a number (the
// vtInteger's value, or which of two 64-bit slots a pointer addresses).
enum class Kind { Integer, Pointer, NullPointer, Extended };
struct Arg {
  Kind kind;
  std::int32_t value;
};

// List hands out the addresses of these members, so a Slots object has to stay in place and
// outlive the list and the scan that uses it.
struct Slots {
  std::array<std::int64_t, 2> slot{};
  long double real = 0;

  std::vector<TVarRec> List(const std::vector<Arg>& args) {
    std::vector<TVarRec> list;
    for (const Arg& arg : args) {
      switch (arg.kind) {
        case Kind::Integer: list.push_back(TVarRec::FromInteger(arg.value)); break;
        // The number picks slot 0 or slot 1. Two arguments may name the same slot, as the
        // second-index case does.
        case Kind::Pointer: list.push_back(TVarRec::FromPointer(&slot[static_cast<std::size_t>(arg.value)])); break;
        case Kind::NullPointer: list.push_back(TVarRec::FromPointer(nullptr)); break;
        case Kind::Extended: list.push_back(TVarRec::FromExtended(&real)); break;
      }
    }
    return list;
  }
};

// Each byte is 0x5A, so a store narrower than the slot leaves recognizable bytes beside it; Low
// builds its expected values on that.
constexpr std::int64_t Untouched = 0x5A5A5A5A5A5A5A5A;

// ---------------------------------------------------------------------------
// Literal text

struct LiteralCase {
  std::string_view input, pattern;
  std::ptrdiff_t inputStop, patternStop;
};

TEST(DeFormatCore, MatchesLiteralTextFoldingOnlyAsciiLettersAndBlanksAgainstAnyRunOfBlanks) {
  // A pattern blank matches any number of input blanks, none included, so "a b" accepts "ab"; an
  // input blank without a pattern blank is a mismatch. A zero byte counts as a blank. "[" and "{"
  // differ by the same bit as upper and lower case letters, yet are not folded. For "100%%"
  // against "100x" the pattern stops at 4, between its two percent signs.
  const LiteralCase cases[] = {
      {"ABC", "abc", 3, 3},    {"abd", "abc", 2, 2},   {"ab", "a b", 2, 3},     {"a   b", "a b", 5, 3},
      {"a\tb", "a  b", 3, 4},  {"a b", "ab", 1, 1},    {"100%", "100%%", 4, 5}, {"100x", "100%%", 3, 4},
      {"%x", "%%X", 2, 3},     {"", "abc", 0, 0},      {"abc", "", 0, 0},       {"ab  ", "ab ", 4, 3},
      {"a\0b"sv, "a b", 3, 3}, {"\xe9", "\xc9", 0, 0}, {"[", "{", 0, 0},        {"Z@", "z@", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input '" << c.input << "' pattern '" << c.pattern << "'");
    const Stop stop = Scan(c.input, c.pattern, {});
    // Literal text and "%%" store nothing, so the count stays 0 even when the whole pattern
    // matches.
    EXPECT_EQ(stop.count, 0);
    EXPECT_EQ(stop.input, c.inputStop);
    EXPECT_EQ(stop.pattern, c.patternStop);
  }
}

TEST(MatchDeFormatLiteral, ReturnsTrueJustAfterTheDirectivesPercentSign) {
  const std::string input = "Total: 12";
  const std::string pattern = "total:%d";
  // The run is given its input and its pattern each as a begin and an end pointer. The argument
  // list stays empty because matching literal text needs no element.
  DeFormatRun run{input.data(), input.data() + input.size(), pattern.data(), pattern.data() + pattern.size(), {}};
  EXPECT_TRUE(MatchDeFormatLiteral(run));
  // "total:" takes six characters and the percent sign is the seventh, so the cursor stands on the
  // directive's letter.
  EXPECT_EQ(run.Pattern - pattern.data(), 7);
  EXPECT_EQ(run.Input - input.data(), 6);  // no pattern blank here, so the input's blank is left
}

// ---------------------------------------------------------------------------
// Numbers into vtPointer destinations

struct IntegerCase {
  std::string_view input, pattern;
  std::size_t bytes;    // how many bytes the store writes
  std::uint64_t value;  // their contents, little-endian
  std::ptrdiff_t inputStop;
};

// A value too large for its destination keeps its low bytes: 300 is 0x12C, and "%Hd" stores 0x2C,
// which is 44. A negative hexadecimal number is negated in two's complement over 64 bits, so the
// "%Li" case stores 0x112210F4B16C1CB1.
TEST(DeFormatCore, StoresEveryIntegerLetterAndModifierAtItsSize) {
  // Prefixes count for "%i" only: "0x1A" under "%x" reads the 0 and stops at the x. A leading zero
  // does not select octal, so "017" is 17 under "%i" and 15 under "%o". "178" under "%o" ends at
  // the 8, which is no octal digit. Bytes below the blank, such as zero and 1, are skipped as
  // white space before a number.
  const IntegerCase cases[] = {
      {"12", "%d", 4, 12, 2},
      {"12", "%D", 4, 12, 2},
      {"+5", "%d", 4, 5, 2},
      {"-1", "%Hd", 1, 0xFF, 2},
      {"300", "%Hd", 1, 44, 3},
      {"-2", "%hd", 2, 0xFFFE, 2},
      {"-2", "%ld", 4, 0xFFFFFFFE, 2},
      {"123456789012", "%Ld", 8, 123456789012u, 12},
      {"-1", "%lu", 4, 0xFFFFFFFF, 2},
      {"7", "%l8d", 1, 7, 1},
      {"7", "%l16d", 2, 7, 1},
      {"7", "%l32d", 4, 7, 1},
      {"-7", "%l64d", 8, static_cast<std::uint64_t>(-7), 2},
      {"-7", "%lld", 8, static_cast<std::uint64_t>(-7), 2},
      {"0x1F", "%i", 4, 31, 4},
      {"0X1F", "%i", 4, 31, 4},
      {"$1F", "%i", 4, 31, 3},
      {"017", "%i", 4, 17, 3},
      {"0x1F", "%I", 4, 31, 4},
      {"017", "%O", 4, 15, 3},
      {"-1", "%U", 4, 0xFFFFFFFF, 2},
      {"ff", "%P", 4, 255, 2},
      {"-0xEeddef0b4e93e34f", "%Li", 8, 0x112210F4B16C1CB1u, 19},
      {"017", "%o", 4, 15, 3},
      {"178", "%o", 4, 15, 2},
      {"fF", "%x", 4, 255, 2},
      {"0x1A", "%x", 4, 0, 1},
      {"ff", "%X", 4, 255, 2},
      {"DEADBEEF", "%p", 4, 0xDEADBEEF, 8},
      {"12345", "%3d", 4, 123, 3},
      {"12345", "%0d", 4, 12345, 5},
      {"   42", "%d", 4, 42, 5},
      {"\0\x01 9"sv, "%d", 4, 9, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input '" << c.input << "' pattern " << c.pattern);
    // The widest integer store takes 8 bytes, so at least half of this buffer must keep its 0xAA
    // filling.
    unsigned char buffer[16];
    std::memset(buffer, 0xAA, sizeof buffer);
    const TVarRec args[] = {TVarRec::FromPointer(buffer)};
    const Stop stop = Scan(c.input, c.pattern, args);
    EXPECT_EQ(stop.count, 1);
    EXPECT_EQ(stop.input, c.inputStop);
    EXPECT_EQ(stop.pattern, static_cast<std::ptrdiff_t>(c.pattern.size()));
    for (std::size_t i = 0; i < sizeof buffer; ++i) {
      // For "%hd" and -2 the value 0xFFFE gives the bytes FE FF and then 0xAA. Testing the size
      // first also keeps the shift below 64 bits, since no case has more than 8 bytes.
      const unsigned char want = i < c.bytes ? static_cast<unsigned char>(c.value >> (8 * i)) : 0xAA;
      EXPECT_EQ(buffer[i], want) << "byte " << i;
    }
  }
}

struct RealCase {
  std::string_view input, pattern;
  std::size_t bytes;  // 10 extended, 8 double, 4 single
  long double value;
  std::ptrdiff_t inputStop;
  bool throughExtended;  // the element is a vtExtended rather than a vtPointer
};

TEST(DeFormatCore, StoresRealsAtTheSizeTheModifierChoosesWithExtendedAsTheDefault) {
  // Only "n" accepts the thousands separator: "1,234.5" under "%f" ends at the comma with 1. A
  // width can cut an exponent: "%4f" over "1.5e2" sees "1.5e", takes the dangling letter and
  // stores 1.5, whereas "%5f" reaches the 2 and stores 150.
  const RealCase cases[] = {
      {"1.5", "%f", 10, 1.5L, 3, false},
      {"1.5", "%Lf", 10, 1.5L, 3, false},
      {"1.5", "%lf", 8, 1.5L, 3, false},
      {"1.5", "%hf", 4, 1.5L, 3, false},
      {"-2.5e3", "%e", 10, -2500.0L, 6, false},
      {"0.25", "%g", 10, 0.25L, 4, false},
      {"0.25", "%G", 10, 0.25L, 4, false},
      {"-2.5e3", "%E", 10, -2500.0L, 6, false},
      {"1.5", "%F", 10, 1.5L, 3, false},
      {"1,234.5", "%n", 10, 1234.5L, 7, false},
      {"1,234.5", "%N", 10, 1234.5L, 7, false},
      {"1,234.5", "%ln", 8, 1234.5L, 7, false},
      {"1,234.5", "%hn", 4, 1234.5L, 7, false},
      {"1,234.5", "%f", 10, 1.0L, 1, false},
      {"12,345,678", "%Ln", 10, 12345678.0L, 10, false},
      {"1.5", "%f", 10, 1.5L, 3, true},
      {"1.5", "%lf", 8, 1.5L, 3, true},
      {"1.5", "%hn", 4, 1.5L, 3, true},
      {"INF", "%f", 10, std::numeric_limits<long double>::infinity(), 3, false},
      {"1.5e2", "%3f", 10, 1.5L, 3, false},
      {"1.5e2", "%4f", 10, 1.5L, 4, false},
      {"1.5e2", "%5f", 10, 150.0L, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input '" << c.input << "' pattern " << c.pattern);
    unsigned char buffer[16];
    std::memset(buffer, 0xAA, sizeof buffer);
    unsigned char want[16];
    std::memset(want, 0xAA, sizeof want);
    if (c.bytes == 10) {
      // An extended value occupies 10 bytes, but a long double object is larger and its padding
      // bytes are unspecified, so copying sizeof would make the comparison unreliable.
      std::memcpy(want, &c.value, 10);
    } else if (c.bytes == 8) {
      // Narrowing first and copying the bytes afterwards compares the exact bit pattern of the
      // smaller type, rounding included.
      const double d = static_cast<double>(c.value);
      std::memcpy(want, &d, 8);
    } else {
      const float f = static_cast<float>(c.value);
      std::memcpy(want, &f, 4);
    }
    // A vtExtended element does not force the 10-byte form: "%lf" through it still writes 8 bytes
    // and "%hn" writes 4. The raw buffer is passed as an Extended so that the remaining bytes can
    // be checked.
    const TVarRec args[] = {c.throughExtended ? TVarRec::FromExtended(reinterpret_cast<Extended*>(buffer))
                                              : TVarRec::FromPointer(buffer)};
    const Stop stop = Scan(c.input, c.pattern, args);
    EXPECT_EQ(stop.count, 1);
    EXPECT_EQ(stop.input, c.inputStop);
    EXPECT_EQ(std::memcmp(buffer, want, sizeof buffer), 0);
  }
}

TEST(DeFormatCore, StoresTheSixByteRealForModifierH) {
  // The first byte is the exponent with a bias of 129, and the last byte holds the sign above the
  // top fraction bits; the leading one is not stored. So 1000 = 1.953125 x 2^9 gives 0x8A and
  // 0.953125 x 128 = 122, or 0x7A. For -1.5 the last byte is the sign 0x80 plus the half 0x40.
  // Zero has an exponent byte of 0.
  const struct {
    std::string_view pattern, input;
    std::array<unsigned char, 6> bytes;
  } cases[] = {
      {"%Hf", "1", {0x81, 0, 0, 0, 0, 0}},
      {"%Hf", "-1.5", {0x81, 0, 0, 0, 0, 0xC0}},
      {"%Hn", "1,000", {0x8A, 0, 0, 0, 0, 0x7A}},
      {"%Hf", "0", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    unsigned char buffer[8];
    std::memset(buffer, 0xAA, sizeof buffer);
    const TVarRec args[] = {TVarRec::FromPointer(buffer)};
    EXPECT_EQ(Scan(c.input, c.pattern, args).count, 1);
    EXPECT_EQ(std::memcmp(buffer, c.bytes.data(), 6), 0);
    // The byte right behind the six must keep its filling; a store at the size of a double would
    // overwrite it.
    EXPECT_EQ(buffer[6], 0xAA);
  }
}

TEST(DeFormatCore, ReadsPlainCurrencyAmountsWithBothSeparatorsIntoPointerOrCurrency) {
  // Ties go to the even unit, so 0.00015 is stored as 2. With "%3m" over "1,234.5" just two
  // characters of width remain at the comma, too few for a full group, so the read ends before the
  // comma with 1.
  const struct {
    std::string_view input, pattern;
    Currency value;
    std::ptrdiff_t inputStop;
  } cases[] = {
      {"1.5", "%m", 15000, 3}, {"-2.5", "%m", -25000, 4}, {"1,234.50", "%m", 12345000, 8},
      {"0.00015", "%m", 2, 7}, {"12x", "%m", 120000, 2},  {"1,234.5", "%3m", 10000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Currency viaPointer = Untouched;
    Currency viaCurrency = Untouched;
    const TVarRec pointerArgs[] = {TVarRec::FromPointer(&viaPointer)};
    const TVarRec currencyArgs[] = {TVarRec::FromCurrency(&viaCurrency)};
    const Stop a = Scan(c.input, c.pattern, pointerArgs);
    const Stop b = Scan(c.input, c.pattern, currencyArgs);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(viaPointer, c.value);
    EXPECT_EQ(viaCurrency, c.value);
    EXPECT_EQ(a.input, c.inputStop);
  }
}

TEST(DeFormatCore, UsesTheSeparatorsItIsGiven) {
  Extended real = 0;
  Currency amount = 0;
  const TVarRec args[] = {TVarRec::FromExtended(&real), TVarRec::FromCurrency(&amount)};
  // With comma and point exchanged, the same characters group differently: "7.000,25" is 7000.25,
  // stored as 70002500.
  const Stop stop = Scan("1.234,5 7.000,25", "%n %m", args, ',', '.');
  EXPECT_EQ(stop.count, 2);
  EXPECT_EQ(real, 1234.5L);
  EXPECT_EQ(amount, 70002500);
}

// ---------------------------------------------------------------------------
// Characters, strings and scan sets

struct TextCase {
  std::string_view input, pattern;
  std::string_view stored;  // bytes written, a terminating zero included where one is written
  std::ptrdiff_t inputStop;
};

TEST(DeFormatCore, CopiesCharactersStringsAndScanSetsIntoAPointerDestination) {
  // "c" skips no white space and writes no terminator, and without a width, or with width 0, it
  // takes one character. "s" skips leading blanks and ends at the next one. A scan set skips
  // nothing and keeps letter case apart, and an empty run still counts as a store of empty text. A
  // "]" directly after the opening bracket is a member of the set, and a zero byte in the input
  // can be one too.
  const TextCase cases[] = {
      {"a bcd", "%3c", "a b", 3},
      {" x", "%c", " ", 1},
      {"ab", "%5c", "ab", 2},
      {"ab", "%0c", "a", 1},
      {"a\0b"sv, "%3c", "a\0b"sv, 3},
      {"  ab cd", "%s", "ab\0"sv, 4},
      {"  ab cd", "%S", "ab\0"sv, 4},
      {"a bcd", "%3C", "a b", 3},
      {"abcdef", "%3s", "abc\0"sv, 3},
      {"x\x7f\xff y", "%s", "x\x7f\xff\0"sv, 3},
      {"123", "%[a-z]", "\0"sv, 0},
      {"abc123", "%[a-z]", "abc\0"sv, 3},
      {"abc123", "%2[a-z]", "ab\0"sv, 2},
      {" ab", "%[a-z]", "\0"sv, 0},
      {"a\0b|c"sv, "%[^|]", "a\0b\0"sv, 3},
      {"]]x", "%[]]", "]]\0"sv, 2},
      {"AbC", "%[A-Z]", "A\0"sv, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input '" << c.input << "' pattern " << c.pattern);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    const TVarRec args[] = {TVarRec::FromPointer(buffer)};
    const Stop stop = Scan(c.input, c.pattern, args);
    EXPECT_EQ(stop.count, 1);
    EXPECT_EQ(stop.input, c.inputStop);
    EXPECT_EQ(stop.pattern, static_cast<std::ptrdiff_t>(c.pattern.size()));
    EXPECT_EQ(std::string_view(buffer, c.stored.size()), c.stored);
    // The byte after the expected text must be untouched, which shows that "c" adds no terminator
    // and that the other directives add exactly one.
    EXPECT_EQ(buffer[c.stored.size()], '#');
  }
}

TEST(DeFormatCore, StoresTextsByTheDestinationsVType) {
  // vtPChar takes characters and texts.
  char chars[8];
  std::memset(chars, '#', sizeof chars);
  const TVarRec pchar[] = {TVarRec::FromPChar(chars)};
  EXPECT_EQ(Scan("xy", "%2c", pchar).count, 1);
  EXPECT_EQ(std::string_view(chars, 3), "xy#");
  EXPECT_EQ(Scan("pq rs", "%s", pchar).count, 1);
  // The terminator replaces the "#" that the character directive above had left in third place.
  EXPECT_EQ(std::string_view(chars, 3), "pq\0"sv);

  // vtString and the h modifier take a ShortString.
  ShortString shortText{};
  const TVarRec asShort[] = {TVarRec::FromShortString(&shortText)};
  EXPECT_EQ(Scan("hello world", "%s", asShort).count, 1);
  EXPECT_EQ(shortText.view(), "hello");
  const TVarRec shortByPointer[] = {TVarRec::FromPointer(&shortText)};
  // The blank is listed in the set, so both words are taken; "!" is not listed and ends the run of
  // characters.
  EXPECT_EQ(Scan("name: Ann Lee!", "name: %h[A-Za-z ]", shortByPointer).count, 1);
  EXPECT_EQ(shortText.view(), "Ann Lee");
  EXPECT_EQ(Scan("abc", "%hs", asShort).count, 1);
  EXPECT_EQ(shortText.view(), "abc");

  // The l modifier assigns a new string to an AnsiString variable.
  AnsiString longText("previous contents");
  const TVarRec longByPointer[] = {TVarRec::FromPointer(&longText)};
  EXPECT_EQ(Scan(" {a comment} ", "{%l[^}]}", longByPointer).count, 0);  // the pattern wants '{' first
  // The set [^}] stops before the closing brace, which the pattern's last character then matches
  // as literal text.
  EXPECT_EQ(Scan("{a comment} ", "{%l[^}]}", longByPointer).count, 1);
  EXPECT_EQ(longText, "a comment");
  EXPECT_EQ(Scan("word", "%ls", longByPointer).count, 1);
  EXPECT_EQ(longText, "word");
}

TEST(DeFormatCore, WritesAnAnsiStringInPlaceKeepingItsBlock) {
  AnsiString text("xxxxxx");
  // Kept so that the checks below can tell writing into the existing block from assigning a new
  // one.
  char* const block = text.Handle();
  const TVarRec args[] = {TVarRec::FromAnsiString(text)};

  EXPECT_EQ(Scan("abc def", "%s", args).count, 1);
  EXPECT_EQ(text.Handle(), block);
  EXPECT_EQ(text, "abc");
  // The string shrinks from six characters to three, so a terminator has to be written at the new
  // end inside the old block.
  EXPECT_EQ(text.c_str()[3], '\0');

  EXPECT_EQ(Scan("123", "%[a-z]", args).count, 1);  // an empty run stores empty text
  // Even at length zero the block is kept, whereas an ordinary assignment of empty text to an
  // AnsiString would release it.
  EXPECT_EQ(text.Handle(), block);
  EXPECT_EQ(text.size(), 0u);
}

TEST(DeFormatCore, NeverWritesAnAnsiStringPastItsLengthOrThroughASharedBlock) {
  // A text longer than the string is cut at the string's length.
  AnsiString room("abc");
  const TVarRec roomArgs[] = {TVarRec::FromAnsiString(room)};
  const Stop cut = Scan("defghij", "%s", roomArgs);
  EXPECT_EQ(cut.count, 1);
  // The whole word is consumed although three characters fit, so the rest is not left over for the
  // next directive.
  EXPECT_EQ(cut.input, 7);
  EXPECT_EQ(room, "def");

  // A block shared with another string would change both: the run ends.
  AnsiString original("shared");
  // Assigning an AnsiString shares one block between both variables, which is the state the
  // refusal depends on.
  AnsiString copy = original;
  const TVarRec sharedArgs[] = {TVarRec::FromAnsiString(copy)};
  const Stop refused = Scan("new", "%s", sharedArgs);
  EXPECT_EQ(refused.count, 0);
  // The text has been read by the time the shared block is noticed, so the input stands after it
  // while the count stays 0.
  EXPECT_EQ(refused.input, 3);
  EXPECT_EQ(refused.pattern, 2);
  EXPECT_EQ(original, "shared");
  EXPECT_EQ(copy, "shared");
}

TEST(DeFormatCore, NeverStoresMoreThan255CharactersIntoAShortString) {
  const std::string longWord(300, 'w');
  for (const bool byModifier : {false, true}) {
    SCOPED_TRACE(byModifier ? "%hs" : "%s into vtString");
    // The guard lies directly behind the ShortString, so a store that followed the word's 300
    // characters would reach it.
    struct {
      ShortString text;
      unsigned char guard[16];
    } destination;
    std::memset(&destination, 0x11, sizeof destination);
    const TVarRec args[] = {byModifier ? TVarRec::FromPointer(&destination.text)
                                       : TVarRec::FromShortString(&destination.text)};
    const Stop stop = Scan(longWord, byModifier ? "%hs" : "%s", args);
    EXPECT_EQ(stop.count, 1);
    // All 300 characters are consumed; the 45 that do not fit are dropped.
    EXPECT_EQ(stop.input, 300);
    // A ShortString keeps its length in one byte, so 255 is the longest text it can describe.
    EXPECT_EQ(destination.text.Length, 255);
    EXPECT_EQ(destination.text.view(), std::string(255, 'w'));
    for (unsigned char g : destination.guard) EXPECT_EQ(g, 0x11);
  }
}

// ---------------------------------------------------------------------------
// Destinations the engine refuses, and destinations that are absent

enum class Element { Integer5, Extended, Currency, ShortStr, PChar, Boolean, Char, Int64, AnsiStr };

struct RefusedCase {
  std::string_view pattern, input;
  Element element;
  std::ptrdiff_t inputStop, patternStop;
};

TEST(DeFormatCore, EndsTheRunAtADestinationWhoseVTypeTheDirectiveRefuses) {
  // The type is checked at a different moment for each family, and the stops record it. Plain "%s"
  // accepts a vtAnsiString or a vtPChar, but "%ls" refuses the first and "%hs" refuses both. The
  // integer is 5 because a vtInteger of 0 would count as an absent destination, not as a refused
  // one.
  const RefusedCase cases[] = {
      // Numbers and m: after the white space before the field.
      {"%d", "  5", Element::Integer5, 2, 2},
      {"%d", " 5", Element::Extended, 1, 2},
      {"%x", " 5", Element::Currency, 1, 2},
      {"%Ld", " 5", Element::Int64, 1, 3},
      {"%d", " 5", Element::PChar, 1, 2},
      {"%f", " 5", Element::Currency, 1, 2},
      {"%n", " 5", Element::PChar, 1, 2},
      {"%f", " 5", Element::Integer5, 1, 2},
      {"%m", " 5", Element::Extended, 1, 2},
      {"%m", " 5", Element::Integer5, 1, 2},
      // c: where the field would begin.
      {"%c", " 5", Element::ShortStr, 0, 2},
      {"%2c", "ab", Element::Extended, 0, 3},
      {"%c", "ab", Element::AnsiStr, 0, 2},
      // Texts: after the characters taken.
      {"%s", " ab c", Element::Integer5, 3, 2},
      {"%s", "ab", Element::Extended, 2, 2},
      {"%s", "ab", Element::Currency, 2, 2},
      {"%s", "ab", Element::Boolean, 2, 2},
      {"%s", "ab", Element::Char, 2, 2},
      {"%[a-z]", "ab1", Element::Int64, 2, 6},
      // Modifiers whose value is an address: only elements that hold one.
      {"%hs", "ab", Element::Integer5, 2, 3},
      {"%hs", "ab", Element::AnsiStr, 2, 3},
      {"%hs", "ab", Element::PChar, 2, 3},
      {"%ls", "ab", Element::AnsiStr, 2, 3},
      {"%ls", "ab", Element::ShortStr, 2, 3},
      {"%l[a-z]", "ab", Element::Integer5, 2, 7},
      {"%M", " $5", Element::Integer5, 1, 2},
      {"%M", " $5", Element::Extended, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input '" << c.input << "' pattern " << c.pattern << " element "
                                      << static_cast<int>(c.element));
    Extended real = -1;
    Currency amount = Untouched;
    ShortString shortText{};
    // A store of any text in this table would set another length, so the 3 reveals even a store
    // that changed nothing else.
    shortText.Length = 3;
    char chars[4] = "xyz";
    std::int64_t wide = Untouched;
    AnsiString text("keep");
    TVarRec element;
    // One element is passed for each case, yet the objects behind the other kinds exist too and
    // are checked at the end.
    switch (c.element) {
      case Element::Integer5: element = TVarRec::FromInteger(5); break;
      case Element::Extended: element = TVarRec::FromExtended(&real); break;
      case Element::Currency: element = TVarRec::FromCurrency(&amount); break;
      case Element::ShortStr: element = TVarRec::FromShortString(&shortText); break;
      case Element::PChar: element = TVarRec::FromPChar(chars); break;
      case Element::Boolean: element = TVarRec::FromBoolean(true); break;
      case Element::Char: element = TVarRec::FromChar('q'); break;
      case Element::Int64: element = TVarRec::FromInt64(&wide); break;
      case Element::AnsiStr: element = TVarRec::FromAnsiString(text); break;
    }
    const TVarRec args[] = {element};
    const Stop stop = Scan(c.input, c.pattern, args);
    EXPECT_EQ(stop.count, 0);
    EXPECT_EQ(stop.input, c.inputStop);
    EXPECT_EQ(stop.pattern, c.patternStop);
    // These checks cover each object a destination could address, so a refusal after a partial
    // store would still be caught.
    EXPECT_EQ(real, -1);
    EXPECT_EQ(amount, Untouched);
    EXPECT_EQ(shortText.Length, 3);
    EXPECT_STREQ(chars, "xyz");
    EXPECT_EQ(wide, Untouched);
    EXPECT_EQ(text, "keep");
  }
}

struct AbsentCase {
  std::string_view pattern, input;
  std::ptrdiff_t inputStop;
};

TEST(DeFormatCore, ReadsAndDropsTheFieldOfADirectiveWithNoDestination) {
  // The stop lies after the field but before the blank that follows it: " 1,234.5 " ends at 8 of
  // its 9 characters. The blank belongs to whatever the pattern has next.
  const AbsentCase cases[] = {
      {"%d", " 12345 ", 6}, {"%x", "ffz", 2},  {"%f", " 1.5e2 ", 6}, {"%n", "1,234 ", 5}, {"%m", " 1,234.5 ", 8},
      {"%s", " ab cd", 3},  {"%2c", "abc", 2}, {"%[a-z]", "ab1", 2}, {"%hs", "ab ", 2},   {"%ls", "ab ", 2},
  };
  AnsiString emptyString;
  // These are the forms of "no destination": integer zero, a null address in any of the pointer
  // kinds, and an empty AnsiString, which has no characters to write over.
  const TVarRec absent[] = {TVarRec::FromInteger(0),           TVarRec::FromPointer(nullptr),
                            TVarRec::FromPChar(nullptr),       TVarRec::FromAnsiString(emptyString),
                            TVarRec::FromShortString(nullptr), TVarRec::FromCurrency(nullptr),
                            TVarRec::FromExtended(nullptr)};
  for (const auto& c : cases) {
    // Each pattern meets each element, including pairs that would be refused with a real address.
    // "%d" ends the run at a vtPChar that points somewhere, but reads and drops its field when the
    // pointer is null.
    for (const TVarRec& element : absent) {
      SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern << " VType " << int{element.VType});
      const TVarRec args[] = {element};
      const Stop stop = Scan(c.input, c.pattern, args);
      EXPECT_EQ(stop.count, 0);
      EXPECT_EQ(stop.input, c.inputStop);
      // The pattern is used up, so the run went on past the dropped field instead of ending there.
      EXPECT_EQ(stop.pattern, static_cast<std::ptrdiff_t>(c.pattern.size()));
    }
  }
}

TEST(DeFormatCore, UsesUpTheElementOfADirectiveWithNoDestination) {
  std::int32_t second = 0;
  const TVarRec args[] = {TVarRec::FromInteger(0), TVarRec::FromPointer(&second)};
  const Stop stop = Scan("1 2", "%d %d", args);
  EXPECT_EQ(stop.count, 1);
  // The dropped field took the first element with it. Otherwise the second "%d" would meet that
  // same zero and store nothing.
  EXPECT_EQ(second, 2);

  // A plain amount with no destination is read and dropped like every field.
  Currency amount = 0;
  const TVarRec amounts[] = {TVarRec::FromPointer(nullptr), TVarRec::FromPointer(&amount)};
  const Stop m = Scan("1.5 2.5", "%m %m", amounts);
  EXPECT_EQ(m.count, 1);
  EXPECT_EQ(amount, 25000);
  // Both amounts were consumed, although just one of them was counted.
  EXPECT_EQ(m.input, 7);
}

// ---------------------------------------------------------------------------
// Argument indexes, asterisks and where the run stops

struct ListCase {
  const char* what;
  std::string_view input, pattern;
  std::vector<Arg> args;
  std::int32_t count;
  std::array<std::int64_t, 2> slots;  // Untouched where nothing is stored
  std::ptrdiff_t inputStop, patternStop;
};

void RunListCases(const std::vector<ListCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << ": input '" << c.input << "' pattern " << c.pattern);
    Slots slots;
    // Both slots are refilled for each case, so a value stored by an earlier case cannot pass for
    // a result.
    slots.slot = {Untouched, Untouched};
    // The list points into the slots declared above and is built again for each case.
    const std::vector<TVarRec> list = slots.List(c.args);
    const Stop stop = Scan(c.input, c.pattern, list);
    EXPECT_EQ(stop.count, c.count);
    EXPECT_EQ(stop.input, c.inputStop);
    EXPECT_EQ(stop.pattern, c.patternStop);
    EXPECT_EQ(slots.slot[0], c.slots[0]);
    EXPECT_EQ(slots.slot[1], c.slots[1]);
  }
}

// The 32-bit store into a 64-bit slot keeps the slot's upper half.
constexpr std::int64_t Low(std::int32_t v) {
  // Low(123) is 0x5A5A5A5A0000007B. The value goes through an unsigned 32-bit type first; widened
  // directly, a negative one would spread its sign over the kept upper half.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(Untouched) & 0xFFFFFFFF00000000u) |
                                   static_cast<std::uint32_t>(v));
}
constexpr std::int64_t U = Untouched;

// After an explicit index the list goes on from there: "%1:d %d" takes element 1 and then looks
// for element 2, which a list of two lacks. An asterisk uses up an element, so the destination of
// "%*d" is the second one. The asterisk of a precision passes over its element whatever the type,
// a vtExtended included.
TEST(DeFormatCore, TakesIndexesWidthsAndPrecisionsFromThePatternAndTheList) {
  const Arg p0{Kind::Pointer, 0}, p1{Kind::Pointer, 1};
  // Digits accumulate in 32 bits and wrap: 4294967298 is 2^32 + 2 and acts as width 2, while
  // 4294967295 becomes -1. As a width, -1 means no limit; as an index, it lies outside the list
  // and ends the run.
  RunListCases({
      {"asterisk width", "12345", "%*d", {{Kind::Integer, 3}, p0}, 1, {Low(123), U}, 3, 3},
      {"index", "7", "%1:d", {p0, p1}, 1, {U, Low(7)}, 1, 4},
      {"index and width", "12345", "%0:3d", {p0, p1}, 1, {Low(123), U}, 3, 5},
      {"index moves on", "1 2", "%1:d %0:d", {p0, p1}, 2, {Low(2), Low(1)}, 3, 9},
      {"index then next", "1 2", "%1:d %d", {p0, p1}, 1, {U, Low(1)}, 2, 7},
      {"asterisk index", "9", "%*:d", {{Kind::Integer, 2}, p0, p1}, 1, {U, Low(9)}, 1, 4},
      {"precision asterisk passes over", "42", "%.*d", {{Kind::Extended, 0}, p0}, 1, {Low(42), U}, 2, 4},
      {"precision asterisk past the list", "42", "%0:.*d", {p0}, 0, {U, U}, 0, 6},
      {"hyphen changes nothing", "12345", "%-3d", {p0}, 1, {Low(123), U}, 3, 4},
      {"precision changes nothing", "12345", "%3.1d", {p0}, 1, {Low(123), U}, 3, 5},
      {"hyphen before an index", "5", "%-1:d", {p0, p1}, 1, {U, Low(5)}, 1, 5},
      {"width then precision digits", "12345", "%2.99d", {p0}, 1, {Low(12), U}, 2, 6},
      {"zero width is no width", "12345", "%0d", {p0}, 1, {Low(12345), U}, 5, 3},
      {"asterisk width zero", "12345", "%*d", {{Kind::Integer, 0}, p0}, 1, {Low(12345), U}, 5, 3},
      // Out of range: a negative width is no width, a negative index is past the list.
      {"negative asterisk width", "12345", "%*d", {{Kind::Integer, -3}, p0}, 1, {Low(12345), U}, 5, 3},
      {"negative asterisk width for c",
       "xyz",
       "%*c",
       {{Kind::Integer, -2}, p0},
       1,
       {static_cast<std::int64_t>((static_cast<std::uint64_t>(U) & ~std::uint64_t{0xFF}) | 'x'), U},
       1,
       3},
      {"width wraps to -1", "12345", "%4294967295d", {p0}, 1, {Low(12345), U}, 5, 12},
      {"width wraps to 0", "12345", "%4294967296d", {p0}, 1, {Low(12345), U}, 5, 12},
      {"width wraps to 2", "12345", "%4294967298d", {p0}, 1, {Low(12), U}, 2, 12},
      {"negative asterisk index", "5", "%*:d", {{Kind::Integer, -1}, p0}, 0, {U, U}, 0, 4},
      {"index wraps negative", "5", "%4294967295:d", {p0}, 0, {U, U}, 0, 13},
      {"index past the list", "5", "%2:d", {p0, p1}, 0, {U, U}, 0, 4},
      {"largest index then a precision asterisk", "5", "%2147483647:.*d", {p0}, 0, {U, U}, 0, 15},
      {"asterisk after a negative index", "5", "%4294967295:*d", {p0}, 0, {U, U}, 0, 13},
  });
}

// An invalid letter leaves the pattern cursor one character before it, at 0 for "%q" and 1 for
// "%5q". A refused modifier leaves it on the letter, at 2 for "%hc". A colon out of place leaves
// it on the colon.
TEST(DeFormatCore, LeavesBothCursorsWhereEachKindOfStopHappened) {
  const Arg p0{Kind::Pointer, 0}, p1{Kind::Pointer, 1};
  // A missing element is noticed before white space is skipped, so "  5" stays at 0, while an
  // element of the wrong type for a number is noticed after it, at 2. Input that is used up before
  // a directive leaves the pattern at its percent sign; if blanks remain, the directive is parsed
  // first and the blanks are consumed.
  RunListCases({
      {"pattern used up", "12 34", "%d %d", {p0, p1}, 2, {Low(12), Low(34)}, 5, 5},
      {"pattern blanks take trailing input blanks", "12  ", "%d ", {p0}, 1, {Low(12), U}, 4, 3},
      {"input used up before a directive", "12", "%d%d", {p0, p1}, 1, {Low(12), U}, 2, 2},
      {"input used up before literal text", "12", "%d abc", {p0}, 1, {Low(12), U}, 2, 2},
      {"input used up before pattern blanks", "12", "%d %d", {p0, p1}, 1, {Low(12), U}, 2, 2},
      {"literal differs", "1x2", "%dy%d", {p0, p1}, 1, {Low(1), U}, 1, 2},
      {"percent signs meet no percent sign", "5 x", "%d %%", {p0}, 1, {Low(5), U}, 2, 4},
      {"asterisk finds no element", " 5", "%*d", {}, 0, {U, U}, 0, 2},
      {"asterisk finds no vtInteger", " 5", "%*d", {p0, p1}, 0, {U, U}, 0, 2},
      {"hyphen then asterisk is invalid", "5", "%-*d", {{Kind::Integer, 1}, p0}, 0, {U, U}, 0, 1},
      {"colon with no number", " 5", "%:d", {p0}, 0, {U, U}, 0, 1},
      {"second index", " 5", "%1:2:d", {p0, p1, p1}, 0, {U, U}, 0, 4},
      {"invalid letter after a width", " 5", "%5q", {p0}, 0, {U, U}, 0, 1},
      {"invalid letter", " 5", "%q", {p0}, 0, {U, U}, 0, 0},
      {"modifier refused", " 5", "%hc", {p0}, 0, {U, U}, 0, 2},
      {"doubled modifier", " 5", "%hhd", {p0}, 0, {U, U}, 0, 1},
      {"percent sign at the pattern end", " 5", "%", {p0}, 0, {U, U}, 0, 1},
      {"width at the pattern end", " 5", "%5", {p0}, 0, {U, U}, 0, 2},
      {"no element for the destination", " 5 6", "%d %d", {p0}, 1, {Low(5), U}, 3, 5},
      {"no element: no white space skipped", "  5", "%1:d", {p0}, 0, {U, U}, 0, 4},
      {"no element for a scan set", "ab", "%[a-z]", {}, 0, {U, U}, 0, 2},
      {"only white space before a number", "12   ", "%d%d", {p0, p1}, 1, {Low(12), U}, 5, 4},
      {"only white space before a string", "12 \t", "%d%s", {p0, p1}, 1, {Low(12), U}, 4, 4},
      {"only white space before an amount", "12  ", "%d%m", {p0, p1}, 1, {Low(12), U}, 4, 4},
      {"scan set not closed", "abc", "%[abc", {p0}, 0, {U, U}, 0, 5},
      {"refused for a number", "  5", "%d", {{Kind::Integer, 5}}, 0, {U, U}, 2, 2},
      {"refused for c", " 5", "%c", {{Kind::Extended, 0}}, 0, {U, U}, 0, 2},
      {"refused for a text", " ab c", "%s", {{Kind::Integer, 5}}, 0, {U, U}, 3, 2},
      {"no number read", " x", "%d", {p0}, 0, {U, U}, 1, 2},
      {"no number after a sign", " -x", "%d", {p0}, 0, {U, U}, 2, 2},
      {"no real read", " .x", "%f", {p0}, 0, {U, U}, 2, 2},
      {"no amount read", " x", "%m", {p0}, 0, {U, U}, 1, 2},
      {"empty input", "", "%d", {p0}, 0, {U, U}, 0, 0},
      {"empty pattern", "12", "", {p0}, 0, {U, U}, 0, 0},
      {"literal text alone", "abc", "abc", {p0}, 0, {U, U}, 3, 3},
  });
}

TEST(DeFormatCore, ReadsNoInputCharacterAtOrPastTheInputEnd) {
  // Every length used below cuts into text that goes on, so the stop must come from the length
  // given and not from the characters.
  const std::string text = "123456 abc";
  const struct {
    std::string_view pattern;
    std::int32_t length;
    std::ptrdiff_t inputStop;
  } cases[] = {
      {"%d", 2, 2}, {"%s", 3, 3}, {"%9c", 4, 4}, {"%[0-9]", 5, 5}, {"%f", 1, 1}, {"%m", 2, 2}, {"%d", 0, 0},
  };
  // Cut at 3 this is "1.5" and at 4 "1.5e". The dangling exponent letter is consumed in the second
  // case, so the stop equals the length in both.
  const std::string real = "1.5e2";
  const struct {
    std::string_view pattern;
    std::int32_t length;
  } reals[] = {{"%f", 3}, {"%m", 3}, {"%n", 3}, {"%f", 4}, {"%m", 4}};
  for (const auto& c : reals) {
    SCOPED_TRACE(::testing::Message() << c.pattern << " over " << c.length);
    // Left unfilled because only the count and the stop are compared here.
    char buffer[16];
    const TVarRec args[] = {TVarRec::FromPointer(buffer)};
    const Stop stop = Scan(std::string_view(real).substr(0, static_cast<std::size_t>(c.length)), c.pattern, args);
    EXPECT_EQ(stop.count, 1);
    EXPECT_EQ(stop.input, c.length);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    char buffer[16];
    std::memset(buffer, 0, sizeof buffer);
    const TVarRec args[] = {TVarRec::FromPointer(buffer)};
    const Stop stop = Scan(std::string_view(text).substr(0, static_cast<std::size_t>(c.length)), c.pattern, args);
    // At length 0 the run ends before its directive begins, so nothing is stored.
    EXPECT_EQ(stop.count, c.length > 0 ? 1 : 0);
    EXPECT_EQ(stop.input, c.inputStop);
  }

  // A negative length reads nothing.
  const char* in = text.c_str();
  const char* pattern = "%d";
  std::int32_t value = 0;
  const TVarRec args[] = {TVarRec::FromPointer(&value)};
  // The length is signed and can be negative. It acts like an empty input and leaves the cursor
  // and the destination alone.
  EXPECT_EQ(DeFormatCore(in, -5, pattern, 2, args, '.', ','), 0);
  EXPECT_EQ(in, text.c_str());
  EXPECT_EQ(value, 0);
}

TEST(DeFormatCore, ReadsANumberThatReachesTheInputEndAsIfTheTextStoppedThere) {
  // A sign or a leading 0 makes the reader look one character further for a
  // $ or 0x prefix; at the input end that character is not part of the text,
  // even when the caller's buffer goes on after it.
  const struct {
    std::string_view text;  // the input is its first length characters
    std::int32_t length;
    std::string_view pattern;
    std::int32_t count;
    std::uint32_t value;  // the 32 bits stored, when count is 1
    // "0x1F" shows how the cut decides: one character is the number 0, two are a prefix without
    // digits and no number, three are 1. A width of 1 is used up by the sign, so "-0x1" under
    // "%1i" has no digit left to read.
    std::ptrdiff_t inputStop;
  } cases[] = {
      {"0x1F", 1, "%i", 1, 0, 1}, {"0X1F", 1, "%i", 1, 0, 1},  {"+0x1", 2, "%i", 1, 0, 2}, {"-0x1", 2, "%i", 1, 0, 2},
      {"-$1F", 1, "%i", 0, 0, 1}, {"-0x1", 2, "%1i", 0, 0, 1}, {"+$1", 1, "%1i", 0, 0, 1}, {"$1F", 1, "%i", 0, 0, 1},
      {"0x1F", 2, "%i", 0, 0, 2}, {"0x1F", 3, "%i", 1, 1, 3},  {"-5", 1, "%d", 0, 0, 1},   {"-1.5", 1, "%f", 0, 0, 1},
      {"-1.5", 1, "%m", 0, 0, 1}, {" 0x", 2, "%i", 1, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pattern << " over '" << c.text << "' cut at " << c.length);
    const std::string text(c.text);
    const std::string pattern(c.pattern);
    // The two placements catch different mistakes. In the exact block a read past the end is
    // reported by the sanitizers. In the longer text such a read would go unnoticed, but it would
    // change the result: "0x1F" cut at 1 would see the x and no longer give 0.
    for (const bool exactBlock : {true, false}) {
      SCOPED_TRACE(exactBlock ? "in a block of its own size" : "inside a longer text");
      unsigned char buffer[16];
      std::memset(buffer, 0xAA, sizeof buffer);
      const TVarRec args[] = {TVarRec::FromPointer(buffer)};
      Stop stop;
      if (exactBlock) {
        stop = Scan(c.text.substr(0, static_cast<std::size_t>(c.length)), c.pattern, args);
      } else {
        const char* in = text.c_str();
        const char* pat = pattern.c_str();
        const std::int32_t count =
            DeFormatCore(in, c.length, pat, static_cast<std::int32_t>(pattern.size()), args, '.', ',');
        stop = {count, in - text.c_str(), pat - pattern.c_str()};
      }
      EXPECT_EQ(stop.count, c.count);
      EXPECT_EQ(stop.input, c.inputStop);
      std::uint32_t stored = 0;
      std::memcpy(&stored, buffer, sizeof stored);
      // When no number was read, the four bytes must still hold the filling.
      EXPECT_EQ(stored, c.count == 1 ? c.value : 0xAAAAAAAAu);
    }
  }
}

// This sweep looks for reads and cursors outside the input, not for particular values. Each text
// is cut at each length, from nothing to the whole, and scanned with each pattern in an exact
// block under four negative layouts.
TEST_F(DeFormatSettings, KeepsEveryDirectiveInsideTheInputWhereverTheInputIsCut) {
  FormatSettings.CurrencyString = "Cr";
  const std::string_view texts[] = {"-0x1F",  "+$ff", "1,234.5e+3", "-Cr1,234.5", "(Cr5)",
                                    "ab c%d", " \t0", "INF",        "5 Cr-"};
  const std::string_view patterns[] = {"%i",       "%d",  "%x",  "%o",     "%f",    "%n",    "%m",  "%M",
                                       "%s",       "%c",  "%3c", "%[a-z]", "%[^x]", "%%",    "a b", "%d%%",
                                       "%s %s %s", "%*c", "%hs", "%ls",    "-Cr%m", "%m Cr-"};
  for (const std::uint8_t negative : {0, 1, 3, 10}) {
    FormatSettings.NegCurrFormat = negative;
    for (const std::string_view text : texts) {
      for (std::size_t length = 0; length <= text.size(); ++length) {
        for (const std::string_view pattern : patterns) {
          SCOPED_TRACE(::testing::Message()
                       << pattern << " over '" << text.substr(0, length) << "' layout " << int{negative});
          // Far longer than any of the texts, so a string with its terminator fits. Its contents
          // are not compared, which is also why several elements may point at it.
          unsigned char buffer[300];
          ShortString shortText{};
          AnsiString longText;
          // The integer 2 in front is the width for "%*c". The three pointers after it serve "%s
          // %s %s", the pattern with the most destinations.
          const TVarRec args[] = {TVarRec::FromInteger(2), TVarRec::FromPointer(buffer), TVarRec::FromPointer(buffer),
                                  TVarRec::FromPointer(buffer)};
          const TVarRec shortArgs[] = {TVarRec::FromShortString(&shortText)};
          const TVarRec longArgs[] = {TVarRec::FromPointer(&longText)};
          const bool star = pattern.find('*') != std::string_view::npos;
          // "%hs" and "%ls" need real string objects: "%ls" assigns to an AnsiString variable, and
          // the raw buffer holds no valid one. Patterns without an asterisk skip the leading
          // integer, which would otherwise be taken as a destination and refused.
          const std::span<const TVarRec> list = pattern == "%hs"   ? std::span<const TVarRec>(shortArgs)
                                                : pattern == "%ls" ? std::span<const TVarRec>(longArgs)
                                                : star             ? std::span<const TVarRec>(args)
                                                                   : std::span<const TVarRec>(args).subspan(1);
          const Stop stop = Scan(text.substr(0, length), pattern, list);
          EXPECT_GE(stop.count, 0);
          EXPECT_LE(stop.input, static_cast<std::ptrdiff_t>(length));
          EXPECT_LE(stop.pattern, static_cast<std::ptrdiff_t>(pattern.size()));
        }
      }
    }
  }
}

TEST(ParseDeFormatPrefix, ReportsEachOutcomeAndSetsWidthAndIndex) {
  const struct {
    std::string_view prefix;
    std::vector<Arg> args;
    // The table shows three outcomes: 0 when the prefix was read, -1 when an asterisk found no
    // vtInteger, and 1 for a colon without a number or after an index was already given.
    int result;
    std::int32_t width;
    // For "*.*d" the first asterisk reads width 7 from element 0 and the second passes over
    // element 1 unread, so the index is 2 although the list holds one element.
    std::int64_t index;
    // For "-*d" the prefix ends successfully on the asterisk, leaving it to be rejected as a
    // directive letter afterwards.
    std::ptrdiff_t stop;
  } cases[] = {
      {"d", {}, 0, 0, 0, 0},
      {"12d", {}, 0, 12, 0, 2},
      {"-12d", {}, 0, 12, 0, 3},
      {"3:4.5d", {}, 0, 4, 3, 5},
      {"*.*d", {{Kind::Integer, 7}}, 0, 7, 2, 3},
      {"*d", {}, -1, 0, 0, 1},
      {"*d", {{Kind::Extended, 0}}, -1, 0, 0, 1},
      {":d", {}, 1, 0, 0, 0},
      {"1:2:d", {}, 1, 0, 1, 3},
      {"-*d", {{Kind::Integer, 1}}, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    Slots slots;
    const std::vector<TVarRec> list = slots.List(c.args);
    const std::string pattern(c.prefix);
    // The input pointers are null because the prefix comes from the pattern and the list alone.
    // The run refers to both, so they must outlive it.
    DeFormatRun run{nullptr, nullptr, pattern.c_str(), pattern.c_str() + pattern.size(), list};
    EXPECT_EQ(ParseDeFormatPrefix(run), c.result);
    EXPECT_EQ(run.Width, c.width);
    EXPECT_EQ(run.ArgIndex, c.index);
    EXPECT_EQ(run.Pattern - pattern.c_str(), c.stop);
  }
}

// ---------------------------------------------------------------------------
// Exceptions, currency in layouts and the public routine

TEST(DeFormatCore, LeavesTheCallersCursorsAsTheyWereWhenAStoreRaises) {
  std::int32_t first = 0;
  float second = 0;
  const TVarRec args[] = {TVarRec::FromPointer(&first), TVarRec::FromPointer(&second)};
  // 1e39 can be read as an extended value but exceeds the largest float, about 3.4e38, so the
  // failure comes from the "%hf" store and not from the reading.
  const std::string input = "7 1e39";
  const char* in = input.c_str();
  const char* pattern = "%d %hf";
  const char* const patternStart = pattern;
  try {
    DeFormatCore(in, static_cast<std::int32_t>(input.size()), pattern, 6, args, '.', ',');
    // Without this, a run that raised nothing would go on to the cursor checks and fail there with
    // a misleading message.
    FAIL() << "expected EOverflow";
  } catch (const EOverflow& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  // The engine had already passed "7 " and the first directive, so unchanged cursors mean they are
  // handed back on a normal return only.
  EXPECT_EQ(in, input.c_str());
  EXPECT_EQ(pattern, patternStart);
  EXPECT_EQ(first, 7);  // stored before the raise, and kept
}

TEST_F(DeFormatSettings, ReadsAmountsInTheLocalesCurrencyLayoutsForUpperCaseM) {
  // Scan passes the separators itself, so only the symbol and the two layouts have to be set for
  // these cases.
  FormatSettings.CurrencyString = "Cr";
  FormatSettings.CurrencyFormat = 0;
  FormatSettings.NegCurrFormat = 1;
  const struct {
    std::string_view input, pattern;
    std::int32_t count;
    Currency value;
    // With "%4M" the symbol counts toward the width: "Cr12345" gives the symbol and two digits,
    // 120000, and stops at 4. In "  -Cr1,234.50 left" the stop of 18 is two blanks, eleven
    // characters of amount and five of literal text.
    std::ptrdiff_t inputStop, patternStop;
  } cases[] = {
      {"Cr1,234.50", "%M", 1, 12345000, 10, 2},
      {"  -Cr1,234.50 left", "%M left", 1, -12345000, 18, 7},
      {"cr5", "%M", 1, 50000, 3, 2},
      {"Cr12345", "%4M", 1, 120000, 4, 3},
      {"Cr", "%M", 0, Untouched, 2, 2},
      {"Cr5", "%m", 0, Untouched, 0, 2},  // only M reads the symbol
      {"Cr 5", "Cr%m", 1, 50000, 4, 4},
      {"5", "%M", 0, Untouched, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Currency amount = Untouched;
    const TVarRec args[] = {TVarRec::FromCurrency(&amount)};
    const Stop stop = Scan(c.input, c.pattern, args);
    EXPECT_EQ(stop.count, c.count);
    EXPECT_EQ(amount, c.value);
    EXPECT_EQ(stop.input, c.inputStop);
    EXPECT_EQ(stop.pattern, c.patternStop);
  }

  // With no destination an M directive ends the run, as its amount is not stored.
  std::int32_t after = 0;
  const TVarRec absent[] = {TVarRec::FromPointer(nullptr), TVarRec::FromPointer(&after)};
  // This differs from "%m", which drops its field and goes on. Here the second directive is not
  // reached, so its variable keeps 0.
  EXPECT_EQ(Scan("Cr5 6", "%M %d", absent).count, 0);
  EXPECT_EQ(after, 0);
}

TEST_F(DeFormatSettings, PublicRoutineReadsTheLocaleSeparatorsAtTheCall) {
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  Extended real = 0;
  std::int32_t whole = 0;
  // The "and" between the values is matched as literal text, and its pattern blanks take the
  // blanks around it.
  EXPECT_EQ(DeFormat("1.234,5 and 17", "%n and %d", {TVarRec::FromExtended(&real), TVarRec::FromPointer(&whole)}), 2);
  EXPECT_EQ(real, 1234.5L);
  EXPECT_EQ(whole, 17);

  const std::vector<TVarRec> list = {TVarRec::FromPointer(&whole)};
  // The same routine through its span overload with AnsiString arguments. The leading blanks are
  // skipped by the directive, as the pattern has none.
  EXPECT_EQ(DeFormat(AnsiString("  99"), AnsiString("%d"), std::span<const TVarRec>(list)), 1);
  EXPECT_EQ(whole, 99);
  // An empty AnsiString as input, and as pattern in the next call, ends the run at once with
  // nothing stored.
  EXPECT_EQ(DeFormat(AnsiString(), AnsiString("%d"), {TVarRec::FromPointer(&whole)}), 0);
  EXPECT_EQ(DeFormat(AnsiString("5"), AnsiString(), {TVarRec::FromPointer(&whole)}), 0);
}

TEST_F(DeFormatSettings, SettingsPassedInReadWhatTheSameGlobalSettingsReadAndTheGlobalIsNotRead) {
  const TFormatSettings euro = test::EuroSettings();
  const TFormatSettings franc = test::FrancSettings();
  const TFormatSettings decoy = test::DecoySettings();

  // Each case's destinations by kind: c a Currency, e an Extended, d an
  // integer, s a text buffer.
  const struct {
    // One letter for each directive, in pattern order. It decides the type of the destination,
    // since a mismatch would end the run.
    std::string_view input, pattern, kinds;
  } cases[] = {
      {"-1.234,5 EUR and 7,25", "%M and %n", "ce"}, {"Fr. -1'234.5 and 7.25", "%M and %n", "ce"},
      {"12.345,678 | 9'876.5", "%m | %m", "cc"},    {"1.234,5 1'234.5", "%n %f", "ee"},
      {"EUR 5 and 6", "%M and %d", "cd"},           {"Fr. 12 EUR", "%M %s", "cs"},
  };
  // Filled with the same bytes before each run.
  struct Stored {
    Currency amounts[2] = {Untouched, Untouched};
    Extended reals[2] = {0, 0};
    std::int32_t whole = 0;
    char text[16] = {};
    // The elements point into this object, so it must outlive the list. Amounts and reals are
    // counted separately, and neither may occur more than twice because each array has two places.
    std::vector<TVarRec> List(std::string_view kinds) {
      std::vector<TVarRec> list;
      int amount = 0, real = 0;
      for (char kind : kinds) {
        if (kind == 'c') list.push_back(TVarRec::FromPointer(&amounts[amount++]));
        if (kind == 'e') list.push_back(TVarRec::FromExtended(&reals[real++]));
        if (kind == 'd') list.push_back(TVarRec::FromPointer(&whole));
        if (kind == 's') list.push_back(TVarRec::FromPointer(text));
      }
      return list;
    }
    bool operator==(const Stored& other) const {
      // The reals are compared by value, since a long double's padding bytes may differ between
      // equal numbers. The amounts have no padding, so their bytes can be compared.
      return std::memcmp(amounts, other.amounts, sizeof amounts) == 0 && reals[0] == other.reals[0] &&
             reals[1] == other.reals[1] && whole == other.whole && std::string_view(text) == other.text;
    }
  };
  // Every case is written for one of the two locales, where both of its
  // directives store.
  std::int32_t storedInAll = 0;
  for (const TFormatSettings& settings : {euro, franc}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.input << " / " << c.pattern << " with " << settings.CurrencyString);
      const std::string pattern(c.pattern);
      FormatSettings = settings;
      Stored expected;
      // The reference run: symbol and layouts come from the global, which equals the settings at
      // this point, and the separators are passed as arguments.
      const Stop global =
          Scan(c.input, pattern, expected.List(c.kinds), settings.DecimalSeparator, settings.ThousandSeparator);
      Stored expectedWhole;
      // The second reference takes the separators from the global as well, which is what DeFormat
      // does when no settings are given.
      const std::int32_t globalCount = DeFormat(AnsiString(c.input), AnsiString(pattern), expectedWhole.List(c.kinds));
      storedInAll += global.count;

      // All calls below pass the settings explicitly while the global holds others, so their
      // results must still equal the two references.
      FormatSettings = decoy;
      Stored core;
      const std::vector<TVarRec> coreList = core.List(c.kinds);
      // Here the cursors run over the original text, so the offsets are taken from its own start.
      const char* in = c.input.data();
      const char* pat = pattern.c_str();
      const std::int32_t coreCount = DeFormatCore(in, static_cast<std::int32_t>(c.input.size()), pat,
                                                  static_cast<std::int32_t>(pattern.size()), coreList, settings);
      EXPECT_EQ(coreCount, global.count);
      EXPECT_EQ(in - c.input.data(), global.input);
      EXPECT_EQ(pat - pattern.c_str(), global.pattern);
      EXPECT_TRUE(core == expected);
      Stored whole;
      EXPECT_EQ(DeFormat(AnsiString(c.input), AnsiString(pattern), whole.List(c.kinds), settings), globalCount);
      EXPECT_TRUE(whole == expectedWhole);
      const std::vector<TVarRec> wholeList = whole.List(c.kinds);
      // This run writes over the values of the one before and checks the span overload by its
      // count alone.
      EXPECT_EQ(DeFormat(AnsiString(c.input), AnsiString(pattern), std::span<const TVarRec>(wholeList), settings),
                globalCount);
    }
  }
  // Two runs that both store nothing would also compare equal. With six cases, each storing two
  // values in its own locale, the sum must reach at least 12.
  EXPECT_GE(storedInAll, 2 * static_cast<std::int32_t>(std::size(cases)));
  // What the passed settings read: a negative amount in each locale's layout.
  FormatSettings = decoy;
  Currency amount = Untouched;
  // Fixed results complete the comparison above, which alone could not tell two equally wrong
  // routes from two right ones.
  EXPECT_EQ(DeFormat("-1.234,5 EUR", "%M", {TVarRec::FromPointer(&amount)}, euro), 1);
  EXPECT_EQ(amount, -12345000);
  EXPECT_EQ(DeFormat("Fr. -1'234.5", "%M", {TVarRec::FromPointer(&amount)}, franc), 1);
  EXPECT_EQ(amount, -12345000);
}

}  // namespace
}  // namespace brindle
