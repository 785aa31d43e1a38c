// Tests of CompiledPattern: a pattern read once into directives, literal runs and its issue, and run like the engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/brindle.h"
#include "guarded_page.h"

namespace brindle {
namespace {

// One expected directive. The fields are filled by position in the table below, so reordering them
// silently changes what a row means. The directive number is left out because the test derives it
// from the row's place in the list.
struct DirectiveCase {
  // Offsets count from 0 and include the percent sign: in "x=%d" the directive has offset 2 and
  // length 2.
  std::size_t offset, length;
  // The modifier is 0 when the directive has none. "%l8d" is recorded as modifier 'H' with width
  // 0, so its 8 belongs to the modifier and not to the width.
  char letter, modifier;
  std::int32_t width;
  StoredType stores;
  // Index of the list element that receives the value, or -1 for a suppressed directive such as
  // "%*5s", which uses up no element.
  std::int32_t argument;
  SpaceRule skips;
  // True when an asterisk supplies the width at run time; the recorded width is then 0.
  bool widthFromArgument;
};

// A pattern with its complete expected reading. The pattern is a string_view so that it can carry
// a zero in its middle, which a plain C string would cut off.
struct CompileCase {
  PatternSyntax syntax;
  std::string_view pattern;
  std::vector<DirectiveCase> directives;
  std::vector<LiteralRun> literals;
};

// Literal runs are spans of the pattern's own text, so "%%" counts as two characters and does not
// split a run: "no directives %% here" is one run of 21. In "%d %n %*.*s %1:5c%M" the two
// asterisks take elements 2 and 3, so the text goes to element 4; "%1:" then sets the index back
// to 1, and the %M after it continues at 2.
const CompileCase kCompileCases[] = {
    {PatternSyntax::Scanf, "", {}, {}},
    {PatternSyntax::Scanf, "no directives %% here", {}, {{0, 21}}},
    {PatternSyntax::Scanf,
     "x=%d, %*5s%l8d %[a-z]%n %lf%%",
     {{2, 2, 'd', 0, 0, StoredType::Int32, 0, SpaceRule::Scanf, false},
      {6, 4, 's', 0, 5, StoredType::None, -1, SpaceRule::Scanf, false},
      {10, 4, 'd', 'H', 0, StoredType::Int8, 1, SpaceRule::Scanf, false},
      {15, 6, '[', 0, 0, StoredType::Text, 2, SpaceRule::None, false},
      {21, 2, 'n', 0, 0, StoredType::Int32, 3, SpaceRule::None, false},
      {24, 3, 'f', 'l', 0, StoredType::Double, 4, SpaceRule::Scanf, false}},
     {{0, 2}, {4, 2}, {14, 1}, {23, 1}, {27, 2}}},
    {PatternSyntax::DeFormat,
     "%d %n %*.*s %1:5c%M",
     {{0, 2, 'd', 0, 0, StoredType::Int32, 0, SpaceRule::DeFormat, false},
      {3, 2, 'n', 0, 0, StoredType::Extended, 1, SpaceRule::DeFormat, false},
      {6, 5, 's', 0, 0, StoredType::Text, 4, SpaceRule::DeFormat, true},
      {12, 5, 'c', 0, 5, StoredType::Chars, 1, SpaceRule::None, false},
      {17, 2, 'M', 0, 0, StoredType::Currency, 2, SpaceRule::DeFormat, false}},
     {{2, 1}, {5, 1}, {11, 1}}},
    // A zero is white space inside a DeFormat pattern; a C-style pattern ends there.
    {PatternSyntax::DeFormat,
     std::string_view("%d\0%s", 5),
     {{0, 2, 'd', 0, 0, StoredType::Int32, 0, SpaceRule::DeFormat, false},
      {3, 2, 's', 0, 0, StoredType::Text, 1, SpaceRule::DeFormat, false}},
     {{2, 1}}},
    {PatternSyntax::Scanf,
     std::string_view("%d\0%s", 5),
     {{0, 2, 'd', 0, 0, StoredType::Int32, 0, SpaceRule::Scanf, false}},
     {}},
};

// Compares a compiled pattern with its table row field by field. The rows here all compile without
// an issue; patterns with an issue have their own test below.
TEST(CompiledPattern, HoldsEachDirectiveWithItsTextLetterWidthStoreArgumentAndWhiteSpace) {
  for (const CompileCase& c : kCompileCases) {
    SCOPED_TRACE(std::string(c.pattern));
    const CompiledPattern compiled(c.pattern, c.syntax);
    EXPECT_EQ(compiled.syntax(), c.syntax);
    EXPECT_EQ(compiled.issue().what, PatternIssueKind::None);
    // The sizes must match before the loop, which indexes both lists by the same k; a failed
    // ASSERT leaves the test instead of reading past the shorter list.
    ASSERT_EQ(compiled.directives().size(), c.directives.size());
    // Counted from the expected rows, so storing() is checked independently of the compiled
    // directives. The "x=%d, ..." row has six directives, of which "%*5s" stores nothing, giving
    // 5.
    std::int32_t storing = 0;
    for (std::size_t k = 0; k < c.directives.size(); ++k) {
      SCOPED_TRACE("directive " + std::to_string(k + 1));
      const PatternDirective& got = compiled.directives()[k];
      const DirectiveCase& want = c.directives[k];
      // Directive numbers start at 1, while the list index starts at 0.
      EXPECT_EQ(got.number, static_cast<std::int32_t>(k + 1));
      EXPECT_EQ(got.offset, want.offset);
      EXPECT_EQ(got.length, want.length);
      EXPECT_EQ(got.letter, want.letter);
      EXPECT_EQ(got.modifier, want.modifier);
      EXPECT_EQ(got.width, want.width);
      EXPECT_EQ(got.stores, want.stores);
      EXPECT_EQ(got.argument, want.argument);
      EXPECT_EQ(got.skips, want.skips);
      EXPECT_EQ(got.width_from_argument, want.widthFromArgument);
      if (want.stores != StoredType::None) ++storing;
    }
    EXPECT_EQ(compiled.storing(), storing);
    ASSERT_EQ(compiled.literals().size(), c.literals.size());
    for (std::size_t k = 0; k < c.literals.size(); ++k) {
      EXPECT_EQ(compiled.literals()[k].offset, c.literals[k].offset) << "literal " << k;
      EXPECT_EQ(compiled.literals()[k].length, c.literals[k].length) << "literal " << k;
    }
  }
}

// Checks the reported issue for patterns with a directive that cannot be run. The broken directive
// is itself kept in directives() as the last entry, and nothing after it is listed: "%d %M %d"
// yields 2 directives, not 3.
TEST(CompiledPattern, SaysWhatWhereAndHowLongForAPatternThatCannotRunToItsEnd) {
  const struct {
    PatternSyntax syntax;
    const char* pattern;
    PatternIssueKind what;
    std::int32_t directive;
    // The stop is tested apart from offset and length because it need not be either end of the
    // directive. In "%1:2:d" the directive covers all 6 characters from offset 0, but the stop is
    // 4, on the second colon; in "%d %M %d" it is 5, just past the %M.
    std::size_t offset, length, stop;
    std::size_t directives;
  } cases[] = {
      {PatternSyntax::Scanf, "%d %q", PatternIssueKind::InvalidDirective, 2, 3, 2, 3, 2},
      {PatternSyntax::Scanf, "%hhd", PatternIssueKind::InvalidDirective, 1, 0, 3, 1, 1},
      {PatternSyntax::Scanf, "a %0d", PatternIssueKind::InvalidDirective, 1, 2, 3, 4, 1},
      {PatternSyntax::Scanf, "%5", PatternIssueKind::InvalidDirective, 1, 0, 2, 2, 1},
      {PatternSyntax::Scanf, "%d %[a-z", PatternIssueKind::ScanSetNotClosed, 2, 3, 5, 8, 2},
      {PatternSyntax::Scanf, "%d %M %d", PatternIssueKind::CurrencyNotConverted, 2, 3, 2, 5, 2},
      {PatternSyntax::DeFormat, "%1:2:d", PatternIssueKind::InvalidDirective, 1, 0, 6, 4, 1},
      {PatternSyntax::DeFormat, "%5q", PatternIssueKind::InvalidDirective, 1, 0, 3, 1, 1},
      {PatternSyntax::DeFormat, "ab%", PatternIssueKind::InvalidDirective, 1, 2, 1, 3, 1},
      {PatternSyntax::DeFormat, "%s%[^x", PatternIssueKind::ScanSetNotClosed, 2, 2, 4, 6, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const CompiledPattern compiled(c.pattern, c.syntax);
    const PatternIssue& issue = compiled.issue();
    EXPECT_EQ(issue.what, c.what);
    EXPECT_EQ(issue.directive, c.directive);
    EXPECT_EQ(issue.offset, c.offset);
    EXPECT_EQ(issue.length, c.length);
    EXPECT_EQ(issue.stop, c.stop);
    EXPECT_EQ(compiled.directives().size(), c.directives);
  }
}

// Runs each row twice, through sscanfCore and through a compiled pattern, into two separate sets
// of slots. Counts, both cursors, exception messages and the stored bytes must then agree, so the
// expected values are not written out here.
TEST(CompiledPattern, ScansLikeSscanfCoreWithBothCursorsAndEveryStore) {
  // clang-format off
  const struct {
    const char* pattern;
    const char* input;
  } cases[] = {
      {"%d %lf %s", "12 3.25 word tail"}, {"%d", ""},           {"%d", "   "},       {"abd", "abc"},
      {"%3c|%[a-z]%n", "ab|xyz9"},         {"%*d %d", "1 2"},    {"%d %q", "1 2"},   {"%[a-z", "abc"},
      {"%d %m", "4 5"},                   {"100%%", "100%"},    {"%5s", "abcdefgh"}, {"%i%x%o", "0x1f 1f 17"},
      {"%hs|%ls", "short|long"},           {"%d%d%d", "1 2"},    {"%f", "1e40"},      {"%lld %Lf", "-9 1.5"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.input);
    const CompiledPattern compiled(c.pattern, PatternSyntax::Scanf);
    // Two identical sets of targets, one per engine. Three buffers are enough because no row
    // stores more than three values.
    struct Slots {
      char bytes[3][64];
      ShortString shortText;
      AnsiString longText;
    } one{}, two{};
    // A known fill makes a store of the wrong size or in the wrong place show up in the memcmp. It
    // covers the raw bytes alone: longText is an object with state of its own and must not be
    // overwritten this way.
    std::memset(&one.bytes, 0x5A, sizeof one.bytes);
    std::memset(&two.bytes, 0x5A, sizeof two.bytes);
    void* const first[] = {one.bytes[0], one.bytes[1], one.bytes[2]};
    void* const second[] = {two.bytes[0], two.bytes[1], two.bytes[2]};
    void* const texts1[] = {&one.shortText, &one.longText};
    void* const texts2[] = {&two.shortText, &two.longText};
    // True for the "%hs|%ls" row alone, whose targets are a ShortString and an AnsiString instead
    // of character buffers. "%3c|%[a-z]%n" also has a bar but no %hs, so it keeps the buffers.
    const bool textStores = std::strchr(c.pattern, '|') != nullptr && std::strstr(c.pattern, "%hs") != nullptr;
    // The arrays have three and two elements and so are different types; converting each to a span
    // gives the conditional one common type.
    const std::span<void* const> list1 = textStores ? std::span<void* const>(texts1) : std::span<void* const>(first);
    const std::span<void* const> list2 = textStores ? std::span<void* const>(texts2) : std::span<void* const>(second);

    // sscanfCore moves these two pointers as it reads. Their distance from the start of the texts
    // afterwards is the expected input and pattern stop.
    const char* in = c.input;
    const char* pat = c.pattern;
    // Stays empty unless the core throws. It catches a mismatch both ways: if only the core
    // throws, the empty() check fails, and if only Scan throws, the message is compared with an
    // empty text.
    std::string thrown;
    std::int32_t count = 0;
    try {
      count = sscanfCore(in, pat, list1);
    } catch (const Exception& e) {
      thrown = e.Message().c_str();
    }
    try {
      const PatternStop stop = compiled.Scan(c.input, list2);
      EXPECT_TRUE(thrown.empty());
      EXPECT_EQ(stop.count, count);
      EXPECT_EQ(stop.input_stop, static_cast<std::size_t>(in - c.input));
      EXPECT_EQ(stop.pattern_stop, static_cast<std::size_t>(pat - c.pattern));
      // This runs the pattern a third time, into list1 again. It stores the same values over the
      // same slots, so the comparisons below still hold. ScanfResult() is compared with sscanf's
      // own return value, which is not simply the count: the last check on an empty pattern
      // expects -1.
      EXPECT_EQ(stop.ScanfResult(), sscanf(c.input, c.pattern, list1));
    } catch (const Exception& e) {
      EXPECT_EQ(thrown, e.Message().c_str());
    }
    // These checks stand outside the try blocks so that they also cover a row that throws:
    // whatever was stored before the exception must match too.
    EXPECT_EQ(std::memcmp(one.bytes, two.bytes, sizeof one.bytes), 0);
    EXPECT_EQ(std::memcmp(&one.shortText, &two.shortText, sizeof one.shortText), 0);
    EXPECT_EQ(one.longText, two.longText);
  }
}

// The input is a view into a longer buffer, and the scan must treat the view's end like the end of
// a text.
TEST(CompiledPattern, ReadsAViewWithinItsBoundsAsATextThatEndsThere) {
  // The characters after the view would change every result if they were read.
  const char buffer[] = "12345678 rest";
  const CompiledPattern number("%d%n", PatternSyntax::Scanf);
  std::int32_t value = 0, consumed = -1;
  void* const out[] = {&value, &consumed};
  // The view holds "123" out of "12345678 rest". A read past its end would give 12345678 and let
  // %n store a position.
  const PatternStop stop = number.Scan(std::string_view(buffer, 3), out);
  EXPECT_EQ(stop.count, 1);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(consumed, -1);  // the input ended before %n
  EXPECT_EQ(stop.input_stop, 3u);
  EXPECT_TRUE(stop.input_ended);
  EXPECT_EQ(stop.stored, 1);

  const CompiledPattern words("%s %s", PatternSyntax::DeFormat);
  char first[16] = {}, second[16] = {};
  const TVarRec list[] = {TVarRec::FromPointer(first), TVarRec::FromPointer(second)};
  // Ten characters leave "12345678 r", so the second field is cut to "r" instead of "rest". The
  // pattern stop of 5 is the full length of "%s %s".
  const PatternStop read = words.DeFormat(std::string_view(buffer, 10), list);
  EXPECT_EQ(read.count, 2);
  EXPECT_STREQ(first, "12345678");
  EXPECT_STREQ(second, "r");
  EXPECT_EQ(read.input_stop, 10u);
  EXPECT_EQ(read.pattern_stop, 5u);
}

// What "%<width>s" reads from text by the rule the engine documents: white
// space (codes 1 to 32) skipped, then at most width characters of codes 33
// and up (width 0: no limit), the run ending at a zero, a code of 32 or less
// or the text's end. Returns the stored word, and where the run ended.
std::string ModelTextField(std::string_view text, std::size_t width, std::size_t& end) {
  // Codes are compared as unsigned char because \x80 and \xff are negative where plain char is
  // signed, and would then wrongly count as being below 33.
  std::size_t p = 0;
  while (p < text.size() && static_cast<unsigned char>(text[p]) >= 1 && static_cast<unsigned char>(text[p]) <= 32) ++p;
  // The width counts from here, after the white space. For "  abcdef" with width 3 the field
  // starts at 2 and ends at 5, giving "abc".
  const std::size_t field = p;
  while (p < text.size() && static_cast<unsigned char>(text[p]) > 32 && (width == 0 || p - field < width)) ++p;
  end = p;
  return std::string(text.substr(field, p - field));
}

// Combines white space, lead, word length and ending, and runs eight patterns on each combination.
// Every result is checked twice: against sscanfCore, then against ModelTextField, so an error
// shared by both engines would still show.
TEST(CompiledPattern, RunsTextFieldsAndWhiteSpaceAcrossWordBoundariesWithinTheView) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  // Every kind of white space, and the codes either side of the rule's edges.
  const char spaces[] = {' ', '\t', '\n', '\v', '\f', '\r', '\x01', '\x1f'};
  const std::string_view letters("a!\x7f\x80\xffz~0", 8);  // codes 33 and up, signed and not
  // What follows the word: nothing (the view ends mid-word), a white space,
  // a zero, or a code below 33 followed by more text.
  const std::string_view ends[] = {std::string_view(), " tail", std::string_view("\0tail", 5), "\x02more words"};
  // The widths 8, 9, 16 and 17 lie on and just past multiples of eight, and the lead and word
  // lengths run beyond 16, so fields begin and end on either side of those boundaries.
  const char* const patterns[] = {"%s%n", "%*s%n", "%3s%n", "%8s%n", "%9s%n", "%16s%n", "%17s%n", "%s %n%s"};
  std::size_t cases = 0;
  for (const char space : spaces) {
    for (std::size_t lead = 0; lead <= 17; ++lead) {
      for (std::size_t length = 0; length <= 19; ++length) {
        for (const std::string_view after : ends) {
          std::string text(lead, space);
          // Shifting by the lead starts the word at a different letter as the lead grows: with
          // lead 2 it begins at \x7f, with lead 3 at \x80.
          for (std::size_t i = 0; i < length; ++i) text += letters[(i + lead) % letters.size()];
          text += after;
          const std::string_view view = page.Place(text);
          for (const char* pattern : patterns) {
            SCOPED_TRACE(::testing::Message() << "pattern " << pattern << ", space " << int(space) << ", lead " << lead
                                              << ", word " << length << ", after " << after.size());
            char mine[2][64], peer[2][64];
            // No count or position can be -7, so finding it afterwards means that %n stored
            // nothing.
            std::int32_t mineCount = -7, peerCount = -7;
            std::memset(mine, 0x5A, sizeof mine);
            std::memset(peer, 0x5A, sizeof peer);
            // With "%*s%n" the word takes no list element, so %n must find its target in element
            // 0. Otherwise the order is first word, %n, second word.
            const bool suppressed = pattern[1] == '*';
            void* const mineList[] = {suppressed ? static_cast<void*>(&mineCount) : mine[0],
                                      suppressed ? nullptr : static_cast<void*>(&mineCount), mine[1]};
            void* const peerList[] = {suppressed ? static_cast<void*>(&peerCount) : peer[0],
                                      suppressed ? nullptr : static_cast<void*>(&peerCount), peer[1]};
            // Patterns with one storing field leave the third element unused; its buffer must then
            // still hold the fill in both sets.
            const std::span<void* const> mineSpan(mineList, suppressed ? 1 : 3);
            const std::span<void* const> peerSpan(peerList, suppressed ? 1 : 3);

            const CompiledPattern compiled(pattern, PatternSyntax::Scanf);
            const PatternStop stop = compiled.Scan(view, mineSpan);
            // The core takes a bare pointer and needs a terminating zero, which the view does not
            // have. The copy keeps a zero inside the text, and the core stops there.
            const std::string copy(view);
            const char* in = copy.c_str();
            const char* pat = pattern;
            const std::int32_t count = sscanfCore(in, pat, peerSpan);
            EXPECT_EQ(stop.count, count);
            EXPECT_EQ(stop.input_stop, static_cast<std::size_t>(in - copy.c_str()));
            EXPECT_EQ(stop.pattern_stop, static_cast<std::size_t>(pat - pattern));
            EXPECT_EQ(std::memcmp(mine, peer, sizeof mine), 0);
            EXPECT_EQ(mineCount, peerCount);

            // The fields against the rule itself. A %n at the input's end
            // stores nothing: the scan ends there.
            const bool twoWords = std::strchr(pattern, ' ') != nullptr;
            // atoi reads the digits after the percent sign and stops at the letter, so "%17s%n"
            // gives 17. Patterns without a digit there get 0, the model's value for no limit.
            const std::size_t width = std::isdigit(static_cast<unsigned char>(pattern[1]))
                                          ? static_cast<std::size_t>(std::atoi(pattern + 1))
                                          : 0;
            // Building the view from c_str() cuts the text at its first zero, so the model sees
            // the same end of input as the engines do.
            const std::string_view zeroTerminated(copy.c_str());
            std::size_t end = 0, secondEnd = 0;
            const std::string word = ModelTextField(zeroTerminated, width, end);
            const std::string second = ModelTextField(zeroTerminated.substr(end), 0, secondEnd);
            // Happens when the word has length 0 and nothing or a zero follows. With " tail"
            // behind it, the field reads "tail" instead. The continue skips the rest of this
            // pattern only, so the combination is still counted below.
            if (word.empty()) {
              EXPECT_EQ(stop.count, 0);  // the input ended before the field
              EXPECT_EQ(stop.input_stop, end);
              continue;
            }
            // The count covers stored words and leaves out %n. A suppressed word gives 0, and "%s
            // %n%s" gives 2 only if text is left for the second word.
            const std::int32_t words = suppressed ? 0 : twoWords && !second.empty() ? 2 : 1;
            EXPECT_EQ(stop.count, words);
            if (!suppressed) {
              EXPECT_EQ(std::string(mine[0]), word);
            }
            if (words == 2) {
              EXPECT_EQ(std::string(mine[1]), second);
            }
            // In "%s %n%s" the white space before %n moves the position past the first word's end,
            // so this formula does not apply there; the comparison with the peer covers it. For
            // "%3s%n" on two blanks and a five-letter word, %n stores 5. Without a width and with
            // nothing after the word, it keeps -7.
            if (!twoWords) {
              EXPECT_EQ(mineCount, end < zeroTerminated.size() ? static_cast<std::int32_t>(end) : -7);
            }
          }
          ++cases;
        }
      }
    }
  }
  // Spaces, leads 0 to 17, lengths 0 to 19 and endings: 11520 combinations, which confirms that no
  // loop was cut short.
  EXPECT_EQ(cases, 8u * 18 * 20 * 4);
}

// Tries a zero at each position of texts up to 19 characters, against widths on both sides of 8
// and 16. zeroAt equal to length stands for a text without a zero.
TEST(CompiledPattern, StopsACharacterRunAtAZeroOrTheViewsEndWithinItsWidth) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  for (std::size_t length = 0; length <= 19; ++length) {
    for (std::size_t zeroAt = 0; zeroAt <= length; ++zeroAt) {
      for (const std::size_t width : {1u, 7u, 8u, 9u, 16u, 17u, 24u}) {
        std::string text(length, 'c');
        // The product is reduced before 1 is added, so the result is never 0 and the one zero is
        // the one placed below. Index 7 gives 259 % 255 + 1 = 5. The first code is 1, a white
        // space to %s, which %c must store and not skip.
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(1 + i * 37 % 255);  // codes 1 to 255
        if (zeroAt < length) text[zeroAt] = '\0';
        const std::string_view view = page.Place(text);
        const std::string pattern = "%" + std::to_string(width) + "c%n";
        SCOPED_TRACE(pattern + " over " + std::to_string(length) + ", zero at " + std::to_string(zeroAt));
        char chars[32];
        std::int32_t consumed = -7;
        std::memset(chars, 0x5A, sizeof chars);
        void* const list[] = {chars, &consumed};
        const PatternStop stop = CompiledPattern(pattern, PatternSyntax::Scanf).Scan(view, list);
        // Whichever limit comes first ends the run. Length 10 without a zero and width 8 gives 8;
        // a zero at 5 makes it 5. The run is at most 19, so chars[run] below stays inside the
        // buffer.
        const std::size_t run = std::min({zeroAt, length, width});
        if (zeroAt == 0 || length == 0) {
          EXPECT_EQ(stop.count, 0);
          EXPECT_EQ(stop.input_stop, 0u);
          continue;
        }
        EXPECT_EQ(stop.count, 1);
        EXPECT_EQ(std::memcmp(chars, text.data(), run), 0);
        EXPECT_EQ(static_cast<unsigned char>(chars[run]), 0x5Au);  // no zero added, nothing past the run
        EXPECT_EQ(stop.input_stop, run);
        // %n stores a position only if a readable character follows the run. At the view's end or
        // at a zero the scan is over and the sentinel remains.
        EXPECT_EQ(consumed, run < length && text[run] != '\0' ? static_cast<std::int32_t>(run) : -7);
      }
    }
  }
}

// The DeFormat counterpart of the sscanfCore comparison: same pattern, input and settings through
// both engines, with separate targets. There is no try block, so an exception from either engine
// fails the test.
TEST(CompiledPattern, RunsDeFormatLikeDeFormatCoreWithTheSettingsGiven) {
  // A local copy, so the global settings stay as they are for other tests. With the separators
  // swapped, "1.234,5" reads as 1234.5, which shows whether the settings passed in are the ones
  // used.
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  const struct {
    const char* pattern;
    const char* input;
  } cases[] = {
      {"%d %n %m", "12 1.234,5 7,25"}, {"%*d %d", "12345 6"}, {"%1:d %0:3d", "12345 6"},
      {"Total: %s%%", "TOTAL: abc%"},  {"%d %f", "x"},        {"%:d", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.input);
    char one[4][32] = {}, two[4][32] = {};
    // An asterisk takes its number from a vtInteger element.
    const bool star = std::strchr(c.pattern, '*') != nullptr;
    // For "%*d %d" element 0 is the width 3, not a target. The first number is therefore limited
    // to three characters and goes to element 1, and the second goes to element 2.
    const TVarRec list1[] = {star ? TVarRec::FromInteger(3) : TVarRec::FromPointer(one[0]),
                             TVarRec::FromPointer(one[1]), TVarRec::FromPointer(one[2]), TVarRec::FromPointer(one[3])};
    const TVarRec list2[] = {star ? TVarRec::FromInteger(3) : TVarRec::FromPointer(two[0]),
                             TVarRec::FromPointer(two[1]), TVarRec::FromPointer(two[2]), TVarRec::FromPointer(two[3])};
    const char* in = c.input;
    const char* pat = c.pattern;
    const std::int32_t count = DeFormatCore(in, static_cast<std::int32_t>(std::strlen(c.input)), pat,
                                            static_cast<std::int32_t>(std::strlen(c.pattern)), list1, settings);
    const PatternStop stop = CompiledPattern(c.pattern, PatternSyntax::DeFormat).DeFormat(c.input, list2, settings);
    EXPECT_EQ(stop.count, count);
    EXPECT_EQ(stop.input_stop, static_cast<std::size_t>(in - c.input));
    EXPECT_EQ(stop.pattern_stop, static_cast<std::size_t>(pat - c.pattern));
    EXPECT_EQ(std::memcmp(one, two, sizeof one), 0);
  }
}

// A pattern compiled for one syntax must do nothing in the other's engine, even though "%d" is
// valid in both. The value keeps its 7, and the cursors stay at 0.
TEST(CompiledPattern, ReadsNothingWhenRunByTheOtherSyntaxsEngine) {
  std::int32_t value = 7;
  void* const out[] = {&value};
  const TVarRec list[] = {TVarRec::FromPointer(&value)};
  const PatternStop scanned = CompiledPattern("%d", PatternSyntax::DeFormat).Scan("5", out);
  const PatternStop read = CompiledPattern("%d", PatternSyntax::Scanf).DeFormat("5", list);
  EXPECT_EQ(scanned.count, 0);
  EXPECT_EQ(scanned.input_stop, 0u);
  EXPECT_EQ(read.count, 0);
  EXPECT_EQ(read.pattern_stop, 0u);
  EXPECT_EQ(value, 7);
}

// The copies must stay usable after the original is destroyed at the end of the inner block.
TEST(CompiledPattern, CopiesShareOneReadingThatOutlivesTheOriginal) {
  std::vector<CompiledPattern> copies;
  {
    const CompiledPattern original("%d-%d", PatternSyntax::Scanf);
    copies.assign(3, original);
    copies[1] = copies[0];
    // Self-assignment must not release the shared reading; this same copy is the one scanned after
    // the block.
    copies[2] = copies[2];
    // Equal data pointers prove that the directives are shared, not merely equal. The check has to
    // run while the original still exists.
    EXPECT_EQ(copies[0].directives().data(), original.directives().data());
  }
  std::int32_t a = 0, b = 0;
  void* const out[] = {&a, &b};
  EXPECT_EQ(copies[2].Scan("4-6", out).count, 2);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 6);
  // A default-constructed pattern has no directives and can still be run.
  const CompiledPattern empty;
  EXPECT_TRUE(empty.directives().empty());
  EXPECT_EQ(empty.Scan("", out).ScanfResult(), -1);
}

TEST(CompiledPattern, RunsTheReadmesExample) {
  const brindle::CompiledPattern record("%d %lf %15s", brindle::PatternSyntax::Scanf);
  std::int32_t id = 0;
  double price = 0;
  // Fifteen characters, the width in "%15s", plus the terminating zero. Raising the width requires
  // a larger array.
  char name[16];
  void* const out[] = {&id, &price, name};
  brindle::PatternStop stop = record.Scan("42 9.5 pears and more", out);
  // stop.count == 3, stop.input_stop == 12 (on the blank after "pears"), stop.pattern_stop == 11
  EXPECT_EQ(stop.count, 3);
  EXPECT_EQ(stop.input_stop, 12u);
  EXPECT_EQ(stop.pattern_stop, 11u);
  EXPECT_EQ(id, 42);
  // 9.5 has an exact binary representation, so comparing for equality is sound here.
  EXPECT_EQ(price, 9.5);
  EXPECT_STREQ(name, "pears");

  const brindle::CompiledPattern broken("%d %[a-z", brindle::PatternSyntax::Scanf);
  // broken.issue(): PatternIssueKind::ScanSetNotClosed, directive 2 at offset 3, 5 characters long
  EXPECT_EQ(broken.issue().what, PatternIssueKind::ScanSetNotClosed);
  EXPECT_EQ(broken.issue().directive, 2);
  EXPECT_EQ(broken.issue().offset, 3u);
  EXPECT_EQ(broken.issue().length, 5u);
}

}  // namespace
}  // namespace brindle
