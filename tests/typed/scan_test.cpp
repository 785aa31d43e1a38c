// Tests of brindle::scan: the sscanf and stream engines' results through typed arguments, views, array widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "brindle/scan.h"
#include "brindle/sscanf.h"
#include "engine_stop.h"

namespace brindle {
namespace {

// What the untyped engine gives on a zero-terminated copy of the input: the
// count with sscanf's -1 rule and where both cursors stopped.
EngineStop Untyped(const std::string& input, const char* pattern, std::initializer_list<void*> destinations) {
  // sscanfCore moves these two cursors through its reference parameters, so the distance from each
  // start gives the stop offsets returned below.
  const char* in = input.c_str();
  const char* pat = pattern;
  const std::int32_t count = sscanfCore(in, pat, std::span<void* const>(destinations.begin(), destinations.size()));
  // A count of 0 becomes -1 when the input cursor has reached the terminating zero. With "%d", "
  // " gives -1 because the blanks are skipped to the end, while "abc" keeps 0 because the cursor
  // still stands on a letter.
  return {count == 0 && *in == '\0' ? -1 : count, static_cast<std::size_t>(in - input.c_str()),
          static_cast<std::size_t>(pat - pattern)};
}

// Each pattern must store exactly one std::int32_t and then one double, as the test passes those
// two destinations to both engines. A suppressed "%*d" and a "%%" take no argument, so they may be
// added freely.
struct NumberCase {
  const char* pattern;
  const char* input;
};

// Two storing directives each, an integer and a double.
// clang-format off
const NumberCase kNumberCases[] = {
    {"%d %lf", "12 3.5"},        {"%d %lf", ""},          {"%d %lf", "   "},          {"%d %lf", "12"},
    {"%d %lf", "abc"},           {"%d %lf", "12 x"},      {"%d%lf", "-7 1e3 tail"},   {"%i %le", "0x1F 2"},
    {"x=%d, y=%lf", "x=4, y=-0.25"}, {"x=%d, y=%lf", "x=4; y=1"}, {"%3d%lf", "12345 6.25"}, {"%*d %d %lf", "1 2 3"},
    {"%d%%%lf", "5%6"},          {"%d %lf ", "1 2   "},  {"%o %lG", "777 INF"},       {"%x%lf", "fFg"},
};
// clang-format on

TEST(Scan, GivesTheSscanfEnginesResultsCursorsAndValuesForNumbers) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(std::string(c.pattern) + " on '" + c.input + "'");
    // Both sides start from the same values, so a directive that is not reached compares equal
    // only if neither engine wrote to it. For "12" the two doubles stay at 0.5.
    std::int32_t typedInt = 11, engineInt = 11;
    double typedReal = 0.5, engineReal = 0.5;
    const EngineStop engine = Untyped(c.input, c.pattern, {&engineInt, &engineReal});
    // Every input form: a view (the bounded engine), a C string and a std::string.
    const std::string text = c.input;
    for (int form = 0; form < 3; ++form) {
      // Without this reset a form that stored nothing would still show the values of the form
      // before it and pass.
      typedInt = 11;
      typedReal = 0.5;
      const ScanResult r = form == 0   ? scan(std::string_view(text), runtime_pattern(c.pattern), typedInt, typedReal)
                           : form == 1 ? scan(text.c_str(), runtime_pattern(c.pattern), typedInt, typedReal)
                                       : scan(text, runtime_pattern(c.pattern), typedInt, typedReal);
      ExpectSameStop(r, engine);
      EXPECT_EQ(typedInt, engineInt) << "form " << form;
      // The bytes are compared, so the two doubles must agree in every bit, which also tells -0.0
      // from 0.0.
      EXPECT_EQ(std::memcmp(&typedReal, &engineReal, sizeof typedReal), 0) << "form " << form;
      // This counts the storing directives in the pattern, not those reached, so it is 2 even for
      // an empty input.
      EXPECT_EQ(r.storing, 2);
    }
  }
}

// For a char[8], "%s" and a scan-set get width 7, which leaves room for the terminating zero. "%c"
// writes no terminator and gets all 8. A width already in the pattern is kept, so both patterns
// are then the same.
struct ArrayCase {
  const char* typedPattern;   // with a char[8] argument
  const char* enginePattern;  // the same with the width the array gets
  const char* input;
};

// clang-format off
const ArrayCase kArrayCases[] = {
    {"%s", "%7s", "Bartholomew"},      {"%s", "%7s", "ab cd"},         {"%s", "%7s", ""},
    {"%s!", "%7s!", "abcdefg!"},       {"%[a-z]", "%7[a-z]", "abcdefghij"}, {"%[^,],", "%7[^,],", "x,y"},
    {"%c", "%8c", "abcdefghij"},       {"%c", "%8c", "abc"},           {"%3s", "%3s", "abcdef"},
    {"%2c", "%2c", "abc"},             {"%s%d", "%7s%d", "abcdefghi 5"},  {"a %s", "a %7s", "a      xyz"},
};
// clang-format on

TEST(Scan, GivesACharArrayTheWidthThatFitsItWhenThePatternGivesNone) {
  for (const ArrayCase& c : kArrayCases) {
    SCOPED_TRACE(std::string(c.typedPattern) + " on '" + c.input + "'");
    char typedText[8], engineText[8];
    // The filler shows which bytes were written. Where a field is shorter than the array, the
    // bytes after it must still be '#' on both sides.
    std::memset(typedText, '#', sizeof typedText);
    std::memset(engineText, '#', sizeof engineText);
    std::int32_t typedInt = 3, engineInt = 3;
    // The number of arguments is fixed when a scan call is compiled, so patterns with and without
    // "%d" need separate calls. Without it both integers stay at 3 and their comparison holds by
    // itself.
    const bool withInt = std::strstr(c.typedPattern, "%d") != nullptr;
    const EngineStop engine = withInt ? Untyped(c.input, c.enginePattern, {engineText, &engineInt})
                                      : Untyped(c.input, c.enginePattern, {engineText});
    const ScanResult r = withInt ? scan(std::string_view(c.input), runtime_pattern(c.typedPattern), typedText, typedInt)
                                 : scan(std::string_view(c.input), runtime_pattern(c.typedPattern), typedText);
    // The engine's pattern stop, in the pattern as written: past the width
    // the typed call inserted, less its digits.
    const std::string_view written = c.typedPattern, widened = c.enginePattern;
    // Finds where the inserted width begins, as the first place where the patterns differ. "%s"
    // and "%7s" part at index 1. Equal patterns run to the end, and the inserted length is then 0.
    std::size_t at = 0;
    while (at < written.size() && written[at] == widened[at]) ++at;
    const std::size_t inserted = widened.size() - written.size();
    EXPECT_EQ(r.count, engine.count);
    EXPECT_EQ(r.input_stop, engine.input);
    // For "%s!" against "%7s!" on "abcdefg!", the engine stops at 4, past index 1, so the expected
    // stop is 4 - 1 = 3, the end of the written pattern. A stop at or before the insertion needs
    // no correction.
    EXPECT_EQ(r.pattern_stop, engine.pattern > at ? engine.pattern - inserted : engine.pattern);
    EXPECT_EQ(std::memcmp(typedText, engineText, sizeof typedText), 0);
    EXPECT_EQ(typedInt, engineInt);
  }
}

TEST(Scan, ChecksALiteralPatternAtCompileTimeAndFillsTheArrayWithinItsSize) {
  char name[8];
  std::memset(name, '#', sizeof name);
  // The array of 8 limits the field to 7 characters and a zero, so four letters of the input stay
  // unread.
  const ScanResult r = scan("Bartholomew", "%s", name);
  EXPECT_EQ(r.count, 1);
  EXPECT_STREQ(name, "Barthol");
  EXPECT_EQ(r.input_stop, 7u);
  EXPECT_EQ(r.pattern_stop, 2u);  // the pattern as written, not as the width made it
  char letters[4];
  // "%c" fills all four elements and adds no zero, so the result has to be read with an explicit
  // length and not as a C string.
  EXPECT_EQ(scan("abcdef", "%c", letters).count, 1);
  EXPECT_EQ(std::string_view(letters, 4), "abcd");
}

TEST(Scan, ReportsThePatternStopInThePatternAsWrittenAroundAnInsertedWidth) {
  std::int32_t first = 0, second = 0;
  char text[4];
  // The engine reads "%d %3s| %d" and stops on the bar.
  ScanResult r = scan("1 abcdef", "%d %s| %d", first, text, second);
  EXPECT_EQ(r.count, 2);
  EXPECT_STREQ(text, "abc");
  // The bar has index 5 in "%d %s| %d" but index 6 once the 3 is inserted. The input stop is also
  // 5, on the 'd' after "1 abc".
  EXPECT_EQ(r.pattern_stop, 5u);
  EXPECT_EQ(r.input_stop, 5u);
  // A pattern too long for the stack buffer has its width inserted on the heap.
  const std::string longPattern = std::string(300, ' ') + "%s";
  r = scan("   abcdef", runtime_pattern(longPattern), text);
  EXPECT_EQ(r.count, 1);
  EXPECT_STREQ(text, "abc");
  // The 300 blanks and "%s" make 302 characters, so the inserted digit is left out of the stop on
  // this path too.
  EXPECT_EQ(r.pattern_stop, 302u);
}

TEST(Scan, GivesAnArrayWiderThanAnyWidthTheWidestTheEngineTakes) {
  // No array this large is made here: the check is held to the type alone.
  detail::ArgumentInfo huge;
  huge.kind = detail::ArgumentClass::CharArray;
  // This is 5368709120 bytes, more than a 32-bit width can count, so the inserted width is held at
  // 2147483647. The std::size_t operand matters because the shift would overflow an int.
  huge.arraySize = std::size_t{5} << 30;
  huge.writable = true;
  constexpr auto plan = [](detail::ArgumentInfo info) { return detail::Analyze<1>(PatternSyntax::Scanf, "%s", &info); };
  const detail::ArgumentBinding<1> p = plan(huge);
  EXPECT_EQ(p.issue.kind, detail::IssueKind::None);
  // An ASSERT, because the next line reads the first insertion and has nothing to read if there is
  // none.
  ASSERT_EQ(p.insertionCount, 1);
  EXPECT_EQ(std::string_view(p.insertions[0].text, p.insertions[0].length), "2147483647");
}

TEST(Scan, TakesATextWholeIntoAStdString) {
  // A std::string has no fixed size to derive a width from, so all 1000 characters must arrive,
  // and they replace "old" instead of being added to it.
  const std::string word(1000, 'w');
  const std::string input = word + " 42";
  std::string text = "old";
  std::int32_t number = 0;
  const ScanResult r = scan(std::string_view(input), "%s %d", text, number);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(text, word);
  EXPECT_EQ(number, 42);
  std::string set, longForm;
  // "%*d" consumes 123 without storing or counting it, so the three conversions give a count of 2.
  EXPECT_EQ(scan("abc123 xyz", "%[a-c]%*d %ls", set, longForm).count, 2);
  EXPECT_EQ(set, "abc");
  EXPECT_EQ(longForm, "xyz");
  // An empty scan-set field stores empty text, as the engine's does.
  set = "old";
  EXPECT_EQ(scan("123", "%[a-z]", set).count, 1);
  EXPECT_EQ(set, "");
}

TEST(Scan, LeavesArgumentsAfterTheStopUntouched) {
  std::int32_t number = 5;
  std::string text = "untouched";
  char array[4] = {'#', '#', '#', '#'};
  const ScanResult r = scan("x", "%d %s %3c", number, text, array);
  // The count is 0 and not -1 because the 'x' that stopped "%d" is still unread. The two
  // directives behind it are never tried.
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.stored, 0);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(array[0], '#');
  EXPECT_FALSE(r.all_stored());
}

TEST(Scan, ReadsAViewOnlyWithinItsBoundsAndEndsItAtAZero) {
  const char digits[] = {'1', '2', '3', '4', '5', '6'};  // no terminating zero
  std::int32_t value = 0;
  // The view covers three of six digits, so a read past its end would give 123456 and not 123.
  ScanResult r = scan(std::string_view(digits, 3), "%d", value);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(r.input_stop, 3u);
  std::string text;
  EXPECT_EQ(scan(std::string_view(digits + 2, 2), "%s", text).count, 1);
  EXPECT_EQ(text, "34");
  char pair[8];
  std::memset(pair, '#', sizeof pair);
  // The field asks for 8 characters and the view holds 2. The short field still counts as stored,
  // and the untouched '#' in third place shows that no zero was added.
  EXPECT_EQ(scan(std::string_view(digits, 2), "%8c", pair).count, 1);
  EXPECT_EQ(std::string_view(pair, 3), "12#");
  // A zero inside the view ends the text, as it ends a C string.
  std::int32_t second = -1;
  // The length 6 is given explicitly because a view made from the literal alone would end at the
  // embedded zero and never contain it.
  r = scan(std::string_view("12\0 34", 6), "%d %d", value, second);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(r.input_stop, 2u);
}

TEST(Scan, CountsLikeSscanfWithItsMinusOneRule) {
  std::int32_t value = 0;
  EXPECT_EQ(scan("", "%d", value).count, -1);
  EXPECT_EQ(scan("   ", "%d", value).count, -1);
  // The pattern stores nothing and uses up the whole input, so its count of 0 turns into -1. In
  // the next line 'd' is left unread and the count stays 0.
  EXPECT_EQ(scan(std::string_view("abc"), "abc").count, -1);
  EXPECT_EQ(scan("abd", "abc").count, 0);
  EXPECT_EQ(scan("x", "%d", value).count, 0);
}

TEST(Scan, CountsAPercentNStoreAsStoredButNotInTheCount) {
  std::int32_t value = 0, consumed = -1;
  ScanResult r = scan("12", "%d%n", value, consumed);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.stored, 1);  // the input ended before %n
  // "%n" is included here although it never raises the count, so all_stored() can tell whether it
  // ran.
  EXPECT_EQ(r.storing, 2);
  EXPECT_FALSE(r.all_stored());
  EXPECT_EQ(consumed, -1);
  // The trailing blank keeps the input from being at its end after "12", so "%n" runs and stores
  // 2. The '!' in "abc!" below does the same for "%Ln".
  r = scan("12 ", "%d%n", value, consumed);
  EXPECT_EQ(r.count, 1);
  EXPECT_TRUE(r.all_stored());
  EXPECT_EQ(consumed, 2);
  std::int64_t wide = -1;
  EXPECT_TRUE(scan("abc!", "abc%Ln", wide).all_stored());
  EXPECT_EQ(wide, 3);
}

TEST(Scan, StoresEachSizeTheModifiersSelect) {
  std::int8_t tiny = 0;
  std::uint16_t small = 0;
  std::int64_t wide = 0;
  float single = 0;
  Extended extended = 0;
  Real48 real{};
  ShortString shortText{};
  AnsiString ansi;
  // The type of each argument has to match the size its modifier selects, in order. The fractions
  // 1.5, 2.25 and 0.5 are exact in binary, so they can be compared for equality.
  const ScanResult r = scan("300 65537 -9000000000 1.5 2.25 0.5 short long", "%Hd %hu %lld %f %Lf %Hf %hs %ls", tiny,
                            small, wide, single, extended, real, shortText, ansi);
  EXPECT_EQ(r.count, 8);
  EXPECT_TRUE(r.all_stored());
  EXPECT_EQ(tiny, 44);  // 300 truncated to 8 bits
  // 65537 is 65536 + 1, so 16 bits keep 1.
  EXPECT_EQ(small, 1);
  EXPECT_EQ(wide, -9000000000);
  EXPECT_EQ(single, 1.5f);
  EXPECT_EQ(extended, 2.25L);
  EXPECT_EQ(real.Value(), 0.5L);
  EXPECT_EQ(shortText.view(), "short");
  EXPECT_EQ(ansi, "long");
}

TEST(Scan, PassesAnOverflowThroughWithTheValuesBeforeItStored) {
  std::int32_t number = 0;
  std::string text;
  float single = 7;
  // 1e39 lies above the largest float, about 3.4e38, though a double could hold it. The exception
  // comes after the first two arguments are stored, and single keeps its 7.
  EXPECT_THROW((void)scan("5 word 1e39", "%d %s %f", number, text, single), EOverflow);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(text, "word");
  EXPECT_EQ(single, 7);
}

TEST(Scan, ReturnsValuesWithTheResult) {
  // The result comes first in the binding, followed by the values in the order of the template
  // arguments.
  auto [r, day, month] = scan<std::int32_t, std::string>("12 March", "%d %s");
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(day, 12);
  EXPECT_EQ(month, "March");
  auto values = scan<double>(std::string("2.5"), "%lf");
  EXPECT_TRUE(values.result.all_stored());
  EXPECT_EQ(std::get<0>(values.values()), 2.5);
  // A value not reached keeps its value-initialized state.
  auto [partial, first, second] = scan<std::int32_t, std::int32_t>(std::string_view("7 x"), "%d %d");
  EXPECT_EQ(partial.count, 1);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 0);
}

// The stream engine: the same pattern over a memory stream and through fscanfCore.
struct StreamCase {
  const char* pattern;
  const char* bytes;
};

const StreamCase kStreamCases[] = {
    {"%d %s", "42 word rest"}, {"%d %s", "42"}, {"%d %s", ""}, {"%*d %d", "5"}, {"%d%s", "5-"}, {"%2d%s", "12345"},
};

TEST(Scan, GivesTheStreamEnginesResultsOverAStream) {
  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(std::string(c.pattern) + " on '" + c.bytes + "'");
    // The terminating zero is not counted, so it does not become a byte of the stream.
    const auto length = static_cast<std::int32_t>(std::strlen(c.bytes));
    // Each engine moves the position of the stream it reads, so each gets its own copy and the two
    // end positions can be compared.
    TMemoryStream typedStream, engineStream;
    typedStream.Write(c.bytes, length);
    engineStream.Write(c.bytes, length);
    // Writing leaves the position at the end, so both streams must go back to the start before
    // they are read.
    typedStream.Seek(0, soBeginning);
    engineStream.Seek(0, soBeginning);
    std::int32_t typedInt = 9, engineInt = 9;
    std::string typedText = "-";
    char engineText[64] = "-";
    // In "%*d %d" the first number is suppressed, so this case passes a single integer and no
    // text.
    const bool twoInts = std::strstr(c.pattern, "%*d") != nullptr;
    const char* cursor = c.pattern;
    std::int32_t engineCount;
    ScanResult r;
    if (twoInts) {
      void* list[] = {&engineInt};
      engineCount = fscanfCore(engineStream, cursor, list);
      r = scan(typedStream, runtime_pattern(c.pattern), typedInt);
    } else {
      // The typed std::string goes through %ls; the engine's array takes the same field.
      void* list[] = {&engineInt, engineText};
      engineCount = fscanfCore(engineStream, cursor, list);
      r = scan(typedStream, runtime_pattern(c.pattern), typedInt, typedText);
      EXPECT_EQ(typedText, engineText);
    }
    EXPECT_EQ(r.count, engineCount);
    EXPECT_EQ(r.pattern_stop, static_cast<std::size_t>(cursor - c.pattern));
    // Both streams are read from position 0, so the engine's final position equals the number of
    // bytes consumed and can be compared with input_stop.
    EXPECT_EQ(r.input_stop, static_cast<std::size_t>(engineStream.Position()));
    EXPECT_EQ(typedStream.Position(), engineStream.Position());
    EXPECT_EQ(typedInt, engineInt);
  }
}

TEST(Scan, TellsOverAStreamWhetherAPercentNWasStored) {
  TMemoryStream stream;
  stream.Write("42", 2);
  stream.Seek(0, soBeginning);
  std::int32_t value = 0, consumed = -1;
  ScanResult r = scan(stream, "%d%n", value, consumed);
  EXPECT_EQ(r.count, 1);
  EXPECT_FALSE(r.all_stored());  // the stream ended before %n
  EXPECT_EQ(consumed, -1);
  stream.Seek(0, soBeginning);
  // "%n" comes first here and runs before anything is read, so it stores 0.
  r = scan(stream, "%n%d", consumed, value);
  EXPECT_TRUE(r.all_stored());
  EXPECT_EQ(consumed, 0);
  auto [result, number] = scan<std::int32_t>(stream, "%d");  // the stream is used up now
  // Over a stream the count stays 0 at the end of the data, while an empty string scanned with
  // "%d" gives -1.
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(number, 0);
}

}  // namespace
}  // namespace brindle
