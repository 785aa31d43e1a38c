// Tests of the command's reading of a pattern: columns and their types, the pattern the engine runs, refused patterns and where they fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_pattern.h"
#include "scan/table_layout.h"

namespace brindle::cli {
namespace {

// Builds a CommandPattern from a pattern and an engine, then checks the columns it describes, the
// rewritten pattern inside its table layout, and the place where a run stopped. TypeName and
// Describe turn the columns into one line of text, so that a whole plan is compared with a single
// string. A pattern that cannot be used throws PatternError from the constructor, and the refusal
// tests read both its message and its offset. The last test feeds the layout of a built plan to
// table::Locate without scanning any input.
const char* TypeName(const Column& c) {
  switch (c.Type) {
    case ColumnType::Int8: return "i8";
    case ColumnType::UInt8: return "i8u";
    case ColumnType::Int16: return "i16";
    case ColumnType::UInt16: return "i16u";
    case ColumnType::Int32: return "i32";
    case ColumnType::UInt32: return "i32u";
    case ColumnType::Int64: return "i64";
    case ColumnType::UInt64: return "i64u";
    case ColumnType::Single: return "f32";
    // A Real48 value shares the column type Double, so only the column's Kind tells the two apart.
    case ColumnType::Double: return c.Kind == ValueKind::Real48 ? "real48" : "f64";
    case ColumnType::Extended: return "f80";
    case ColumnType::Currency: return "currency";
    case ColumnType::Text: return "text";
  }
  // Reached only by a value outside the cases above. With no default in the switch, a compiler can
  // warn when a new enumerator has no name here.
  return "?";
}

// "name type" per column, with u for an unsigned integer.
std::string Describe(const CommandPattern& plan) {
  std::string out;
  for (const Column& c : plan.Columns()) {
    // The separator goes before each column but the first, so a pattern without columns gives an
    // empty string, as the "no directives" row expects.
    if (!out.empty()) out += ", ";
    out += c.Name + " " + TypeName(c);
  }
  return out;
}

TEST(CommandPattern, GivesEachStoringDirectiveAColumnTypedByItsLetterAndModifier) {
  struct Case {
    Engine engine;
    const char* pattern;
    const char* columns;
  };
  // The number in a column's name is the directive's place in the pattern. Suppressed directives
  // count, so "%*s %*s %s" names its first column 3:%s; "%%" does not, so "100%% %d" gives 1:%d.
  // For DeFormat the columns keep pattern order even when explicit indexes store in another: "%1:d
  // %0:s" still lists %1:d first. The same letter can differ by engine: %f is f32 for Scanf and
  // f80 for DeFormat.
  const Case cases[] = {
      {Engine::Scanf, "%*s %*s %s %s %d %d %lf", "3:%s text, 4:%s text, 5:%d i32, 6:%d i32, 7:%lf f64"},
      {Engine::Scanf, "%Hd %hd %ld %Ld %lld %l8d %l16d %l32d %l64d",
       "1:%Hd i8, 2:%hd i16, 3:%ld i32, 4:%Ld i64, 5:%lld i64, 6:%l8d i8, 7:%l16d i16, 8:%l32d i32, 9:%l64d i64"},
      {Engine::Scanf, "%u %x %o %p %i %X", "1:%u i32u, 2:%x i32u, 3:%o i32u, 4:%p i32u, 5:%i i32, 6:%X i32u"},
      {Engine::Scanf, "%f %hf %lf %Lf %Hf %e %g",
       "1:%f f32, 2:%hf f32, 3:%lf f64, 4:%Lf f80, 5:%Hf real48, 6:%e f32, 7:%g f32"},
      {Engine::Scanf, "%c%3c %s %hs %ls %[a-z] %h[^,] %l[0-9]",
       "1:%c text, 2:%3c text, 3:%s text, 4:%hs text, 5:%ls text, 6:%[a-z] text, 7:%h[^,] text, 8:%l[0-9] text"},
      {Engine::Scanf, "%d%n %Hn %Ln %*n", "1:%d i32, 2:%n i32, 3:%Hn i8, 4:%Ln i64"},
      {Engine::Scanf, "100%% %d", "1:%d i32"},
      {Engine::Scanf, "no directives", ""},
      {Engine::DeFormat, "%d %u %x %f %hf %lf %Hf %n %m %M",
       "1:%d i32, 2:%u i32u, 3:%x i32u, 4:%f f80, 5:%hf f32, 6:%lf f64, 7:%Hf real48, 8:%n f80, 9:%m currency, 10:%M "
       "currency"},
      {Engine::DeFormat, "%1:d %0:s %2:3c", "1:%1:d i32, 2:%0:s text, 3:%2:3c text"},
      {Engine::DeFormat, "%.*d %-5s %5.2f", "1:%.*d i32, 2:%-5s text, 3:%5.2f f80"},
      {Engine::DeFormat, "%[^,] %[a-z]", "1:%[^,] text, 2:%[a-z] text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Describe(CommandPattern(c.pattern, c.engine)), c.columns);
  }
}

TEST(CommandPattern, HandsTheEngineSuppressedDirectivesAsStoringOnes) {
  struct Case {
    Engine engine;
    const char* pattern;
    const char* enginePattern;
  };
  // Dropping the star makes the engine store a value that has no column. In the second row %*5hs
  // becomes %5s and %*Hf becomes %Lf, while %*n keeps its star. For DeFormat a scan set without a
  // size modifier gains an l, and one with h is left alone.
  const Case cases[] = {
      {Engine::Scanf, "%*s %*s %s", "%s %s %s"},
      {Engine::Scanf, "%*5hs:%*ld;%*Hf|%*[a-z]%*3c%*n", "%5s:%ld;%Lf|%[a-z]%3c%*n"},
      {Engine::Scanf, "%d %*l[0-9]x", "%d %[0-9]x"},
      {Engine::DeFormat, "%d %[^,] %h[^,]", "%d %l[^,] %h[^,]"},
      {Engine::DeFormat, "%*d", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // A null engine pattern marks a row whose pattern must be refused at construction.
    if (c.enginePattern == nullptr) {
      EXPECT_THROW(CommandPattern(c.pattern, c.engine), PatternError);
    } else {
      // The pattern the table reader hands the engine.
      EXPECT_EQ(CommandPattern(c.pattern, c.engine).Table().layout().engine.text(), c.enginePattern);
    }
  }
}

TEST(CommandPattern, RefusesPatternsThatCanNeverMatchWithWhereAndWhy) {
  struct Case {
    Engine engine;
    const char* pattern;
    const char* message;
    std::size_t offset;
  };
  // Offsets count from 0 in the whole pattern and point at the fault, not at the percent sign: in
  // "%d %q" the percent sign is at 3 and the q at 4. A pattern that ends too soon is reported at
  // its length, so "ab%" gives 3. In "%[^]" the bracket right after the caret is a member of the
  // set, which is why the set counts as unclosed. "%d %0:d" collides because the plain %d has
  // already taken argument 0.
  const Case cases[] = {
      {Engine::Scanf, "%d %q", "directive 2 \"%q\": 'q' is not a type letter", 4},
      {Engine::Scanf, "%5q", "directive 1 \"%5q\": 'q' is not a type letter", 2},
      {Engine::Scanf, "%hhd", "directive 1 \"%hh\": 'h' is not a type letter", 2},
      {Engine::Scanf, "%[abc", "directive 1 \"%[abc\": the scan set has no closing ']'", 1},
      {Engine::Scanf, "x %d %[^]", "directive 2 \"%[^]\": the scan set has no closing ']'", 6},
      {Engine::Scanf, "%m",
       "directive 1 \"%m\": the scanf engine reads no currency amounts (DeFormat does: --deformat)", 1},
      {Engine::Scanf, "%0d", "directive 1 \"%0d\": a width must be a number from 1 to 2147483647", 1},
      // The engine would read these as width 1 and width 1215752191.
      {Engine::Scanf, "%4294967297s", "directive 1 \"%4294967297s\": a width must be a number from 1 to 2147483647", 1},
      {Engine::Scanf, "%d %*99999999999s",
       "directive 2 \"%*99999999999s\": a width must be a number from 1 to 2147483647", 5},
      {Engine::Scanf, "%2147483648d", "directive 1 \"%2147483648d\": a width must be a number from 1 to 2147483647", 1},
      {Engine::Scanf, "%hc", "directive 1 \"%hc\": 'c' does not take the size modifier \"h\"", 2},
      {Engine::Scanf, "%Ls", "directive 1 \"%Ls\": 's' does not take the size modifier \"L\"", 2},
      {Engine::Scanf, "ab%", "directive 1 \"%\": the pattern ends inside the directive", 3},
      {Engine::Scanf, "%5", "directive 1 \"%5\": the pattern ends inside the directive", 2},
      {Engine::DeFormat, "%q", "directive 1 \"%q\": 'q' is not a type letter", 1},
      {Engine::DeFormat, "%*d",
       "directive 1 \"%*d\": a '*' takes its number from the argument list, and the command "
       "line has none; write the number itself",
       1},
      {Engine::DeFormat, "%1:2:d", "directive 1 \"%1:2:d\": a ':' must follow an argument index, once", 4},
      {Engine::DeFormat, "%d %0:d",
       "directive 2 \"%0:d\" takes argument 0, which an earlier directive takes already;"
       " each directive stores into its own",
       4},
      {Engine::DeFormat, "%4294967295:d", "directive 1 \"%4294967295:d\" is invalid", 1},
      {Engine::DeFormat, "%[a-", "directive 1 \"%[a-\": the scan set has no closing ']'", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    try {
      CommandPattern plan(c.pattern, c.engine);
      // This records a failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const PatternError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.Offset(), c.offset);
    }
  }
}

TEST(CommandPattern, RefusesADeFormatNumberPastThirtyOneBitsThatTheEngineWouldReadAsAnother) {
  // The engine wraps such a number: 4294967296 would index argument 0 and a
  // width of 5000000000 would read 705032704 characters.
  struct Case {
    const char* pattern;
    const char* message;
    std::size_t offset;
  };
  // An index too large for 31 bits makes the directive invalid, while 4096 is read correctly and
  // then found out of range. In "%0:-4294967297s" the offset 4 is the width's first digit, after
  // the minus sign.
  const Case cases[] = {
      {"%4294967296:d", "directive 1 \"%4294967296:d\" is invalid", 1},
      {"x %5000000000d", "directive 1 \"%5000000000d\": a width must be a number from 1 to 2147483647", 3},
      {"%2147483648s", "directive 1 \"%2147483648s\": a width must be a number from 1 to 2147483647", 1},
      {"%0:-4294967297s", "directive 1 \"%0:-4294967297s\": a width must be a number from 1 to 2147483647", 4},
      {"%4095:d %4096:d", "directive 2 \"%4096:d\": argument index 4096 is out of range (0 to 4095)", 9},
      {"%1:^q", "directive 1 \"%1:^\": '^' is not a type letter", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    try {
      CommandPattern plan(c.pattern, Engine::DeFormat);
      ADD_FAILURE() << "accepted";
    } catch (const PatternError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.Offset(), c.offset);
    }
  }
  // The largest accepted values, width 2147483647 and argument index 4095, so the limits above are
  // held from both sides.
  EXPECT_EQ(Describe(CommandPattern("%2147483647d %4095:s", Engine::DeFormat)), "1:%2147483647d i32, 2:%4095:s text");
  EXPECT_EQ(Describe(CommandPattern("%2147483647d", Engine::Scanf)), "1:%2147483647d i32");
}

TEST(CommandPattern, LocatesWhereARunStoppedFromItsCursorAndStores) {
  // "%d x%d%n": directives at 0-2, 4-6 (" x" before it, at 2-4), 6-8.
  const CommandPattern plan("%d x%d%n", Engine::Scanf);
  struct Case {
    std::size_t patternOffset;
    std::int32_t stored;
    bool inputEnded;
    std::size_t directive;
    bool inLiteral;
  };
  // Directives count from 0 here, though the messages count from 1. The cursor alone is not
  // enough: at offset 2 with nothing stored the first %d failed, but with one value stored it
  // succeeded and the literal after it did not match. In the last row three stores use up all
  // three directives, so the stop is directive 3, one past the last, and counts as in the literal.
  const Case cases[] = {
      {2, 0, true, 0, false},   // the first %d failed
      {3, 1, false, 1, true},   // the x did not match
      {2, 1, false, 1, true},   // ... at its first character, after the blank
      {6, 1, false, 1, false},  // the second %d failed
      {8, 2, true, 2, false},   // %n met the end of the input
      {8, 3, false, 3, true},   // all of it: nothing but the pattern's end after the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patternOffset);
    // A fresh LineStop for each row, so that no field left from the row before can satisfy the
    // checks.
    LineStop stop;
    table::Locate(plan.Table().layout(), c.patternOffset, c.stored, c.inputEnded, stop);
    EXPECT_EQ(stop.directive, c.directive);
    EXPECT_EQ(stop.in_literal, c.inLiteral);
  }
}

}  // namespace
}  // namespace brindle::cli
