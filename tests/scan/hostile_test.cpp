// Brindle - long and hostile inputs: megabyte fields, huge widths and exponents, broken patterns
//
// Every engine must give its documented result or a clear error on these, and
// write nothing outside a destination: destinations sit in blocks with guard
// bytes after them, and the suite also runs under AddressSanitizer. Nothing
// here is timed; a run that is not linear in its input shows as a suite that
// does not finish under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brindle/brindle.h"

namespace {

using brindle::AnsiString;
using brindle::TVarRec;

constexpr std::size_t Megabyte = 1 << 20;
constexpr unsigned char Fill = 0xA5;
constexpr unsigned char Guard = 0x5A;
constexpr std::size_t GuardBytes = 32;

// A destination of `size` bytes followed by guard bytes.
class Guarded {
 public:
  explicit Guarded(std::size_t size) : size_(size), bytes_(new unsigned char[size + GuardBytes]) {
    std::memset(bytes_.get(), Fill, size);
    std::memset(bytes_.get() + size, Guard, GuardBytes);
  }
  void* get() { return bytes_.get(); }
  char* chars() { return reinterpret_cast<char*>(bytes_.get()); }
  bool GuardIntact() const {
    for (std::size_t k = 0; k < GuardBytes; ++k)
      if (bytes_[size_ + k] != Guard) return false;
    return true;
  }
  template <typename T>
  T as() const {
    T value;
    std::memcpy(&value, bytes_.get(), sizeof value);
    return value;
  }

 private:
  std::size_t size_;
  std::unique_ptr<unsigned char[]> bytes_;
};

// The low 64 bits of a decimal digit run, as the digit scanners define them.
std::uint64_t WrappedDecimal(const std::string& digits) {
  std::uint64_t v = 0;
  for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}

std::unique_ptr<brindle::TMemoryStream> StreamOf(const std::string& bytes) {
  auto stream = std::make_unique<brindle::TMemoryStream>();
  stream->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  stream->Seek(0, brindle::soBeginning);
  return stream;
}

// Digit runs of a megabyte.

TEST(HostileInput, MegabyteDigitRunWrapsModulo2To64InEveryEngine) {
  std::string digits(Megabyte, '7');
  digits += "31";
  const auto expected = static_cast<std::int64_t>(WrappedDecimal(digits));

  Guarded viaSscanf(8), viaDeFormat(8), viaFscanf(8);
  EXPECT_EQ(brindle::sscanf(digits.c_str(), "%Ld", {viaSscanf.get()}), 1);
  EXPECT_EQ(viaSscanf.as<std::int64_t>(), expected);
  EXPECT_EQ(brindle::DeFormat(AnsiString(digits), "%Ld", {TVarRec::FromPointer(viaDeFormat.get())}), 1);
  EXPECT_EQ(viaDeFormat.as<std::int64_t>(), expected);
  auto stream = StreamOf(digits);
  EXPECT_EQ(brindle::fscanf(*stream, "%Ld", {viaFscanf.get()}), 1);
  EXPECT_EQ(viaFscanf.as<std::int64_t>(), expected);
  EXPECT_EQ(stream->Position(), static_cast<std::int64_t>(digits.size()));
  EXPECT_TRUE(viaSscanf.GuardIntact() && viaDeFormat.GuardIntact() && viaFscanf.GuardIntact());
}

TEST(HostileInput, MegabyteOfLeadingZerosLeavesTheValue) {
  std::string text = std::string(Megabyte, '0') + "1.5";
  Guarded d(8);
  const char* in = text.c_str();
  const char* pattern = "%lf";
  EXPECT_EQ(brindle::sscanfCore(in, pattern, std::vector<void*>{d.get()}), 1);
  EXPECT_EQ(d.as<double>(), 1.5);
  EXPECT_EQ(in, text.c_str() + text.size());
  EXPECT_TRUE(d.GuardIntact());
}

TEST(HostileInput, MegabyteOfFractionDigitsReadsInExtendedPrecision) {
  std::string text = "0." + std::string(Megabyte, '3');
  Guarded d(10);
  EXPECT_EQ(brindle::sscanf(text.c_str(), "%Lf", {d.get()}), 1);
  // The digits past the 19 that a 64-bit integer gathers move only the power
  // of ten, which would otherwise be 10^-1048576, far past -5120, and zero.
  // 3333333333333333333 and 10^19 are exact, so one division rounds once.
  EXPECT_EQ(d.as<long double>(), 0.3333333333333333333L);
  EXPECT_TRUE(d.GuardIntact());
}

// Exponents of 20 digits fold into 32 bits without a test.

struct ExponentCase {
  const char* text;
  long double expected;
};

TEST(HostileInput, TwentyDigitExponentsWrapIn32BitsThenScale) {
  const ExponentCase cases[] = {
      {"1e99999999999999999999", INFINITY},  // wraps to +1661992959
      {"1e-99999999999999999999", 0.0L},     // wraps to -1661992959
      {"1e10000000000000000000", 0.0L},      // wraps to -1981284352: a power below -5120
      {"1e00000000000000000002", 100.0L},
      {"-1e+00000000000000005120", -INFINITY},  // NOLINT(bugprone-narrowing-conversions): float to long double widens
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Guarded d(10);
    const char* in = c.text;
    const char* pattern = "%Lf";
    EXPECT_EQ(brindle::sscanfCore(in, pattern, std::vector<void*>{d.get()}), 1);
    EXPECT_EQ(d.as<long double>(), c.expected);
    EXPECT_EQ(*in, '\0') << "every exponent digit is consumed";
    EXPECT_TRUE(d.GuardIntact());
  }
}

// Widths near 2^31 and past it.

TEST(HostileInput, WidthOf2147483647MeansNoLimit) {
  std::string text(3 * Megabyte, 'w');
  AnsiString stored;
  EXPECT_EQ(brindle::sscanf(text.c_str(), "%2147483647ls", {&stored}), 1);
  EXPECT_EQ(stored.size(), text.size());
  Guarded chars(3);
  EXPECT_EQ(brindle::sscanf("abc", "%2147483647c", {chars.get()}), 1);
  EXPECT_EQ(std::memcmp(chars.get(), "abc", 3), 0);
  EXPECT_TRUE(chars.GuardIntact()) << "%c copies only the characters there are";
}

struct WidthCase {
  const char* pattern;
  int result;
  int value;        // the stored value, or -1 for none
  int patternStop;  // where the pattern cursor rests
};

TEST(HostileInput, WidthsPastInt32WrapAndAreRefusedWhenNotPositive) {
  const WidthCase cases[] = {
      {"%2147483648d", 0, -1, 11},    // wraps to -2^31: refused, the cursor after the digits
      {"%4294967296d", 0, -1, 11},    // wraps to 0: refused
      {"%4294967297d", 1, 1, 12},     // wraps to 1: one digit
      {"%99999999999d", 1, 123, 13},  // wraps to 1215752191: no practical limit
      {"%*2147483648d", 0, -1, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Guarded d(4);
    const char* in = "123";
    const char* pattern = c.pattern;
    EXPECT_EQ(brindle::sscanfCore(in, pattern, std::vector<void*>{d.get()}), c.result);
    EXPECT_EQ(pattern - c.pattern, c.patternStop);
    if (c.value >= 0) EXPECT_EQ(d.as<std::int32_t>(), c.value);
    else EXPECT_EQ(d.as<std::uint32_t>(), 0xA5A5A5A5u) << "nothing stored";
    EXPECT_TRUE(d.GuardIntact());
  }
}

TEST(HostileInput, DeFormatWidthsOutOfRangeStayInsideTheInputAndTheDestination) {
  // Negative, wrapped or huge widths, written or taken from the list, must
  // neither move the cursor backwards nor lift a bound past the input.
  struct Case {
    const char* pattern;
    std::int32_t star;
  };
  const Case cases[] = {{"%-2147483648c", 0}, {"%2147483648c", 0}, {"%*c", -3},     {"%*c", -2147483647 - 1},
                        {"%*s", -3},          {"%2147483648s", 0}, {"%*[a-z]", -1}, {"%4294967295d", 0},
                        {"%*d", 2147483647},  {"%*.*f", -1}};
  const std::string text = "abcdef";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Guarded d(text.size() + 1);
    std::vector<TVarRec> list;
    if (std::strchr(c.pattern, '*')) list.push_back(TVarRec::FromInteger(c.star));
    if (std::strstr(c.pattern, ".*")) list.push_back(TVarRec::FromInteger(c.star));
    list.push_back(TVarRec::FromPointer(d.get()));
    const char* in = text.data();
    const char* pattern = c.pattern;
    std::int32_t count = brindle::DeFormatCore(in, static_cast<std::int32_t>(text.size()), pattern,
                                               static_cast<std::int32_t>(std::strlen(c.pattern)), list, '.', ',');
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 1);
    EXPECT_GE(in, text.data());
    EXPECT_LE(in, text.data() + text.size());
    EXPECT_TRUE(d.GuardIntact());
  }
}

TEST(HostileInput, FormatWidthsAndPrecisionsNear2To31RaiseTheLengthError) {
  brindle::Extended real = 1.5L;
  struct Case {
    const char* pattern;
    std::vector<TVarRec> args;
  };
  const Case cases[] = {
      {"%2147483647d", {TVarRec::FromInteger(1)}},
      {"%.2147483647f", {TVarRec::FromExtended(&real)}},
      {"%.2147483647e", {TVarRec::FromExtended(&real)}},
      {"%2147483647s", {TVarRec::FromPChar(const_cast<char*>("x"))}},
      {"%*d", {TVarRec::FromInteger(2147483647), TVarRec::FromInteger(1)}},
      {"%.*f", {TVarRec::FromInteger(2147483647), TVarRec::FromExtended(&real)}},
      {"%4097d", {TVarRec::FromInteger(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    try {
      AnsiString s = brindle::Format(c.pattern, c.args);
      FAIL() << "returned " << s.size() << " characters";
    } catch (const brindle::EConvertError& e) {
      EXPECT_STREQ(e.what(), "Format result longer than 4096 characters");
    }
  }
}

TEST(HostileInput, FormatWidthsThatWrapGiveAResultOrAClearError) {
  brindle::Extended real = 1.5L;
  struct Case {
    const char* pattern;
    std::vector<TVarRec> args;
  };
  const Case cases[] = {
      {"%2147483648d", {TVarRec::FromInteger(1)}},
      {"%4294967297d", {TVarRec::FromInteger(1)}},
      {"%*d", {TVarRec::FromInteger(-2147483647 - 1), TVarRec::FromInteger(1)}},
      {"%.*f", {TVarRec::FromInteger(-2147483647 - 1), TVarRec::FromExtended(&real)}},
      {"%-*s", {TVarRec::FromInteger(-5), TVarRec::FromPChar(const_cast<char*>("x"))}},
      {"%2147483648:d", {TVarRec::FromInteger(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    try {
      AnsiString s = brindle::Format(c.pattern, c.args);
      EXPECT_LE(s.size(), 4096u);
    } catch (const brindle::EConvertError& e) {
      EXPECT_GT(std::strlen(e.what()), 0u);
    }
  }
}

// %s and %[ without a width on multi-megabyte inputs.

TEST(HostileInput, UnboundedTextFieldsTakeAMultiMegabyteRun) {
  std::string text(4 * Megabyte, 'q');
  const char* const patterns[] = {"%ls", "%l[q]", "%l[^ ]"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    AnsiString stored;
    EXPECT_EQ(brindle::sscanf(text.c_str(), pattern, {&stored}), 1);
    EXPECT_EQ(stored.size(), text.size());
  }
  Guarded array(text.size() + 1);
  EXPECT_EQ(brindle::sscanf(text.c_str(), "%s", {array.get()}), 1);
  EXPECT_EQ(std::strlen(array.chars()), text.size());
  EXPECT_TRUE(array.GuardIntact());

  AnsiString viaDeFormat;
  EXPECT_EQ(brindle::DeFormat(AnsiString(text), "%ls", {TVarRec::FromPointer(&viaDeFormat)}), 1);
  EXPECT_EQ(viaDeFormat.size(), text.size());
  AnsiString viaStream;
  auto stream = StreamOf(text);
  EXPECT_EQ(brindle::fscanf(*stream, "%l[q]", {&viaStream}), 1);
  EXPECT_EQ(viaStream.size(), text.size());
}

TEST(HostileInput, AShortStringNeverReceivesMoreThan255Characters) {
  std::string text(2 * Megabyte, 'r');
  Guarded viaSscanf(sizeof(brindle::ShortString)), viaDeFormat(sizeof(brindle::ShortString)),
      viaFscanf(sizeof(brindle::ShortString));
  brindle::sscanf(text.c_str(), "%hs", {viaSscanf.get()});
  brindle::DeFormat(AnsiString(text), "%hs", {TVarRec::FromPointer(viaDeFormat.get())});
  auto stream = StreamOf(text);
  brindle::fscanf(*stream, "%h[r]", {viaFscanf.get()});
  for (Guarded* g : {&viaSscanf, &viaDeFormat, &viaFscanf}) {
    EXPECT_TRUE(g->GuardIntact());
    auto* s = static_cast<brindle::ShortString*>(g->get());
    EXPECT_LE(s->Length, 255);
    EXPECT_EQ(s->view(), std::string(s->Length, 'r'));
  }
}

// Unclosed scan sets.

TEST(HostileInput, UnclosedScanSetsEndTheScanWithNothingStored) {
  const char* const patterns[] = {"%[abc", "%[^", "%[", "%[]", "%[^]", "%[a-", "%5[x-z", "%l[abc"};
  for (const char* p : patterns) {
    SCOPED_TRACE(p);
    Guarded d(64);
    const char* in = "abc]def";
    const char* pattern = p;
    EXPECT_EQ(brindle::sscanfCore(in, pattern, std::vector<void*>{d.get()}), 0);
    EXPECT_EQ(*pattern, '\0') << "the pattern cursor rests on the terminating zero";
    EXPECT_EQ(std::strcmp(in, "abc]def"), 0) << "no input consumed";
    EXPECT_TRUE(d.GuardIntact());

    Guarded viaDeFormat(64), viaFscanf(64);
    EXPECT_EQ(brindle::DeFormat("abc]def", p, {TVarRec::FromPointer(viaDeFormat.get())}), 0);
    auto stream = StreamOf("abc]def");
    EXPECT_EQ(brindle::fscanf(*stream, p, {viaFscanf.get()}), 0);
    EXPECT_TRUE(viaDeFormat.GuardIntact() && viaFscanf.GuardIntact());
  }
}

// A pattern of 10,000 directives, and fewer destinations than directives.

TEST(HostileInput, TenThousandDirectivesFillTenThousandDestinations) {
  constexpr int n = 10000;
  std::string pattern, input;
  for (int i = 0; i < n; ++i) {
    pattern += "%d ";
    input += std::to_string(i) + " ";
  }
  std::vector<std::int32_t> values(n, -1);
  std::vector<void*> pointers;
  for (auto& v : values) pointers.push_back(&v);
  EXPECT_EQ(brindle::sscanf(input.c_str(), pattern.c_str(), pointers), n);
  std::vector<TVarRec> list;
  std::vector<std::int32_t> viaDeFormat(n, -1);
  for (auto& v : viaDeFormat) list.push_back(TVarRec::FromPointer(&v));
  EXPECT_EQ(brindle::DeFormat(AnsiString(input), AnsiString(pattern), list), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(values[i], i);
    ASSERT_EQ(viaDeFormat[i], i);
  }
}

TEST(HostileInput, TenThousandDirectivesStopAtTheFirstWithoutADestination) {
  constexpr int n = 10000;
  std::string pattern, input;
  for (int i = 0; i < n; ++i) {
    pattern += "%d";
    input += "7 ";
  }
  Guarded a(4), b(4), c(4);
  const char* in = input.c_str();
  const char* p = pattern.c_str();
  EXPECT_EQ(brindle::sscanfCore(in, p, std::vector<void*>{a.get(), b.get(), c.get()}), 3);
  EXPECT_EQ(p, pattern.c_str() + 8) << "after the fourth directive";
  EXPECT_EQ(in, input.c_str() + 5) << "before the white space of the fourth field";
  EXPECT_EQ(brindle::DeFormat(AnsiString(input), AnsiString(pattern),
                              {TVarRec::FromPointer(a.get()), TVarRec::FromPointer(b.get())}),
            2);
  auto stream = StreamOf(input);
  EXPECT_EQ(brindle::fscanf(*stream, pattern.c_str(), {a.get()}), 1);
  EXPECT_TRUE(a.GuardIntact() && b.GuardIntact() && c.GuardIntact());
}

TEST(HostileInput, TenThousandSuppressedDirectivesNeedNoDestination) {
  std::string pattern, input;
  for (int i = 0; i < 10000; ++i) {
    pattern += "%*d";
    input += "-1 ";
  }
  const char* in = input.c_str();
  const char* p = pattern.c_str();
  EXPECT_EQ(brindle::sscanfCore(in, p, std::vector<void*>{}), 0);
  EXPECT_EQ(*p, '\0') << "every directive carried out";
  EXPECT_EQ(in, input.c_str() + input.size() - 1) << "before the last blank";
  EXPECT_EQ(brindle::sscanf((input + "x").c_str(), (pattern + " x").c_str(), std::vector<void*>{}), -1);
}

}  // namespace

namespace {

// Found by deformat_fuzz: ScanNumber looks for a $ or a 0x prefix past the
// width it was given, so DeFormatCore on a bounded input reads (and, with an
// x there, consumes and scans) characters after the input's end; DeFormatCore
// reads a field that reaches its input end from a terminated copy.
TEST(HostileInput, DeFormatReadsNoCharacterPastABoundedInput) {
  struct Case {
    const char* memory;   // what lies in memory from the input on
    std::int32_t length;  // how much of it is the input
    const char* pattern;
    std::int32_t result;
    std::int32_t stored;
    std::int32_t consumed;
  };
  const Case cases[] = {
      {"0x1F", 1, "%i", 1, 0, 1},   // the input is "0": the x after it is not ours to read
      {"-$1F", 1, "%i", 0, -1, 1},  // the input is "-": nothing after the sign
      {"$1F", 0, "%d", 0, -1, 0},
      {"7 0x1F", 3, "%d %i", 2, 0, 3},
  };
  for (const auto& c : cases) {
    // The input alone in a block of exactly its length (a read past it is
    // reported under AddressSanitizer), and the input at the start of the
    // longer text (a read past it changes the result).
    std::unique_ptr<char[]> exact(new char[c.length ? c.length : 1]);
    std::memcpy(exact.get(), c.memory, static_cast<std::size_t>(c.length));
    for (const char* start : {static_cast<const char*>(exact.get()), c.memory}) {
      SCOPED_TRACE(::testing::Message() << c.pattern << " on " << c.length << " characters of " << c.memory
                                        << (start == c.memory ? " in place" : " alone"));
      std::int32_t first = -1, second = -1;
      const char* in = start;
      const char* pattern = c.pattern;
      const TVarRec list[] = {TVarRec::FromPointer(&first), TVarRec::FromPointer(&second)};
      EXPECT_EQ(brindle::DeFormatCore(in, c.length, pattern, static_cast<std::int32_t>(std::strlen(c.pattern)), list,
                                      '.', ','),
                c.result);
      EXPECT_EQ(in - start, c.consumed);
      EXPECT_EQ(c.result == 2 ? second : first, c.stored);
    }
  }
}

}  // namespace
