// Tests of ListDirectives: a pattern's directives as its engine reads them, for tools with run-time patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brindle/detail/directive_rules.h"
#include "brindle/scan.h"

namespace brindle {
namespace {

// Checks ListDirectives against tables written by hand, in both pattern syntaxes. Each ListCase
// pairs a pattern with the Expected records its directives must give, in pattern order, and the
// first test walks that list in step with the one returned, then reads each directive's text again
// to confirm its code. The second test goes through patterns that must be refused and compares the
// whole text of the EConvertError. The tables are constant and the tests share no other state, so
// they can run in either order.
struct Expected {
  // Counted from 1 and including suppressed directives: "%*s" after "%d" is number 2. A "%%" takes
  // no number.
  std::int32_t number;
  // Both are in characters, from the percent sign to the type letter or closing bracket: "%5[a-z]"
  // at offset 7 has length 7.
  std::size_t offset, length;
  // 0 when the pattern writes no width, also when '*' takes it from an argument. In "%2:Hd" the 2
  // is an argument index, so the width stays 0.
  std::int32_t width;
  StoredType stores;
  // Indexes from 0, with -1 for none. A suppressed directive uses up no index, so the "%5[a-z]"
  // after "%d %*s" stores to argument 1.
  std::int32_t argument, widthArgument, precisionArgument;
};

struct ListCase {
  PatternSyntax syntax;
  const char* pattern;
  std::vector<Expected> directives;
};

// In the DeFormat row each '*' uses up an argument before the destination: "%*d" has its width in
// 5 and stores to 6, "%.*s" has its precision in 7 and stores to 8. "%2:Hd" then goes back to
// argument 2, and the next directive carries on from there with 3.
const ListCase kCases[] = {
    {PatternSyntax::Scanf, "no directives %% here", {}},
    {PatternSyntax::Scanf,
     "%d %*s %5[a-z] %hs %Lf %c %4c %n %lln %Hf",
     {{1, 0, 2, 0, StoredType::Int32, 0, -1, -1},
      {2, 3, 3, 0, StoredType::None, -1, -1, -1},
      {3, 7, 7, 5, StoredType::Text, 1, -1, -1},
      {4, 15, 3, 0, StoredType::ShortString, 2, -1, -1},
      {5, 19, 3, 0, StoredType::Extended, 3, -1, -1},
      {6, 23, 2, 0, StoredType::Chars, 4, -1, -1},
      {7, 26, 3, 4, StoredType::Chars, 5, -1, -1},
      {8, 30, 2, 0, StoredType::Int32, 6, -1, -1},
      {9, 33, 4, 0, StoredType::Int64, 7, -1, -1},
      {10, 38, 3, 0, StoredType::Real48, 8, -1, -1}}},
    {PatternSyntax::Scanf,
     "%f%lf%hf%ls%l[^,]",
     {{1, 0, 2, 0, StoredType::Single, 0, -1, -1},
      {2, 2, 3, 0, StoredType::Double, 1, -1, -1},
      {3, 5, 3, 0, StoredType::Single, 2, -1, -1},
      {4, 8, 3, 0, StoredType::AnsiString, 3, -1, -1},
      {5, 11, 6, 0, StoredType::AnsiString, 4, -1, -1}}},
    {PatternSyntax::DeFormat,
     "%d %f %n %m %M %*d %.*s %2:Hd %-3.1x",
     {{1, 0, 2, 0, StoredType::Int32, 0, -1, -1},
      {2, 3, 2, 0, StoredType::Extended, 1, -1, -1},
      {3, 6, 2, 0, StoredType::Extended, 2, -1, -1},
      {4, 9, 2, 0, StoredType::Currency, 3, -1, -1},
      {5, 12, 2, 0, StoredType::Currency, 4, -1, -1},
      {6, 15, 3, 0, StoredType::Int32, 6, 5, -1},
      {7, 19, 4, 0, StoredType::Text, 8, -1, 7},
      {8, 24, 5, 0, StoredType::Int8, 2, -1, -1},
      {9, 30, 6, 3, StoredType::Int32, 3, -1, -1}}},
};

TEST(ListDirectives, GivesEachDirectiveWithItsTextWidthStoreAndArguments) {
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.pattern);
    const std::vector<PatternDirective> list = ListDirectives(c.pattern, c.syntax);
    // Must stop the test on a mismatch, since the loop indexes both lists by the same k.
    ASSERT_EQ(list.size(), c.directives.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
      SCOPED_TRACE("directive " + std::to_string(k + 1));
      const PatternDirective& got = list[k];
      const Expected& want = c.directives[k];
      EXPECT_EQ(got.number, want.number);
      EXPECT_EQ(got.offset, want.offset);
      EXPECT_EQ(got.length, want.length);
      EXPECT_EQ(got.width, want.width);
      EXPECT_EQ(got.stores, want.stores);
      EXPECT_EQ(got.argument, want.argument);
      EXPECT_EQ(got.width_argument, want.widthArgument);
      EXPECT_EQ(got.precision_argument, want.precisionArgument);
      // The code is the parser's own for the directive's text.
      std::int32_t width = 0;
      const char* cursor = c.pattern + got.offset + 1;
      if (c.syntax == PatternSyntax::Scanf) {
        EXPECT_EQ(got.code, ParseScanfPrefix(cursor, width));
      } else {
        cursor = c.pattern + got.offset + got.length - 1;
        while (detail::TypeLetters.CodeWithoutModifier[static_cast<unsigned char>(*cursor)] == InvalidCode) --cursor;
        // Only the kinds are compared, because the table holds codes without modifiers while a
        // directive such as "%2:Hd" carries one.
        EXPECT_EQ(KindOf(got.code),
                  KindOf(detail::TypeLetters.CodeWithoutModifier[static_cast<unsigned char>(*cursor)]));
      }
    }
  }
}

TEST(ListDirectives, RaisesForWhatTheEngineWouldEndOnInTheCheckersWords) {
  // The two widths lie past 32 bits on purpose: 4294967297 cut to 32 bits would be 1, a width that
  // looks valid.
  const struct {
    PatternSyntax syntax;
    const char* pattern;
    const char* message;
  } refusals[] = {
      {PatternSyntax::Scanf, "%d %q", "Pattern \"%d %q\": directive 2 \"%q\" is invalid"},
      {PatternSyntax::Scanf, "%[a-z", "Pattern \"%[a-z\": directive 1 \"%[a-z\": scan set is not closed"},
      {PatternSyntax::Scanf, "%m", "Pattern \"%m\": directive 1 \"%m\": scan does not convert currency, use deformat"},
      {PatternSyntax::DeFormat, "%*:d",
       "Pattern \"%*:d\": directive 1 \"%*:d\": argument index taken from an argument cannot be checked"},
      {PatternSyntax::DeFormat, "%1:2:d", "Pattern \"%1:2:d\": directive 1 \"%1:2:d\" is invalid"},
      {PatternSyntax::Scanf, "%d %4294967297s",
       "Pattern \"%d %4294967297s\": directive 2 \"%4294967297s\": a width must be a number from 1 to 2147483647"},
      {PatternSyntax::DeFormat, "%5000000000d",
       "Pattern \"%5000000000d\": directive 1 \"%5000000000d\": a width must be a number from 1 to 2147483647"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.pattern);
    try {
      (void)ListDirectives(std::string(r.pattern), r.syntax);
      // Reached only when nothing was raised; the loop still goes on to the remaining patterns.
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
  // A null pattern gives an empty list and raises nothing.
  EXPECT_TRUE(ListDirectives(static_cast<const char*>(nullptr), PatternSyntax::Scanf).empty());
}

}  // namespace
}  // namespace brindle
