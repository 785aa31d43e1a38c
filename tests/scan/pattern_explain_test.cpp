// Tests of explaining a run: each step's span of the input, what it stored, and why the run stopped where it did.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brindle/explain.h"
#include "brindle/strings.h"

namespace brindle {
namespace {

// One destination per storing directive, of the type it stores, large
// enough for any field of the input; at most limit of them.
class Destinations {
 public:
  // Works in pattern order, so the first entry belongs to the first storing directive, whatever
  // argument index it names. The limit lets a case run out early: with limit 1, "%d %d" gets a
  // single entry and its second %d finds the list used up.
  Destinations(const CompiledPattern& pattern, std::size_t inputLength, std::size_t limit) {
    for (const PatternDirective& d : pattern.directives()) {
      if (d.argument < 0 || pointers_.size() >= limit) continue;
      // A long string destination has to be a live AnsiString, because storing into one replaces
      // the value it already holds. Raw bytes would not do here.
      if (d.stores == StoredType::AnsiString) {
        strings_.push_back(std::make_unique<AnsiString>());
        pointers_.push_back(strings_.back().get());
      } else {
        // The division rounds down, and the 32 extra units cover the remainder, a terminator and a
        // full ShortString even when the input is empty. With a 32-byte unit, a 20-byte input
        // gives 0 + 32 units, or 1024 bytes. Using max_align_t as the unit aligns the block for
        // every integer and real type.
        blocks_.push_back(std::make_unique<std::max_align_t[]>(inputLength / sizeof(std::max_align_t) + 32));
        pointers_.push_back(blocks_.back().get());
      }
      // The same address goes into both lists, so one object serves the Scanf entry, which takes
      // pointers, and the DeFormat entry, which takes TVarRec elements.
      elements_.push_back(TVarRec::FromPointer(pointers_.back()));
    }
  }
  // Both spans view vectors owned by this object, so it must outlive the run that uses them.
  std::span<void* const> Pointers() const { return pointers_; }
  std::span<const TVarRec> Elements() const { return elements_; }

 private:
  // Each block and string is allocated separately, so the raw addresses kept in pointers_ stay
  // valid when these vectors grow.
  std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
  std::vector<std::unique_ptr<AnsiString>> strings_;
  std::vector<void*> pointers_;
  std::vector<TVarRec> elements_;
};

// The explanation in one line: each step reached as its pattern text, the
// input columns it read (from its field's start) and what it stored, the
// step that ended the run with its outcome in words.
std::string Render(const CompiledPattern& pattern, std::string_view input, const Explanation& e) {
  std::string out;
  // The second condition keeps the stopping step in the output and leaves out the ones after it.
  // The first ends the loop for a run that finished, where stopped_step equals the number of
  // steps.
  for (std::size_t s = 0; s < e.steps.size() && s <= e.stopped_step; ++s) {
    const ExplainedStep& step = e.steps[s];
    if (!out.empty()) out += ' ';
    out += "[" + std::string(pattern.text().substr(step.pattern_offset, step.pattern_length)) + "]";
    // Shows how much was skipped before the field. For "%*d" on "  42" the step begins at 0 and
    // its field at 2, which gives "+2:2-4".
    if (step.field_from != step.input_from) out += "+" + std::to_string(step.field_from - step.input_from) + ":";
    out += std::to_string(step.field_from) + "-" + std::to_string(step.input_to);
    // Literals, suppressed directives and failed fields store nothing and so show no "=" part.
    if (step.stored) out += "=" + StoredValueText(step.value);
    if (s == e.stopped_step) out += " stopped: " + DescribeOutcome(pattern, input, e, step);
  }
  // An index one past the last step is how an explanation says that no step stopped the run.
  if (e.stopped_step == e.steps.size()) out += " matched";
  return out;
}

// One run and the exact line Render must produce for it. A change to Render's format therefore
// changes every expected text below.
struct ExplainCase {
  const char* name;
  PatternSyntax syntax;
  const char* pattern;
  const char* input;
  std::size_t destinations;  // at most this many
  const char* expected;
};

class ExplainTest : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(ExplainTest, EachStepShowsItsSpanItsValueAndTheStop) {
  const ExplainCase& c = GetParam();
  const CompiledPattern pattern(c.pattern, c.syntax);
  const std::string_view input(c.input);
  Destinations out(pattern, input.size(), c.destinations);
  // The syntax selects the entry point, since the two take different destination lists. DeFormat
  // also gets default format settings.
  const Explanation e = c.syntax == PatternSyntax::Scanf ? Explain(pattern, input, out.Pointers())
                                                         : Explain(pattern, input, out.Elements(), TFormatSettings{});
  EXPECT_EQ(Render(pattern, input, e), c.expected);

  // The explanation ends where one run of the whole pattern ends.
  Destinations again(pattern, input.size(), c.destinations);
  // The comparison needs a run that returns a PatternStop. A case whose explanation reports an
  // exception, such as "%hf" on "1e300", is checked by its text alone.
  if (!e.raised) {
    const PatternStop stop = c.syntax == PatternSyntax::Scanf
                                 ? pattern.Scan(input, again.Pointers())
                                 : pattern.DeFormat(input, again.Elements(), TFormatSettings{});
    EXPECT_EQ(e.stop.count, stop.count);
    EXPECT_EQ(e.stop.input_stop, stop.input_stop);
    // Stopped() is tested for null before use. When it gives a step, that step's end must be the
    // place where the uninterrupted run left the input.
    if (const ExplainedStep* at = e.Stopped()) {
      EXPECT_EQ(at->input_to, stop.input_stop);
    }
  }
}

constexpr PatternSyntax S = PatternSyntax::Scanf;
constexpr PatternSyntax D = PatternSyntax::DeFormat;
// More than the number of directives in any pattern below, so the limit has no effect in those
// rows.
constexpr std::size_t All = 99;

// Rows that are easy to misread: "%d" on 4000000000 wraps to 4000000000 - 4294967296 = -294967296.
// "%n" stores nothing once the input is used up, so "123" stops there, while "123." still has a
// character left and stores 3. The last argument turns each row's name into the test's name, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, ExplainTest,
    ::testing::Values(
        ExplainCase{"ScanfNumbersAndLiteral", S, "%d items at %lf", "12 items at 0.000123", All,
                    "[%d]0-2=12 [ items at ]2-12 [%lf]12-20=0.000123 matched"},
        ExplainCase{"UnsignedShownInFull", S, "%u", "4000000000", All, "[%u]0-10=4000000000 matched"},
        ExplainCase{"SignedIntegerWraps", S, "%d", "4000000000", All, "[%d]0-10=-294967296 matched"},
        ExplainCase{"SkippedWhiteSpaceAndSuppressed", S, "%*d %s", "  42 abc", All,
                    "[%*d]+2:2-4 [ ]4-5 [%s]5-8=abc matched"},
        ExplainCase{"StopInTheMiddle", S, "%d-%d", "7-x", All,
                    "[%d]0-1=7 [-]1-2 [%d]2-2 stopped: no field for it here"},
        ExplainCase{"LiteralMismatch", S, "a%d", "b5", All,
                    "[a]0-0 stopped: the input has 'b' where the pattern has 'a'"},
        ExplainCase{"InputEnded", S, "%d %d", "5 ", All, "[%d]0-1=5 [ ]1-2 [%d]2-2 stopped: the input ended"},
        ExplainCase{"OneDestinationOnly", S, "%d %d", "5 6", 1,
                    "[%d]0-1=5 [ ]1-2 [%d]2-2 stopped: no destination left for it"},
        ExplainCase{"CountStored", S, "%d%n", "123", All, "[%d]0-3=123 [%n]3-3 stopped: the input ended"},
        ExplainCase{"CountStoredBeforeMore", S, "%d%n.", "123.", All, "[%d]0-3=123 [%n]3-3=3 [.]3-4 matched"},
        ExplainCase{"Overflow", S, "%hf", "1e300", All, "[%hf]0-0 stopped: raised EOverflow: Floating point overflow"},
        ExplainCase{"InvalidDirective", S, "%d %q", "1 2", All,
                    "[%d]0-1=1 [ ]1-2 [%q]2-2 stopped: directive 2 \"%q\" is invalid"},
        ExplainCase{"CurrencyUnderScanf", S, "%m", "1.5", All,
                    "[%m]0-0 stopped: directive 1 \"%m\": scan does not convert currency, use deformat"},
        ExplainCase{"SuppressedThatFails", S, "%*d", "x", All, "[%*d]0-0 stopped: no field for it here"},
        ExplainCase{"ScanSetAndChars", S, "%[a-c]%3c", "abcdefg", All, "[%[a-c]]0-3=abc [%3c]3-6=def matched"},
        ExplainCase{"DeFormatValues", D, "%d %s %.2f", "12 ab 0.5", All,
                    "[%d]0-2=12 [ ]2-3 [%s]3-5=ab [ ]5-6 [%.2f]6-9=0.5 matched"},
        ExplainCase{"DeFormatCurrency", D, "%m", "1234.5", All, "[%m]0-6=1234.5 matched"},
        ExplainCase{"DeFormatNoElement", D, "%d %d", "1 2", 1,
                    "[%d]0-1=1 [ ]1-2 [%d]2-2 stopped: argument 2 is missing or cannot take Int32"},
        ExplainCase{"DeFormatLongString", D, "%ls", "  word", All, "[%ls]+2:2-6=word matched"}),
    [](const ::testing::TestParamInfo<ExplainCase>& info) { return std::string(info.param.name); });

// The column is a zero-based offset into the pattern. In "%d %5q" it is 5, the place of the q, and
// for the open set in "ab%[xy" it is 6, one past the last character. A valid pattern gives an
// empty description.
TEST(PatternIssue, IsWordedAsTheTypedLayerWordsItWithItsCaretColumn) {
  const CompiledPattern invalid("%d %5q", PatternSyntax::Scanf);
  EXPECT_EQ(DescribePatternIssue(invalid), "directive 2 \"%5q\" is invalid");
  EXPECT_EQ(PatternIssueColumn(invalid), 5u);
  const CompiledPattern open("ab%[xy", PatternSyntax::Scanf);
  EXPECT_EQ(DescribePatternIssue(open), "directive 1 \"%[xy\": scan set is not closed");
  EXPECT_EQ(PatternIssueColumn(open), 6u);
  const CompiledPattern fine("%d", PatternSyntax::Scanf);
  EXPECT_EQ(DescribePatternIssue(fine), "");
}

// The type selects how many low bits count and the letter decides the sign, so the same 0xFF reads
// as -1 under d and 255 under u. The value v is reused throughout, and each check relies on the
// fields set before it.
TEST(StoredValueText, ShowsEachTypeInFull) {
  StoredValue v;
  v.type = StoredType::Int8;
  v.letter = 'd';
  v.bits = 0xFF;
  EXPECT_EQ(StoredValueText(v), "-1");
  v.letter = 'u';
  EXPECT_EQ(StoredValueText(v), "255");
  v.type = StoredType::Int64;
  v.bits = ~std::uint64_t{0};
  EXPECT_EQ(StoredValueText(v), "18446744073709551615");
  v.letter = 'i';
  EXPECT_EQ(StoredValueText(v), "-1");
  // The smallest Int64 has no positive counterpart of the same size, so formatting it by negating
  // first would overflow.
  v.bits = std::uint64_t{1} << 63;
  EXPECT_EQ(StoredValueText(v), "-9223372036854775808");
  v.type = StoredType::Int32;
  v.letter = 'p';
  v.bits = 0xBEEF;
  EXPECT_EQ(StoredValueText(v), "$0000BEEF");
  v.type = StoredType::Currency;
  // Currency is held as a whole number of ten-thousandths: -12345600 / 10000 = -1234.56.
  v.bits = static_cast<std::uint64_t>(std::int64_t{-12345600});
  EXPECT_EQ(StoredValueText(v), "-1234.56");
  v.type = StoredType::Single;
  // As a Single, 0.1 is really about 0.1000000015, so the expected "0.1" holds only if the text is
  // shortened to the precision of the stored type.
  v.real = 0.1f;
  EXPECT_EQ(StoredValueText(v), "0.1");
  v.type = StoredType::Extended;
  v.real = 0.1L;
  EXPECT_EQ(StoredValueText(v), "0.1");
}

TEST(ExplainWrongEntry, AScanfPatternReadsNothingUnderTheDeFormatEntry) {
  // The steps are still listed for a pattern of the other syntax, but the first is marked
  // NotReached and is also where the run stopped.
  const CompiledPattern pattern("%d", PatternSyntax::Scanf);
  const Explanation e = Explain(pattern, "12", std::span<const TVarRec>(), TFormatSettings{});
  ASSERT_EQ(e.steps.size(), 1u);
  EXPECT_EQ(e.steps[0].outcome, StepOutcome::NotReached);
  EXPECT_EQ(e.stopped_step, 0u);
}

}  // namespace
}  // namespace brindle
