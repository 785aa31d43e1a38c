// Brindle peer vectors - musl libc-test's scanf tests restated for brindle's engines
//
// Sources: src/functional/sscanf.c, fscanf.c and sscanf_long.c, and the
// scanf cases of src/regression. Each row gives brindle's own result;
// rows where that differs from musl name the difference listed in
// differences.md (D1, D2, ...).
#include <string>
#include <string_view>

#include "peer/peer_table.h"

namespace {

using namespace std::string_view_literals;
using brindle_peer::AnyConsumed;
using brindle_peer::PeerCase;
using brindle_peer::RunCase;
using brindle_peer::Untouched;

class MuslScanfVectors : public ::testing::TestWithParam<PeerCase> {};

TEST_P(MuslScanfVectors, GiveBrindlesResultAndValues) { RunCase(GetParam()); }

const PeerCase FunctionalSscanf[] = {
    {"functional/sscanf", "hello, world\n", "%s %s", "s100 s100", 2, 12, {"hello,", "world"}},
    {"functional/sscanf", "hello, world\n", "%[hel]%s", "s100 s100", 2, 6, {"hell", "o,"}},
    {"functional/sscanf", "hello, world\n", "%[hel] %s", "s100 s100", 2, 6, {"hell", "o,"}},
    // musl: the second %8c fails on the five characters left; here it takes them (D7).
    {"functional/sscanf (D7: musl 1)", "hello, world\n", "%8c%8c", "c8 c8", 2, 13, {"hello, w", "orld\n"}},
    {"functional/sscanf", "56789 0123 56a72", "%2d%d%*d %[0123456789]\n", "i32 i32 s100", 3, 13, {"56", "789", "56"}},
    // %x takes no 0x: it reads the 0 and stops on the x (D5).
    {"functional/sscanf (D5: musl 5, u = v = 256)",
     "011 0x100 11 0x100 100",
     "%i %i %o %x %x\n",
     "i32 i32 i32 i32 i32",
     4,
     14,
     {"9", "256", "9", "0", Untouched}},
    {"functional/sscanf", "20 xyz", "%d %d\n", "i32 i32", 1, 3, {"20", Untouched}},
    {"functional/sscanf", "xyz", "%d\n", "i32", 0, 0, {Untouched}},
    {"functional/sscanf", "", "%d\n", "i32", -1, 0, {Untouched}},
    {"functional/sscanf", " 12345 6", "%2d%d%d", "i32 i32 i32", 3, 8, {"12", "345", "6"}},
    {"functional/sscanf", " 0x12 0x34", "%5i%2i", "i32 i32", 1, 8, {"18", Untouched}},
    {"functional/sscanf TEST_F", "123", "%lf", "f64", 1, 3, {"123"}},
    {"functional/sscanf TEST_F", "123.0", "%lf", "f64", 1, 5, {"123"}},
    {"functional/sscanf TEST_F", "123.0e+0", "%lf", "f64", 1, 8, {"123"}},
    {"functional/sscanf TEST_F", "123.0e+4", "%lf", "f64", 1, 8, {"1230000"}},
    {"functional/sscanf TEST_F", "1.234e-1234", "%lf", "f64", 1, 11, {"0"}},
    {"functional/sscanf TEST_F", "1.234e56789", "%lf", "f64", 1, 11, {"inf"}},
    {"functional/sscanf TEST_F", "1.234e-56789", "%lf", "f64", 1, 12, {"0"}},
    {"functional/sscanf TEST_F", "-0.5", "%lf", "f64", 1, 4, {"-0.5"}},
    {"functional/sscanf TEST_F", "0.1", "%lf", "f64", 1, 3, {"0.1"}},
    {"functional/sscanf TEST_F", "0.2", "%lf", "f64", 1, 3, {"0.2"}},
    {"functional/sscanf TEST_F", "0.1e-10", "%lf", "f64", 1, 7, {"0.1e-10"}},
    {"functional/sscanf TEST_F (D5: musl 0x1234p56)", "0x1234p56", "%lf", "f64", 1, 1, {"0"}},
    {"functional/sscanf (D13: musl 0)", "10e", "%lf", "f64", 1, 3, {"10"}},
    {"functional/sscanf", "", "%lf\n", "f64", -1, 0, {Untouched}},
};
INSTANTIATE_TEST_SUITE_P(FunctionalSscanf, MuslScanfVectors, ::testing::ValuesIn(FunctionalSscanf));

TEST(MuslScanfVectors, RaiseOverflowForAFiniteValueTooLargeForADouble) {  // functional/sscanf TEST_F(1.234e1234), D14
  double d = 7;
  try {
    brindle::sscanf("1.234e1234", "%lf", {&d});
    FAIL() << "no EOverflow";
  } catch (const brindle::EOverflow& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  EXPECT_EQ(d, 7) << "nothing stored";
}

// functional/fscanf reads a pipe; here the same bytes come from a TMemoryStream.
const PeerCase FunctionalFscanf[] = {
    {"functional/fscanf", "hello, world\n", "%s %[own]", "s100 s100", 2, 9, {"hello,", "wo"}, true},
    // The stream engine collects only signs and digits for an integer, so
    // %5i takes the 0 and stops on the x (D12; musl x = 0x12 and fgetc gives 3).
    {"functional/fscanf (D12)", "ld\n 0x12 0x34", "ld %5i%2i", "i32 i32", 1, 5, {"0", Untouched}, true},
};
INSTANTIATE_TEST_SUITE_P(FunctionalFscanf, MuslScanfVectors, ::testing::ValuesIn(FunctionalFscanf));

TEST(MuslScanfVectors, ReadAMegabyteDigitRunAsInfinityThenTheCharacterAfterIt) {  // functional/sscanf_long
  std::string s(1 << 20, '1');
  s[s.size() - 2] = ' ';
  PeerCase c{"functional/sscanf_long", s, "%f %c", "f32 c1", 2, static_cast<int>(s.size()), {"inf", "1"}};
  RunCase(c);
}

const PeerCase Regression[] = {
    // scanf-bytes-consumed: %n at the end of the input is not reached (D2).
    {"regression/scanf-bytes-consumed (D2, D1: musl 0, n = 3)", "abc", "abc%n", "i32", -1, 3, {Untouched}},
    {"regression/scanf-bytes-consumed", "abcd", "abc%n", "i32", 0, 3, {"3"}},
    {"regression/scanf-bytes-consumed", "1234 ", "1234%Hn", "i8", 0, 4, {"4"}},
    {"regression/scanf-bytes-consumed", "1234 ", "1234%hn", "i16", 0, 4, {"4"}},
    {"regression/scanf-bytes-consumed", "1234 ", "1234%Ln", "i64", 0, 4, {"4"}},
    {"regression/scanf-bytes-consumed", "abxy", "abcd%n", "i32", 0, 2, {Untouched}},
    {"regression/scanf-bytes-consumed (D2: musl n = 6)", "abcd99", "abcd%d%n", "i32 i32", 1, 6, {"99", Untouched}},
    {"regression/scanf-bytes-consumed", "abcdsuffix", "abcd%n", "i32", 0, 4, {"4"}},
    // scanf-match-literal-eof: a literal against the end of the input.
    {"regression/scanf-match-literal-eof", "", "x", "i32", -1, 0, {Untouched}},
    {"regression/scanf-match-literal-eof", "", " %d", "i32", -1, 0, {Untouched}},
    // sscanf-eof: nothing but the end, or white space before it.
    {"regression/sscanf-eof", "", "%d", "i32", -1, 0, {Untouched}},
    {"regression/sscanf-eof", "   ", "%d", "i32", -1, 3, {Untouched}},
};
INSTANTIATE_TEST_SUITE_P(Regression, MuslScanfVectors, ::testing::ValuesIn(Regression));

TEST(MuslScanfVectors, TakeAZeroByteFromAStreamWithPercentC) {  // regression/scanf-nullbyte-char
  brindle::TMemoryStream stream;
  stream.Write("\0a", 2);
  stream.Seek(0, brindle::soBeginning);
  char c[2] = {'x', 'x'};
  EXPECT_EQ(brindle::fscanf(stream, "%c%c", {&c[0], &c[1]}), 2);
  EXPECT_EQ(c[0], '\0');
  EXPECT_EQ(c[1], 'a');
  EXPECT_EQ(stream.Position(), 2);
}

}  // namespace
