// Tests of the check at run time: runtime_pattern refuses what the compile-time check refuses, in its words.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "brindle/scan.h"

namespace brindle {
namespace {

// The message the check gives for pattern read by syntax with arguments of
// the types T... (as a forwarding parameter deduces them: U& for a
// variable, U for a value); empty when the pattern fits.
template <PatternSyntax Syntax, class... T>
std::string Message(const char* pattern) {
  // The check runs inside the constructor of BasicPattern and reports a misfit by throwing, so
  // building the object is the whole test. No input text is involved, and no object of the types
  // T... is made: they are only named, which is why a row can ask about Real48& or char(&)[8]
  // without having a variable of that type.
  try {
    // T... has to be spelled out by the caller, because nothing in the argument list lets it be
    // deduced. The reference marks matter: int& stands for a variable that can be stored into,
    // plain int for a value, and the check answers differently, as the last two rows on sizes
    // show.
    const detail::BasicPattern<Syntax, T...> checked(runtime_pattern(pattern));
    (void)checked;
    // An empty string can stand for "fits" because a refusal carries text beginning with the word
    // Pattern, so the two results cannot be confused.
    return "";
  } catch (const EConvertError& e) {
    // The text is copied into the returned std::string here, while the exception that owns the
    // characters is still alive.
    return e.what();
  }
}

// Call it with the argument types in angle brackets, and with empty ones, ScanfMessage<>, for a
// call that passes no arguments.
template <class... T>
std::string ScanfMessage(const char* pattern) {
  return Message<PatternSyntax::Scanf, T...>(pattern);
}

// The syntax changes the answer for the same pattern text, so a row must pick the right helper.
// "%f" wants a float under Scanf and an Extended under DeFormat. "%*d" takes no argument under
// Scanf, where the asterisk suppresses the store, but takes two under DeFormat: an int for the
// width, then the destination.
template <class... T>
std::string DeFormatMessage(const char* pattern) {
  return Message<PatternSyntax::DeFormat, T...>(pattern);
}

// One row of the table. The types of a case are template arguments and cannot be kept as data, so
// each row wraps its own instantiation in a lambda, and std::function gives all these lambdas one
// type.
struct MessageCase {
  // Used only to label a failure; it takes no part in the comparison.
  const char* what;
  // Called by the test, not while the table is built, so constructing kCases runs no check and an
  // unexpected exception would surface inside the test.
  std::function<std::string()> message;
  // Compared character for character, type names included, so rewording a message or spelling a
  // type differently means changing the rows that quote it.
  const char* expected;  // after "Pattern \"...\": "; "" when the pattern fits
};

// Rows do not depend on each other and may be added in any order. Messages count arguments from 1
// while a DeFormat index counts from 0: "%1:d" with a single int& reads argument 2, hence "it
// reads argument 2, 1 given", and a plain "%d" after it goes on to argument 3. For arrays, %s
// needs one element more than its width for the zero, so "%7s" fits char[8] and "%8s" asks for
// char[9]; %c writes no zero, so "%4c" fits char[4]. The "%l64u" row relies on unsigned long
// having 64 bits.
const MessageCase kCases[] = {
    // The cases the compile-failure tests hold at compile time.
    {"%f stores a float", [] { return ScanfMessage<double&>("%f"); },
     "directive 1 \"%f\" expects float, but argument 1 is double"},
    {"%d stores 32 bits", [] { return ScanfMessage<short&>("%d"); },
     "directive 1 \"%d\" expects int32_t or uint32_t, but argument 1 is short int"},
    {"too few arguments", [] { return ScanfMessage<int&>("%d %d"); },
     "directive 2 \"%d\" needs more arguments than given: it reads argument 2, 1 given"},
    {"too many arguments", [] { return ScanfMessage<int&, int&>("%d"); }, "argument 2 (int) is read by no directive"},
    {"a width larger than the array", [] { return ScanfMessage<char(&)[8]>("%20s"); },
     "directive 1 \"%20s\" expects char[21] or larger, or std::string, but argument 1 is char [8]"},
    {"an index past the arguments", [] { return DeFormatMessage<int&>("%1:d"); },
     "directive 1 \"%1:d\" needs more arguments than given: it reads argument 2, 1 given"},
    {"currency in scan", [] { return ScanfMessage<long&>("%m"); },
     "directive 1 \"%m\": scan does not convert currency, use deformat"},

    // Sizes by modifier, as the engines store them.
    {"%hd stores 16 bits", [] { return ScanfMessage<short&>("%hd"); }, ""},
    {"%hd in unsigned", [] { return ScanfMessage<unsigned short&>("%hd"); }, ""},
    {"%Hd stores 8 bits", [] { return ScanfMessage<signed char&>("%Hd"); }, ""},
    {"%Hd refuses char", [] { return ScanfMessage<char&>("%Hd"); },
     "directive 1 \"%Hd\" expects int8_t or uint8_t, but argument 1 is char"},
    {"%lld stores 64 bits", [] { return ScanfMessage<long long&>("%lld"); }, ""},
    {"%l64u stores 64 bits", [] { return ScanfMessage<unsigned long&>("%l64u"); }, ""},
    {"%l16x stores 16 bits", [] { return ScanfMessage<int&>("%l16x"); },
     "directive 1 \"%l16x\" expects int16_t or uint16_t, but argument 1 is int"},
    {"%p stores 32 bits", [] { return ScanfMessage<unsigned&>("%p"); }, ""},
    {"bool is no integer destination", [] { return ScanfMessage<bool&>("%Hd"); },
     "directive 1 \"%Hd\" expects int8_t or uint8_t, but argument 1 is bool"},
    {"%lf stores a double", [] { return ScanfMessage<double&>("%lf"); }, ""},
    {"%Lf stores an Extended", [] { return ScanfMessage<Extended&>("%Lf"); }, ""},
    {"%Hf stores a Real48", [] { return ScanfMessage<Real48&>("%Hf"); }, ""},
    {"%hf stores a float", [] { return ScanfMessage<float&>("%hf"); }, ""},
    {"%e refuses a double", [] { return ScanfMessage<double&>("%e"); },
     "directive 1 \"%e\" expects float, but argument 1 is double"},
    {"%n stores 32 bits", [] { return ScanfMessage<int&>("%n"); }, ""},
    {"%Ln stores 64 bits", [] { return ScanfMessage<long long&>("%Ln"); }, ""},
    {"%hn refuses an int", [] { return ScanfMessage<int&>("%hn"); },
     "directive 1 \"%hn\" expects int16_t or uint16_t, but argument 1 is int"},
    {"* takes no argument", [] { return ScanfMessage<int&>("%*d %d"); }, ""},
    {"a const variable is not stored into", [] { return ScanfMessage<const int&>("%d"); },
     "directive 1 \"%d\" expects int32_t or uint32_t, but argument 1 is const int"},
    {"a value is not stored into", [] { return ScanfMessage<int>("%d"); },
     "directive 1 \"%d\" expects int32_t or uint32_t, but argument 1 is int (a value)"},

    // Characters and texts.
    {"%c into a char", [] { return ScanfMessage<char&>("%c"); }, ""},
    {"%1c into a char", [] { return ScanfMessage<char&>("%1c"); }, ""},
    {"%2c refuses a char", [] { return ScanfMessage<char&>("%2c"); },
     "directive 1 \"%2c\" expects char[2] or larger, but argument 1 is char"},
    {"%c into an array", [] { return ScanfMessage<char(&)[4]>("%c"); }, ""},
    {"%4c fills an array", [] { return ScanfMessage<char(&)[4]>("%4c"); }, ""},
    {"%5c is too wide for char[4]", [] { return ScanfMessage<char(&)[4]>("%5c"); },
     "directive 1 \"%5c\" expects char[5] or larger, but argument 1 is char [4]"},
    {"%7s fits char[8]", [] { return ScanfMessage<char(&)[8]>("%7s"); }, ""},
    {"%8s does not fit char[8]", [] { return ScanfMessage<char(&)[8]>("%8s"); },
     "directive 1 \"%8s\" expects char[9] or larger, or std::string, but argument 1 is char [8]"},
    {"%s needs room for a character and the zero", [] { return ScanfMessage<char(&)[1]>("%s"); },
     "directive 1 \"%s\" expects char[2] or larger, or std::string, but argument 1 is char [1]"},
    {"%s refuses an int", [] { return ScanfMessage<int&>("%s"); },
     "directive 1 \"%s\" expects a char array or std::string, but argument 1 is int"},
    {"%s takes a std::string", [] { return ScanfMessage<std::string&>("%s"); }, ""},
    {"%[ takes a std::string", [] { return ScanfMessage<std::string&>("%[a-z]"); }, ""},
    {"%ls takes a std::string", [] { return ScanfMessage<std::string&>("%ls"); }, ""},
    {"%ls takes an AnsiString", [] { return ScanfMessage<AnsiString&>("%ls"); }, ""},
    {"%hs takes a ShortString", [] { return ScanfMessage<ShortString&>("%hs"); }, ""},
    {"%hs refuses a std::string", [] { return ScanfMessage<std::string&>("%hs"); },
     "directive 1 \"%hs\" expects ShortString, but argument 1 is std::string"},
    {"%s refuses an AnsiString", [] { return ScanfMessage<AnsiString&>("%s"); },
     "directive 1 \"%s\" expects a char array or std::string, but argument 1 is brindle::AnsiString"},

    // Directives the engine ends on.
    {"a modifier twice", [] { return ScanfMessage<int&>("%hhd"); }, "directive 1 \"%hh\" is invalid"},
    {"a width at the end", [] { return ScanfMessage<int&>("ab %5"); }, "directive 1 \"%5\" is invalid"},
    {"a width of 0", [] { return ScanfMessage<int&>("%0d"); },
     "directive 1 \"%0d\": a width must be a number from 1 to 2147483647"},
    {"a modifier the letter refuses", [] { return ScanfMessage<int&, char&>("%d%hc"); },
     "directive 2 \"%hc\" is invalid"},
    {"no type letter", [] { return ScanfMessage<int&>("%q"); }, "directive 1 \"%q\" is invalid"},
    {"a set not closed", [] { return ScanfMessage<char(&)[8]>("%[abc"); },
     "directive 1 \"%[abc\": scan set is not closed"},
    {"a suppressed currency ends the scan too", [] { return ScanfMessage<>("%*M"); },
     "directive 1 \"%*M\": scan does not convert currency, use deformat"},
    {"literal text and %% alone", [] { return ScanfMessage<>("100%% sure"); }, ""},

    // One rule for widths in both syntaxes: from 1 (DeFormat: 0 for none) to
    // 2147483647. The engines let longer digit runs wrap in 32 bits; the
    // check refuses them rather than read them as some other width.
    {"the widest width", [] { return ScanfMessage<std::string&>("%2147483647s"); }, ""},
    {"a width past 31 bits", [] { return ScanfMessage<std::string&>("%2147483648s"); },
     "directive 1 \"%2147483648s\": a width must be a number from 1 to 2147483647"},
    {"a width that wraps to 1", [] { return ScanfMessage<char&>("%4294967297c"); },
     "directive 1 \"%4294967297c\": a width must be a number from 1 to 2147483647"},
    {"a width that wraps to another width", [] { return ScanfMessage<std::string&>("%*99999999999s %ls"); },
     "directive 1 \"%*99999999999s\": a width must be a number from 1 to 2147483647"},
    {"a width past 31 bits before a modifier", [] { return ScanfMessage<int&>("%00004294967297ld"); },
     "directive 1 \"%00004294967297ld\": a width must be a number from 1 to 2147483647"},
    {"leading zeros before a width", [] { return ScanfMessage<int&>("%0000000000005d"); }, ""},
    {"DeFormat: the widest width", [] { return DeFormatMessage<std::string&>("%2147483647s"); }, ""},
    {"DeFormat: a width past 31 bits after an index", [] { return DeFormatMessage<std::string&>("%0:4294967297s"); },
     "directive 1 \"%0:4294967297s\": a width must be a number from 1 to 2147483647"},
    {"DeFormat: a width past 31 bits after a hyphen", [] { return DeFormatMessage<int&>("%-99999999999.2d"); },
     "directive 1 \"%-99999999999.2d\": a width must be a number from 1 to 2147483647"},
    {"DeFormat: a precision past 31 bits changes nothing", [] { return DeFormatMessage<int&>("%5.99999999999d"); }, ""},
    {"DeFormat: an index past 31 bits", [] { return DeFormatMessage<int&>("%4294967296:d"); },
     "directive 1 \"%4294967296:d\" is invalid"},

    // DeFormat: its store rules, argument index and asterisks.
    {"DeFormat %f stores an Extended", [] { return DeFormatMessage<double&>("%f"); },
     "directive 1 \"%f\" expects Extended (long double), but argument 1 is double"},
    {"DeFormat %lf stores a double", [] { return DeFormatMessage<double&>("%lf"); }, ""},
    {"DeFormat %n reads a real", [] { return DeFormatMessage<long double&>("%n"); }, ""},
    {"DeFormat %Hn reads a Real48", [] { return DeFormatMessage<Real48&>("%Hn"); }, ""},
    {"DeFormat %m stores Currency", [] { return DeFormatMessage<Currency&>("%m"); }, ""},
    {"DeFormat %M stores Currency", [] { return DeFormatMessage<Currency&>("%M"); }, ""},
    {"DeFormat %m refuses unsigned", [] { return DeFormatMessage<unsigned long&>("%m"); },
     "directive 1 \"%m\" expects Currency (int64_t), but argument 1 is long unsigned int"},
    {"DeFormat %1:d with two arguments", [] { return DeFormatMessage<int&, int&>("%1:d %0:d"); }, ""},
    {"DeFormat reads the argument after an index", [] { return DeFormatMessage<int&, int&>("%1:d %d"); },
     "directive 2 \"%d\" needs more arguments than given: it reads argument 3, 2 given"},
    {"DeFormat: an argument read twice", [] { return DeFormatMessage<int&>("%0:d %0:d"); },
     "argument 1 (int) is read by two directives: directive 1 and directive 2 \"%0:d\""},
    {"DeFormat: an argument skipped by an index", [] { return DeFormatMessage<int&, int&>("%1:d"); },
     "argument 1 (int) is read by no directive"},
    {"DeFormat %*d reads an int width", [] { return DeFormatMessage<int, int&>("%*d"); }, ""},
    {"DeFormat %*d refuses a long width", [] { return DeFormatMessage<long, int&>("%*d"); },
     "directive 1 \"%*d\" expects int, but argument 1 is long int (a value)"},
    {"DeFormat %*d without its destination", [] { return DeFormatMessage<int>("%*d"); },
     "directive 1 \"%*d\" needs more arguments than given: it reads argument 2, 1 given"},
    {"DeFormat %*d without its width", [] { return DeFormatMessage<>("%*d"); },
     "directive 1 \"%*d\" needs more arguments than given: it reads argument 1, 0 given"},
    {"DeFormat %.*d passes over an int", [] { return DeFormatMessage<const int&, int&>("%.*d"); }, ""},
    {"DeFormat %*s into an array", [] { return DeFormatMessage<int, char(&)[8]>("%*s"); }, ""},
    {"DeFormat %-5d", [] { return DeFormatMessage<int&>("%-5.2d"); }, ""},
    {"DeFormat %*:d cannot be checked", [] { return DeFormatMessage<int, int&>("%*:d"); },
     "directive 1 \"%*:d\": argument index taken from an argument cannot be checked"},
    {"DeFormat: a colon with no number", [] { return DeFormatMessage<int&>("%:d"); }, "directive 1 \"%:d\" is invalid"},
    {"DeFormat: a second index", [] { return DeFormatMessage<int&>("%0:1:d"); }, "directive 1 \"%0:1:d\" is invalid"},
    {"DeFormat: an asterisk after a hyphen", [] { return DeFormatMessage<int, int&>("%-*d"); },
     "directive 1 \"%-*\" is invalid"},
    {"DeFormat: a width past 31 bits", [] { return DeFormatMessage<int&>("%4294967296d"); },
     "directive 1 \"%4294967296d\": a width must be a number from 1 to 2147483647"},
    {"DeFormat %c with width 0 takes one character", [] { return DeFormatMessage<char&>("%0c"); }, ""},
    {"DeFormat %s into a std::string", [] { return DeFormatMessage<std::string&>("%s"); }, ""},
    {"DeFormat %5s does not fit char[5]", [] { return DeFormatMessage<char(&)[5]>("%5s"); },
     "directive 1 \"%5s\" expects char[6] or larger, or std::string, but argument 1 is char [5]"},
};

// Each row is judged on the text after the quoted pattern; the prefix itself is covered by the
// next test.
TEST(RuntimePattern, RefusesWhatTheCompileTimeCheckRefusesInTheSameWords) {
  for (const MessageCase& c : kCases) {
    // All rows share the same assertion lines, so without this label a failure would not say which
    // row it came from.
    SCOPED_TRACE(c.what);
    const std::string message = c.message();
    // Rows that fit are handled first because their message is empty and has no separator to look
    // for; they would fail the ASSERT_NE below.
    if (*c.expected == '\0') {
      EXPECT_EQ(message, "");
      continue;
    }
    // The first match is the one that closes the quoted pattern, so this must stay find and not
    // rfind: a message may hold the separator twice, as in Pattern "%0d": directive 1 "%0d": a
    // width must be... This works as long as no pattern in the table contains a quote, a colon and
    // a blank in a row.
    const std::size_t colon = message.find("\": ");
    // This has to be fatal. It also catches a row that expects a refusal but got an empty message;
    // npos + 3 would wrap to 2, and substr(2) on an empty string throws std::out_of_range. The
    // rows after the failing one are then not run.
    ASSERT_NE(colon, std::string::npos) << message;
    // The 3 skips the quote, the colon and the blank. For "%0d" the closing quote is at 12, so the
    // comparison starts at 15, on the word directive.
    EXPECT_EQ(message.substr(colon + 3), c.expected);
  }
}

// The table cuts the prefix off, so the whole message is held here. The pattern differs from its
// directive on purpose: "x=%f" is quoted in full at the start, and "%f" alone after the directive
// number, which does not count the literal "x=".
TEST(RuntimePattern, NamesThePatternInTheMessage) {
  EXPECT_EQ(ScanfMessage<double&>("x=%f"),
            "Pattern \"x=%f\": directive 1 \"%f\" expects float, but argument 1 is double");
}

// Covers three entry points: scan of a text, scan of a stream and deformat.
TEST(RuntimePattern, RaisesBeforeAnythingIsStoredOrRead) {
  // The starting values 7 and 8 differ from anything the inputs "1 2.5" and "1" would store, so a
  // store that did happen would show.
  std::int32_t first = 7;
  double second = 8;
  // The first directive fits and only the second is wrong, since %f wants a float and second is a
  // double. A check made directive by directive during the scan would already have put 1 into
  // first.
  const std::string pattern = "%d %f";
  EXPECT_THROW((void)scan("1 2.5", runtime_pattern(pattern), first, second), EConvertError);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 8);
  TMemoryStream stream;
  stream.Write("1 2", 3);
  // Writing leaves the stream at its end. Without this step the final position would be 3, not 0,
  // and the scan would have no bytes in front of it to read.
  stream.Seek(0, soBeginning);
  // Again the mistake is in the second directive: %hd wants 16 bits and first has 32. Passing
  // first twice is fine here because the call throws before it stores.
  EXPECT_THROW((void)scan(stream, runtime_pattern("%d %hd"), first, first), EConvertError);
  // A position still at 0 shows that the check came before the first read, so a caller can catch
  // the error and read the same stream with another pattern.
  EXPECT_EQ(stream.Position(), 0);
  // The pattern comes from an AnsiString here, where the calls above use a std::string and a
  // literal.
  const AnsiString ansiPattern = "%d";
  EXPECT_THROW((void)deformat("1", runtime_pattern(ansiPattern), second), EConvertError);
  EXPECT_EQ(second, 8);
}

// The accepting side of the check: the call goes on to scan and gives the usual result.
TEST(RuntimePattern, ScansWithAPatternThatFits) {
  std::int32_t day = 0;
  std::string month;
  const std::string pattern = "%d %s";
  // The variables are deduced as std::int32_t& and std::string&, the same forms the table writes
  // out by hand.
  const ScanResult r = scan("12 March", runtime_pattern(pattern), day, month);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(day, 12);
  EXPECT_EQ(month, "March");
  // A null pattern pointer with no destinations passes the check without a throw, and the scan
  // stops at pattern position 0. It is held in a const char* variable, so the call takes it as a C
  // string pointer.
  const char* nullPattern = nullptr;
  EXPECT_EQ(scan("abc", runtime_pattern(nullPattern)).pattern_stop, 0u);
}

}  // namespace
}  // namespace brindle
