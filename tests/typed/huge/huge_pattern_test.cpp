// Tests of patterns of gigabytes: offsets past 32 bits, the length DeFormat reads, messages that stay small.
//
// Each pattern here is a few chunks of memory mapped again and again
// (repeated_text.h), but a call that inserts widths copies it whole: these
// tests run one at a time, apart from the rest of the suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "brindle/scan.h"
#include "repeated_text.h"

namespace brindle {
namespace {

constexpr std::size_t FourGiB = std::size_t{1} << 32;

// An array with guard bytes after it, which a store past the array would overwrite.
struct GuardedArray {
  char text[8];
  char guard[24];
};

bool GuardIntact(const GuardedArray& a) {
  for (char c : a.guard) {
    if (c != '#') return false;
  }
  return true;
}

TEST(HugePattern, InsertsEachWidthAtItsOwnDirectivePastFourGibibytes) {
  // "%s", 2^32 - 2 blanks, "%s": the second directive starts at 2^32.
  const RepeatedText pattern("%s", ' ', "%s", FourGiB + 2);
  ASSERT_TRUE(pattern.Ready());
  GuardedArray first, second;
  std::memset(&first, '#', sizeof first);
  std::memset(&second, '#', sizeof second);

  const ScanPattern<char(&)[8], char(&)[8]> checked(runtime_pattern(pattern.c_str()));
  const auto& plan = checked.plan();
  EXPECT_EQ(plan.length, FourGiB + 2);
  ASSERT_EQ(plan.insertionCount, 2u);
  EXPECT_EQ(plan.insertions[0].at, 1u);
  EXPECT_EQ(plan.insertions[1].at, FourGiB + 1);
  EXPECT_EQ(plan.steps[1].percent, FourGiB);

  const ScanResult r = scan("abcdefghij klm", checked, first.text, second.text);
  EXPECT_EQ(r.count, 2);
  EXPECT_STREQ(first.text, "abcdefg");
  EXPECT_STREQ(second.text, "hij");
  EXPECT_TRUE(GuardIntact(first));
  EXPECT_TRUE(GuardIntact(second));
  EXPECT_EQ(r.input_stop, 10u);
  EXPECT_EQ(r.pattern_stop, FourGiB + 2);
}

TEST(HugePattern, RefusesADeFormatPatternLongerThanTheEngineReads) {
  // The engine takes 32-bit lengths: 2^31 + 2 characters are three too many.
  const RepeatedText pattern("%s", ' ', "%s", (std::size_t{1} << 31) + 2);
  ASSERT_TRUE(pattern.Ready());
  std::string first, second;
  try {
    (void)deformat("abc def", runtime_pattern(pattern.c_str()), first, second);
    ADD_FAILURE() << "accepted";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(),
                 "Pattern of 2147483650 characters: the pattern is longer than DeFormat reads (2147483647 characters)");
  }
  EXPECT_EQ(first, "");
}

TEST(HugePattern, NamesAHugePatternByItsLengthInAMessage) {
  const RepeatedText pattern("%s", ' ', "%q", FourGiB + 2);
  ASSERT_TRUE(pattern.Ready());
  std::string first;
  try {
    (void)scan("abc", runtime_pattern(pattern.c_str()), first);
    ADD_FAILURE() << "accepted";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Pattern of 4294967298 characters: directive 2 \"%q\" is invalid");
  }
}

}  // namespace
}  // namespace brindle
