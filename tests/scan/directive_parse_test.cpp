// Tests of the directive parsers: conversion codes, prefixes, scan sets and where each leaves the cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brindle/conversion.h"
#include "brindle/detail/directive_rules.h"

namespace brindle {
namespace {

// Every case is a directive written with its percent sign; the parser starts
// just after it, and cursor positions count characters from the percent sign.
struct TypeCase {
  const char* directive;
  ConversionCode expected;
  std::ptrdiff_t cursorAfter;
};

constexpr TypeCase kTypeCases[] = {
    // Letters and their flags.
    {"%d", MakeCode(KindInteger, 0, RadixDecimal), 2},
    {"%D", MakeCode(KindInteger, 0, RadixDecimal), 2},
    {"%i", MakeCode(KindInteger, 0, RadixHex | RadixDecimal | RadixOctal), 2},
    {"%I", MakeCode(KindInteger, 0, RadixHex | RadixDecimal | RadixOctal), 2},
    {"%o", MakeCode(KindInteger, 0, RadixOctal), 2},
    {"%u", MakeCode(KindInteger, 0, RadixDecimal | Unsigned), 2},
    {"%x", MakeCode(KindInteger, 0, RadixHex), 2},
    {"%X", MakeCode(KindInteger, 0, RadixHex), 2},
    {"%p", MakeCode(KindInteger, 0, RadixHex), 2},
    {"%P", MakeCode(KindInteger, 0, RadixHex), 2},
    {"%e", MakeCode(KindReal, 0, RadixDecimal), 2},
    {"%f", MakeCode(KindReal, 0, RadixDecimal), 2},
    {"%G", MakeCode(KindReal, 0, RadixDecimal), 2},
    {"%c", MakeCode(KindChar, 0, 0), 2},
    {"%C", MakeCode(KindChar, 0, 0), 2},
    {"%s", MakeCode(KindString, 0, 0), 2},
    {"%S", MakeCode(KindString, 0, 0), 2},
    {"%n", MakeCode(KindCount, 0, 0), 2},
    {"%M", MakeCode(KindCurrency, 0, CurrencySymbol), 2},
    {"%m", MakeCode(KindCurrency, 0, 0), 2},
    {"%[a]", MakeCode(KindScanSet, 0, 0), 2},
    // Size modifiers.
    {"%Hd", MakeCode(KindInteger, 'H', RadixDecimal), 3},
    {"%hd", MakeCode(KindInteger, 'h', RadixDecimal), 3},
    {"%ld", MakeCode(KindInteger, 'l', RadixDecimal), 3},
    {"%Ld", MakeCode(KindInteger, 'L', RadixDecimal), 3},
    {"%lld", MakeCode(KindInteger, 'L', RadixDecimal), 4},
    {"%l8d", MakeCode(KindInteger, 'H', RadixDecimal | ExplicitWidth), 4},
    {"%l16x", MakeCode(KindInteger, 'h', RadixHex | ExplicitWidth), 5},
    {"%l32d", MakeCode(KindInteger, 'l', RadixDecimal | ExplicitWidth), 5},
    {"%l64u", MakeCode(KindInteger, 'L', RadixDecimal | Unsigned | ExplicitWidth), 5},
    {"%lf", MakeCode(KindReal, 'l', RadixDecimal), 3},
    {"%Lf", MakeCode(KindReal, 'L', RadixDecimal), 3},
    {"%Hn", MakeCode(KindCount, 'H', 0), 3},
    {"%hn", MakeCode(KindCount, 'h', 0), 3},
    {"%ln", MakeCode(KindCount, 'l', 0), 3},
    {"%Ln", MakeCode(KindCount, 'L', 0), 3},
    {"%hs", MakeCode(KindString, 'h', 0), 3},
    {"%ls", MakeCode(KindString, 'l', 0), 3},
    {"%h[a]", MakeCode(KindScanSet, 'h', 0), 3},
    {"%l[a]", MakeCode(KindScanSet, 'l', 0), 3},
    {"%l16s", MakeCode(KindString, 'h', ExplicitWidth), 5},
    // The letter is read just after the modifier; what follows is not looked at.
    {"%dx", MakeCode(KindInteger, 0, RadixDecimal), 2},
    // Refusals at the terminating zero: the cursor stays on it.
    {"%", InvalidCode, 1},
    {"%h", InvalidCode, 2},
    {"%ll", InvalidCode, 3},
    {"%l", InvalidCode, 2},
    // Refusals of a character that is no type letter: one character back.
    {"%q", InvalidCode, 0},
    {"%hhd", InvalidCode, 1},
    {"%lhd", InvalidCode, 1},
    {"%l3d", InvalidCode, 1},
    {"%l6", InvalidCode, 1},
    {"%l1x", InvalidCode, 1},
    {"%l65d", InvalidCode, 1},
    {"%%", InvalidCode, 0},
    {"%5", InvalidCode, 0},
    {"%a", InvalidCode, 0},
    {"%b", InvalidCode, 0},
    {"%Hq", InvalidCode, 1},
    {"%l8z", InvalidCode, 2},
    {"%llk", InvalidCode, 2},
    {"%l64t", InvalidCode, 3},
    {"%]", InvalidCode, 0},
    // Refusals of a modifier by its letter: the cursor stays on the letter.
    {"%hc", InvalidCode, 2},
    {"%lc", InvalidCode, 2},
    {"%Lc", InvalidCode, 2},
    {"%Hm", InvalidCode, 2},
    {"%lM", InvalidCode, 2},
    {"%lp", InvalidCode, 2},
    {"%l8p", InvalidCode, 3},
    {"%Hs", InvalidCode, 2},
    {"%Ls", InvalidCode, 2},
    {"%lls", InvalidCode, 3},
    {"%l8s", InvalidCode, 3},
    {"%l64s", InvalidCode, 4},
    {"%L[a]", InvalidCode, 2},
    {"%H[a]", InvalidCode, 2},
};

TEST(ParseConversionType, YieldsTheCodeOfEachLetterAndModifierAndLeavesTheCursorAsTheRulesSay) {
  for (const auto& c : kTypeCases) {
    SCOPED_TRACE(c.directive);
    const char* cursor = c.directive + 1;
    EXPECT_EQ(ParseConversionType(cursor), c.expected);
    EXPECT_EQ(cursor - c.directive, c.cursorAfter);
  }
}

TEST(ParseConversionType, ValidCodesAreNeverZeroAndNeverNegative) {
  for (const auto& c : kTypeCases) {
    if (c.expected == InvalidCode) continue;
    SCOPED_TRACE(c.directive);
    const char* cursor = c.directive + 1;
    EXPECT_GT(ParseConversionType(cursor), 0);
  }
}

TEST(ParseConversionType, NoOtherCharacterIsATypeLetter) {
  const std::string letters = "CDEFGIMNOPSUXcdefgimnopsux[";
  for (int c = 1; c < 256; ++c) {
    const char text[3] = {'%', static_cast<char>(c), '\0'};
    const char* cursor = text + 1;
    const ConversionCode code = ParseConversionType(cursor);
    // H, h, L and l are modifiers: after them the parser meets the terminating zero.
    if (c == 'H' || c == 'h' || c == 'L' || c == 'l') {
      EXPECT_EQ(code, InvalidCode) << c;
      EXPECT_EQ(cursor, text + 2) << c;
    } else if (letters.find(static_cast<char>(c)) != std::string::npos) {
      EXPECT_GT(code, 0) << c;
      EXPECT_EQ(cursor, text + 2) << c;
    } else {
      EXPECT_EQ(code, InvalidCode) << c;
      EXPECT_EQ(cursor, text) << c;
    }
  }
}

TEST(ConversionCode, FieldsUnpackFromTheirBits) {
  const ConversionCode code = MakeCode(KindReal, 'L', RadixDecimal | ExplicitWidth) | Suppressed;
  EXPECT_LT(code, 0);
  EXPECT_NE(code, InvalidCode);
  EXPECT_EQ(KindOf(code), KindReal);
  EXPECT_EQ(ModifierOf(code), 'L');
  EXPECT_EQ(FlagsOf(code), RadixDecimal | ExplicitWidth | Suppressed);
  EXPECT_EQ(static_cast<std::uint32_t>(code), 0x80224C03u);
}

struct PrefixCase {
  const char* directive;
  ConversionCode expected;
  std::int32_t width;  // what the width holds afterwards; it starts at 0
  std::ptrdiff_t cursorAfter;
};

constexpr PrefixCase kPrefixCases[] = {
    {"%d", MakeCode(KindInteger, 0, RadixDecimal), 0, 2},
    {"%*d", MakeCode(KindInteger, 0, RadixDecimal) | Suppressed, 0, 3},
    {"%*5d", MakeCode(KindInteger, 0, RadixDecimal) | Suppressed, 5, 4},
    {"%12hs", MakeCode(KindString, 'h', 0), 12, 5},
    {"%007c", MakeCode(KindChar, 0, 0), 7, 5},
    {"%2147483647s", MakeCode(KindString, 0, 0), 2147483647, 12},
    {"%*255l[a]", MakeCode(KindScanSet, 'l', 0) | Suppressed, 255, 7},
    // A width of 0, or one that wraps to 0 or below, is refused after its digits.
    {"%0d", InvalidCode, 0, 2},
    {"%*00d", InvalidCode, 0, 4},
    {"%2147483648d", InvalidCode, 0, 11},
    {"%4294967296d", InvalidCode, 0, 11},
    // A run that wraps past zero into the positive range again is taken as it wrapped.
    {"%4294967297c", MakeCode(KindChar, 0, 0), 1, 12},
    // The pattern ends inside the prefix: the cursor rests on the terminating zero.
    {"%", InvalidCode, 0, 1},
    {"%*", InvalidCode, 0, 2},
    {"%5", InvalidCode, 5, 2},
    {"%*5", InvalidCode, 5, 3},
    // Invalid types keep the width that was read, and stay -1 under an asterisk.
    {"%*q", InvalidCode, 0, 1},
    {"%5q", InvalidCode, 5, 1},
    {"%3hc", InvalidCode, 3, 3},
    {"%**d", InvalidCode, 0, 1},
    {"%*h", InvalidCode, 0, 3},
};

TEST(ParseScanfPrefix, ReadsAsteriskAndWidthThenTheTypeAndLeavesTheCursorAsTheRulesSay) {
  for (const auto& c : kPrefixCases) {
    SCOPED_TRACE(c.directive);
    const char* cursor = c.directive + 1;
    std::int32_t width = 0;
    EXPECT_EQ(ParseScanfPrefix(cursor, width), c.expected);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(cursor - c.directive, c.cursorAfter);
  }
}

TEST(ParseScanfPrefix, WritesTheWidthOnlyWhenDigitsGaveAPositiveValue) {
  for (const char* directive : {"%d", "%*d", "%0d", "%2147483648d", "%*s"}) {
    SCOPED_TRACE(directive);
    const char* cursor = directive + 1;
    std::int32_t width = -77;
    ParseScanfPrefix(cursor, width);
    EXPECT_EQ(width, -77);
  }
}

// Scan sets are written after their opening bracket; "members" lists every
// code the set holds when it is small, "outside" every code it lacks when it
// is complemented.
struct SetCase {
  const char* text;  // the members and what follows, from just after the opening bracket
  bool expected;
  std::ptrdiff_t cursorAfter;
  const char* members;  // for a plain set: exactly these codes; nullptr when complemented
  const char* outside;  // for a complemented set: exactly these codes are missing
};

constexpr SetCase kSetCases[] = {
    {"abc]", true, 4, "abc", nullptr},
    {"abc]rest", true, 4, "abc", nullptr},
    {"]abc]", true, 5, "]abc", nullptr},
    {"^]]", true, 3, nullptr, "]"},
    {"a-]", true, 3, "a-", nullptr},
    {"-a]", true, 3, "-a", nullptr},
    {"z-a]", true, 4, "", nullptr},
    {"a-a]", true, 4, "a", nullptr},
    {"a-c-]", true, 5, "abc-", nullptr},
    {"^-]", true, 3, nullptr, "-"},
    {"^]-]", true, 4, nullptr, "]-"},
    {"]]", true, 2, "]", nullptr},
    {"]", false, 1, nullptr, nullptr},
    {"--/]", true, 4, "-/", nullptr},
    {"0-3x]", true, 5, "0123x", nullptr},
    // Failures: the cursor rests on the limit.
    {"", false, 0, nullptr, nullptr},
    {"^", false, 1, nullptr, nullptr},
    {"abc", false, 3, nullptr, nullptr},
    {"a-", false, 2, nullptr, nullptr},
    {"a-z", false, 3, nullptr, nullptr},
    {"^]", false, 2, nullptr, nullptr},
};

TEST(ParseCommonScanfDirective, AgreesWithParseScanfPrefixOnEveryPairOfCharactersItTakes) {
  int taken = 0;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      for (const char third : {'\0', 'd', '2'}) {
        const char text[] = {static_cast<char>(first), static_cast<char>(second), third, '\0'};
        SCOPED_TRACE(std::string("codes ") + std::to_string(first) + " " + std::to_string(second));
        const char* fast = text;
        const ConversionCode fastCode = detail::ParseCommonScanfDirective(fast);
        if (fastCode == InvalidCode) {
          EXPECT_EQ(fast, text) << "a refusal leaves the cursor";
          continue;
        }
        ++taken;
        const char* full = text;
        std::int32_t width = 0;
        EXPECT_EQ(fastCode, ParseScanfPrefix(full, width));
        EXPECT_EQ(fast, full);
        EXPECT_EQ(width, 0);
      }
    }
  }
  // Each of the 27 letters (13 in either case, and [) followed by anything.
  EXPECT_GT(taken, 3 * 256 * 25);
}

TEST(ParseScanSet, BuildsTheMembersAndLeavesTheCursorAfterTheClosingBracketOrOnTheLimit) {
  for (const auto& c : kSetCases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    const char* limit = c.text + std::strlen(c.text);
    ScanSet set;
    set.Add('Q');  // the parser clears what the set held
    EXPECT_EQ(ParseScanSet(cursor, limit, set), c.expected);
    EXPECT_EQ(cursor - c.text, c.cursorAfter);
    EXPECT_LE(cursor, limit);
    if (!c.expected) continue;
    for (int code = 0; code < 256; ++code) {
      const auto ch = static_cast<char>(code);
      bool member;
      if (c.members != nullptr) {
        member = code != 0 && std::strchr(c.members, ch) != nullptr;
      } else {
        member = code == 0 || std::strchr(c.outside, ch) == nullptr;
      }
      EXPECT_EQ(set.Contains(static_cast<unsigned char>(code)), member) << "code " << code;
    }
  }
}

TEST(ParseScanSet, RangesFollowCodeOrderWithoutCaseFolding) {
  const char text[] = "a-z-9]";
  const char* cursor = text;
  ScanSet set;
  ASSERT_TRUE(ParseScanSet(cursor, text + sizeof text - 1, set));
  for (int code = 0; code < 256; ++code) {
    const bool member = (code >= 'a' && code <= 'z') || code == '-' || code == '9';
    EXPECT_EQ(set.Contains(static_cast<unsigned char>(code)), member) << "code " << code;
  }
}

TEST(ParseScanSet, ComplementedRangeHoldsEveryOtherCodeZeroIncluded) {
  const char text[] = "^a-z]";
  const char* cursor = text;
  ScanSet set;
  ASSERT_TRUE(ParseScanSet(cursor, text + sizeof text - 1, set));
  EXPECT_TRUE(set.Contains(0));
  EXPECT_TRUE(set.Contains(255));
  EXPECT_TRUE(set.Contains('A'));
  EXPECT_FALSE(set.Contains('a'));
  EXPECT_FALSE(set.Contains('m'));
  EXPECT_FALSE(set.Contains('z'));
}

TEST(ParseScanSet, RangesReachTheHighCodes) {
  const char text[] = "\x80-\xff]";
  const char* cursor = text;
  ScanSet set;
  ASSERT_TRUE(ParseScanSet(cursor, text + sizeof text - 1, set));
  for (int code = 0; code < 256; ++code) EXPECT_EQ(set.Contains(static_cast<unsigned char>(code)), code >= 0x80);
}

TEST(ParseScanSet, NeverReadsPastTheLimitEvenWhenTheTextGoesOn) {
  // The limit cuts the text before its closing bracket: the set is not closed.
  const char text[] = "ab]";
  const char* cursor = text;
  ScanSet set;
  EXPECT_FALSE(ParseScanSet(cursor, text + 2, set));
  EXPECT_EQ(cursor, text + 2);
  // A range whose third character lies at the limit is a plain member.
  const char range[] = "a-b]";
  cursor = range;
  EXPECT_FALSE(ParseScanSet(cursor, range + 2, set));
  EXPECT_EQ(cursor, range + 2);
  EXPECT_TRUE(set.Contains('a'));
  EXPECT_TRUE(set.Contains('-'));
  EXPECT_FALSE(set.Contains('b'));
}

TEST(ParseScanSet, CursorAtOrBeyondTheLimitFailsAtOnce) {
  const char text[] = "a]";
  const char* cursor = text + 1;
  ScanSet set;
  EXPECT_FALSE(ParseScanSet(cursor, text, set));
  EXPECT_EQ(cursor, text + 1);
}

// The typed layer checks patterns at compile time with these very parsers:
// every table above holds in constant evaluation as it does at run time.
constexpr bool Holds(const char* text, char c) {
  for (; *text != '\0'; ++text)
    if (*text == c) return true;
  return false;
}

constexpr bool TypeCasesHold() {
  for (const auto& c : kTypeCases) {
    const char* cursor = c.directive + 1;
    if (detail::ParseConversionType(cursor) != c.expected || cursor - c.directive != c.cursorAfter) return false;
  }
  return true;
}

constexpr bool PrefixCasesHold() {
  for (const auto& c : kPrefixCases) {
    const char* cursor = c.directive + 1;
    std::int32_t width = 0;
    if (detail::ParseScanfPrefix(cursor, width) != c.expected || width != c.width ||
        cursor - c.directive != c.cursorAfter)
      return false;
  }
  return true;
}

constexpr bool SetCasesHold() {
  for (const auto& c : kSetCases) {
    const char* cursor = c.text;
    const char* limit = c.text;
    while (*limit != '\0') ++limit;
    ScanSet set;
    if (detail::ParseScanSet(cursor, limit, set) != c.expected || cursor - c.text != c.cursorAfter) return false;
    if (!c.expected) continue;
    for (int code = 1; code < 256; ++code) {
      const bool member = c.members != nullptr ? Holds(c.members, static_cast<char>(code))
                                               : !Holds(c.outside, static_cast<char>(code));
      if (set.Contains(static_cast<unsigned char>(code)) != member) return false;
    }
  }
  return true;
}

static_assert(TypeCasesHold());
static_assert(PrefixCasesHold());
static_assert(SetCasesHold());

TEST(DirectiveRules, HoldTheSameCasesAtRunTimeAsInConstantEvaluation) {
  // Evaluated again here, at run time, beside the static_asserts above.
  EXPECT_TRUE(TypeCasesHold());
  EXPECT_TRUE(PrefixCasesHold());
  EXPECT_TRUE(SetCasesHold());
}

TEST(TypeLetters, HoldEachCharactersCodeWithoutModifierAndExactlyTheModifiersTheParserAccepts) {
  for (int c = 1; c < 256; ++c) {
    SCOPED_TRACE("code " + std::to_string(c));
    const char plain[2] = {static_cast<char>(c), '\0'};
    const char* cursor = plain;
    const ConversionCode parsed = ParseConversionType(cursor);
    const bool isLetter = parsed != InvalidCode && cursor == plain + 1;
    EXPECT_EQ(detail::TypeLetters.CodeWithoutModifier[c], isLetter ? parsed : InvalidCode);
    for (const char modifier : {'H', 'h', 'l', 'L'}) {
      const char text[3] = {modifier, static_cast<char>(c), '\0'};
      cursor = text;
      const bool accepted = isLetter && ParseConversionType(cursor) != InvalidCode;
      EXPECT_EQ((detail::TypeLetters.ModifiersAccepted[c] & detail::ModifierBit(modifier)) != 0, accepted) << modifier;
    }
  }
}

}  // namespace
}  // namespace brindle
