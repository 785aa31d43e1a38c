// Brindle peer vectors - glibc's stdio-common scanf tests restated for brindle's engines
//
// Sources: tst-sscanf.c, tstscanf.c (with its input file) and the
// tst-scanf-format-*.input tables, C locale only. Each row gives brindle's
// own result; rows where that differs from glibc name the difference
// listed in differences.md (D1, D2, ...).
#include <string>
#include <string_view>
#include <vector>

#include "peer/peer_table.h"

namespace {

using namespace std::string_view_literals;
using brindle_peer::AnyConsumed;
using brindle_peer::PeerCase;
using brindle_peer::RunCase;
using brindle_peer::Untouched;

// Feeds rows of input, pattern and expected outcome to RunCase, which calls the public scan
// routine for the result and the stored values, then the core routine on fresh destinations for
// the consumed count. The fixture is empty and only carries the PeerCase parameter; four tables
// reach it through separate instantiations. Rows point at their text instead of owning it, so that
// text must outlive the tests, as string literals do. The one input built at run time therefore
// has a plain test of its own. Rows share no state, since RunCase builds new destinations and
// streams for each call, so they may run in any order.
class GlibcSscanfVectors : public ::testing::TestWithParam<PeerCase> {};

// RunCase does all the checking. If a row lists a different number of stored values than slots,
// its ASSERT ends the case before anything is scanned; later mismatches are EXPECTs, so one run
// reports the result, the count and each wrong destination together. Many rows share an origin, so
// the pattern and input printed by the trace are what tell them apart.
TEST_P(GlibcSscanfVectors, GiveBrindlesResultAndValues) { RunCase(GetParam()); }

// tst-sscanf.c: str_double, str_long, int_tests, double_tests, double_tests2, bug 16618.
// clang-format off
const PeerCase TstSscanf[] = {
    {"tst-sscanf str_double[0]", "-.10000E+020.20000E+020.25000E+010.40000E+010.50000E+010.12500E+01",
     "%11lf%11lf%11lf%11lf%11lf%11lf", "f64 f64 f64 f64 f64 f64", 6, 66, {"-10", "20", "2.5", "4", "5", "1.25"}},
    {"tst-sscanf str_double[1]", "0.10000E+020.20000E+020.25000E+010.40000E+010.50000E+010.12500E+01",
     "%11lf%11lf%11lf%11lf%11lf%11lf", "f64 f64 f64 f64 f64 f64", 6, 66, {"10", "20", "2.5", "4", "5", "1.25"}},
    {"tst-sscanf str_double[2]", "-1234567E0198765432E0912345678901987654321091234567890198765432109",
     "%11lf%11lf%11lf%11lf%11lf%11lf", "f64 f64 f64 f64 f64 f64", 6, 66,
     {"-12345670", "98765432E09", "12345678901", "98765432109", "12345678901", "98765432109"}},
    {"tst-sscanf str_double[3]", "-0.1000E+020.20000E+020.25000E+010.40000E+010.50000E+010.12500E+01",
     "%11lf%11lf%11lf%11lf%11lf%11lf", "f64 f64 f64 f64 f64 f64", 6, 66, {"-10", "20", "2.5", "4", "5", "1.25"}},
    // %ld is a 32-bit integer here (D9); the values fit it.
    {"tst-sscanf str_long[0]", "-12345678987654321123456789987654321123456789987654321",
     "%9ld%9ld%9ld%9ld%9ld%9ld", "i32 i32 i32 i32 i32 i32", 6, 54,
     {"-12345678", "987654321", "123456789", "987654321", "123456789", "987654321"}},
    {"tst-sscanf int_tests[0]", "foo\n", "foo\nbar", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[1]", "foo\n", "foo bar", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[2]", "foo\n", "foo %d", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[3]", "foo\n", "foo\n%d", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[4]", "foon", "foonbar", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[5]", "foon", "foon%d", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[6]", "foo ", "foo bar", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[7]", "foo ", "foo %d", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[8]", "foo\t", "foo\tbar", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[9]", "foo\t", "foo bar", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[10]", "foo\t", "foo %d", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[11]", "foo\t", "foo\t%d", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[12] (D1: glibc 0)", "foo", "foo", "i32", -1, 3, {Untouched}},
    {"tst-sscanf int_tests[13]", "foon", "foo bar", "i32", 0, 3, {Untouched}},
    {"tst-sscanf int_tests[14]", "foon", "foo %d", "i32", 0, 3, {Untouched}},
    {"tst-sscanf int_tests[15]", "foo ", "fooxbar", "i32", 0, 3, {Untouched}},
    {"tst-sscanf int_tests[16]", "foo ", "foox%d", "i32", 0, 3, {Untouched}},
    {"tst-sscanf int_tests[17]", "foo bar", "foon", "i32", 0, 3, {Untouched}},
    {"tst-sscanf int_tests[18] (D1: glibc 0)", "foo bar", "foo bar", "i32", -1, 7, {Untouched}},
    {"tst-sscanf int_tests[19]", "foo bar", "foo %d", "i32", 0, 4, {Untouched}},
    {"tst-sscanf int_tests[20]", "foo bar", "foon%d", "i32", 0, 3, {Untouched}},
    {"tst-sscanf int_tests[21] (D6: glibc 1)", "foo (nil)", "foo %p", "i32", 0, 4, {Untouched}},
    {"tst-sscanf int_tests[22]", "foo (nil)", "foo %4p", "i32", 0, 4, {Untouched}},
    {"tst-sscanf int_tests[23] (D2, D1: glibc 0 and n stored)", "foo ", "foo %n", "i32", -1, 4, {Untouched}},
    {"tst-sscanf int_tests[24]", "foo%bar1", "foo%%bar%d", "i32", 1, 8, {"1"}},
    {"tst-sscanf int_tests[25] (D3: glibc 1)", "foo \t %bar1", "foo%%bar%d", "i32", 0, 3, {Untouched}},
    {"tst-sscanf double_tests[0]", "-1", "%1g", "f32", 0, 1, {Untouched}},
    {"tst-sscanf double_tests[2]", "-inf", "%3g", "f32", 0, 1, {Untouched}},
    {"tst-sscanf double_tests[3]", "+0", "%1g", "f32", 0, 1, {Untouched}},
    {"tst-sscanf double_tests[4]", "-0x1p0", "%2g", "f32", 1, 2, {"-0"}},
    {"tst-sscanf double_tests[5]", "-..1", "%g", "f32", 0, 2, {Untouched}},
    {"tst-sscanf double_tests[6] (D4: glibc 1)", "-inf", "%g", "f32", 0, 1, {Untouched}},
    {"tst-sscanf double_tests2[0]", "0e+0", "%lg%c", "f64 c1", 1, 4, {"0", Untouched}},
    {"tst-sscanf double_tests2[1] (D5: glibc stops at +)", "0xe+0", "%lg%c", "f64 c1", 2, 2, {"0", "x"}},
    {"tst-sscanf double_tests2[2] (D5: glibc stops at +)", "0x.e+0", "%lg%c", "f64 c1", 2, 2, {"0", "x"}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(TstSscanf, GlibcSscanfVectors, ::testing::ValuesIn(TstSscanf));

// TEST_P instances are registered under prefixed names such as TstSscanf/GlibcSscanfVectors, so
// this plain TEST can use the bare suite name without clashing with the fixture. A filter has to
// allow for both forms to run everything here.
TEST(GlibcSscanfVectors, ReadA131072DigitRunOfZerosAsZero) {  // tst-sscanf bug 16618
  // Parentheses pick the count-and-character constructor. With braces the two values would be
  // taken as a list of characters, and 131072 does not fit in a char, so it would not compile.
  std::string zeros(131072, '0');
  // The input member is a string_view into zeros, so zeros must stay alive and unchanged until
  // RunCase returns. The count 131072 must match the length given above: %d has no width here, so
  // the whole run is one field and one conversion. The omitted last member leaves stream false,
  // which selects sscanf.
  PeerCase c{"tst-sscanf bug 16618", zeros, "%d", "i32", 1, 131072, {"0"}};
  // The trace message includes the input, so a failure here prints all 131072 zeros.
  RunCase(c);
}

// tstscanf.c: its sscanf tests.
const PeerCase TstScanf[] = {
    {"tstscanf", "0", "%d", "i32", 1, 1, {"0"}},
    {"tstscanf", "08905x", "%9[0-9]", "s16", 1, 5, {"08905"}},
    {"tstscanf", "", "%10[a-z]", "s16", -1, 0, {Untouched}},
    {"tstscanf", "conversion] Zero flag Ze]ro#\n", "%*[^]] %[^#]\n", "s32", 1, 27, {"] Zero flag Ze]ro"}},
    {"tstscanf", "thompson", "%s", "s50", 1, 8, {"thompson"}},
    {"tstscanf test 4", "-242", "%3o%n", "i32 i32", 1, 3, {"-20", "3"}},
    {"tstscanf test 5", "1234567", "%3lg%3lg%n", "f64 f64 i32", 2, 6, {"123", "456", "6"}},
    {"tstscanf test 5", "0", "%lg", "f64", 1, 1, {"0"}},
    {"tstscanf test 5 (D2: glibc n = 3)", "1e3", "%lg%n", "f64 i32", 1, 3, {"1000", Untouched}},
    {"tstscanf test 6 (D6: glibc 1)", "(nil)", "%p", "i32", 0, 0, {Untouched}},
    {"tstscanf test 7", "32767 1234", "%hd %hd", "i16 i16", 2, 10, {"32767", "1234"}},
    {"tstscanf test 8 (D5: glibc 4660)", "0x1234", "%lf", "f64", 1, 1, {"0"}},
    {"tstscanf test 9", "0123", "%2f", "f32", 1, 2, {"1"}},
    {"tstscanf test 10", "--", "%f", "f32", 0, 1, {Untouched}},
    {"tstscanf test 11", "uart:16550A tx:0", "uart:%31s tx:%*u", "s50", 1, 16, {"16550A"}},
    {"tstscanf test 12", "uart:16550A", "uart:%31s tx:%*u", "s50", 1, 11, {"16550A"}},
    {"tstscanf test 13 (D4: glibc -inf)", "-InF", "%f", "f32", 0, 1, {Untouched}},
    {"tstscanf test 13 (D4: glibc +inf)", "+InfiNiTY", "%f", "f32", 0, 1, {Untouched}},
    {"tstscanf test 13, upper case", "-INF", "%f", "f32", 1, 4, {"-inf"}},
    {"tstscanf test 13, upper case (D4: INF only)", "+INFINITY", "%f%s", "f32 s8", 2, 9, {"inf", "INITY"}},
};
// %n stores a count but does not add to the result: "%3o%n" on "-242" reads "-24", which is -20 in
// octal, stores 3 and returns 1. Suppressed conversions consume input yet take no destination and
// are not counted, so "uart:%31s tx:%*u" lists one slot and returns 1 after 16 characters. The
// first argument must differ from the other instantiations of this suite; it is one letter away
// from TstSscanf.
INSTANTIATE_TEST_SUITE_P(TstScanf, GlibcSscanfVectors, ::testing::ValuesIn(TstScanf));

// tstscanf.c tests 1-3 read tstscanf.input through fscanf; here the same
// bytes come from a TMemoryStream, one fscanf call per row, each row starting
// where glibc's test had left the stream.
// clang-format off
const PeerCase TstScanfStream[] = {
    {"tstscanf test 1", "25 54.32E-1 thompson\n", "%d%f%s", "i32 f32 s50", 3, 20, {"25", "5.432", "thompson"}, true},
    {"tstscanf test 2", "56789 0123 56a72\n", "%2d%f%*d %[0123456789]", "i32 f32 s50", 3, 13, {"56", "789", "56"},
     true},
    {"tstscanf test 3", "2 quarts of oil\n", "%f%20s of %20s", "f32 s21 s21", 3, 15, {"2", "quarts", "oil"}, true},
    // The character that fails to match stays consumed in a stream (D12).
    {"tstscanf test 3", "-12.8degrees Celsius\n", "%f%20s of %20s", "f32 s21 s21", 2, 14,
     {"-12.8", "degrees", Untouched}, true},
    {"tstscanf test 3", "lots of luck\n", "%f%20s of %20s", "f32 s21 s21", 0, 0, {Untouched, Untouched, Untouched},
     true},
    {"tstscanf test 3", "10.0LBS\t of\tfertilizer\n", "%f%20s of %20s", "f32 s21 s21", 3, 22,
     {"10", "LBS", "fertilizer"}, true},
    // %f collects 100e; the e without digits is an exponent of 0, as glibc also leaves it.
    {"tstscanf test 3", "100ergs of energy\n", "%f%20s of %20s", "f32 s21 s21", 3, 17, {"100", "rgs", "energy"},
     true},
    // At the end of the stream the scan stops before any directive (D11: glibc EOF).
    {"tstscanf test 3 (D11: glibc -1)", "\n", "%f%20s of %20s", "f32 s21 s21", 0, 1, {Untouched, Untouched, Untouched},
     true},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(TstScanfStream, GlibcSscanfVectors, ::testing::ValuesIn(TstScanfStream));

// tst-scanf-format-*.input: one directive, its result, the characters it
// consumed and the value. Rows whose width cuts a radix prefix short
// (glibc's BZ12701 rows) are left out: there the outcome is ours to choose.
const PeerCase TstScanfFormat[] = {
    {"tst-scanf-format-c-c", "The", "%c", "c1", 1, 1, {"T"}},
    {"tst-scanf-format-c-c", "The", "%*c", "c1", 0, 1, {Untouched}},
    {"tst-scanf-format-c-c", "brown fox", "%2c", "c2", 1, 2, {"br"}},
    {"tst-scanf-format-c-c", " quick ", "%5c", "c5", 1, 5, {" quic"}},
    {"tst-scanf-format-c-c", "jumps over the lazy dog", "%10c", "c10", 1, 10, {"jumps over"}},
    {"tst-scanf-format-c-c", " jumps over the lazy dog ", "%25c", "c25", 1, 25, {" jumps over the lazy dog "}},
    {"tst-scanf-format-c-c (D7: glibc fails)", "The", "%5c", "c5", 1, 3, {"The"}},
    {"tst-scanf-format-short-i", "", "%hi", "i16", -1, 0, {Untouched}},
    {"tst-scanf-format-short-i", "-32891", "%hi", "i16", 1, 6, {"32645"}},
    {"tst-scanf-format-short-i", "-32891", "%*hi", "i16", -1, 6, {Untouched}},
    {"tst-scanf-format-short-i", "-0X807b", "%hi", "i16", 1, 7, {"32645"}},
    {"tst-scanf-format-short-i", "-0x807B", "%hi", "i16", 1, 7, {"32645"}},
    {"tst-scanf-format-short-i", "-0100173", "%hi", "i16", 1, 8, {"32645"}},
    {"tst-scanf-format-short-i (D8: glibc reads binary)", "-0B1000000001111011", "%hi", "i16", 1, 2, {"0"}},
    {"tst-scanf-format-short-i", "-32768", "%hi", "i16", 1, 6, {"-32768"}},
    {"tst-scanf-format-short-i", "32768", "%hi", "i16", 1, 5, {"-32768"}},
    {"tst-scanf-format-short-i", "+0x8029", "%hi", "i16", 1, 7, {"-32727"}},
    {"tst-scanf-format-short-i (D8: glibc reads binary)", "0b101010", "%hi", "i16", 1, 1, {"0"}},
    {"tst-scanf-format-short-i", "-1", "%1hi", "i16", 0, 1, {Untouched}},
    {"tst-scanf-format-short-i", "42", "%1hi", "i16", 1, 1, {"4"}},
    {"tst-scanf-format-short-i", "-32891", "%2hi", "i16", 1, 2, {"-3"}},
    {"tst-scanf-format-short-i", "052", "%2hi", "i16", 1, 2, {"5"}},
    {"tst-scanf-format-short-i", "-0173", "%4hi", "i16", 1, 4, {"-15"}},
    {"tst-scanf-format-short-i", "0X7fff", "%4hi", "i16", 1, 4, {"127"}},
    {"tst-scanf-format-llong-i", "-9223372036854775808", "%lli", "i64", 1, 20, {"-9223372036854775808"}},
    {"tst-scanf-format-llong-i", "0X7fffffffffffffff", "%lli", "i64", 1, 18, {"9223372036854775807"}},
    {"tst-scanf-format-llong-i", "0777777777777777777777", "%lli", "i64", 1, 22, {"9223372036854775807"}},
    {"tst-scanf-format-llong-i (D10: glibc saturates)",
     "-9223372036867121486",
     "%lli",
     "i64",
     1,
     20,
     {"9223372036842430130"}},
    {"tst-scanf-format-llong-i (D10: glibc saturates)",
     "9223372036854775808",
     "%lli",
     "i64",
     1,
     19,
     {"-9223372036854775808"}},
    {"tst-scanf-format-llong-i (D10: glibc saturates)",
     "+0x8000000000000000",
     "%lli",
     "i64",
     1,
     19,
     {"-9223372036854775808"}},
    {"tst-scanf-format-llong-i, as %Li", "-123", "%Li", "i64", 1, 4, {"-123"}},
    {"tst-scanf-format-ushort-x", "-7b", "%hx", "i16", 1, 3, {"65413"}},
    {"tst-scanf-format-ushort-x (D5: glibc reads 0x)", "-0X7b", "%hx", "i16", 1, 2, {"0"}},
    {"tst-scanf-format-ushort-x", "ffff", "%hx", "i16", 1, 4, {"65535"}},
    {"tst-scanf-format-ushort-x", "10029", "%hx", "i16", 1, 5, {"41"}},
    {"tst-scanf-format-ushort-x", "+ffff", "%4hx", "i16", 1, 4, {"4095"}},
    {"tst-scanf-format-ushort-x", " -7b", "%2hx", "i16", 1, 3, {"65529"}},
    {"tst-scanf-format-ushort-x", " ", "%7hx", "i16", -1, 1, {Untouched}},
    {"tst-scanf-format-uchar-x, as %Hx (D9)", "ff", "%Hx", "i8", 1, 2, {"255"}},
    {"tst-scanf-format-uchar-x, as %l8x (D9)", "10029", "%l8x", "i8", 1, 5, {"41"}},
};
// Integers wrap to the destination's size: -32891 in 16 bits is 65536 - 32891 = 32645, and hex
// 10029 keeps only its low bits, 0x29 = 41. Holds masks both sides to the slot size, so an
// expected value may be written signed or unsigned, but a leading 0 would make it octal. White
// space skipped before a number is outside the width: " -7b" with %2hx reads "-7", giving 65529
// after 3 characters. %c skips none, so " quick " with %5c stores " quic". When %5c finds only
// "The", the last two bytes must still hold the fill value.
INSTANTIATE_TEST_SUITE_P(TstScanfFormat, GlibcSscanfVectors, ::testing::ValuesIn(TstScanfFormat));

}  // namespace
