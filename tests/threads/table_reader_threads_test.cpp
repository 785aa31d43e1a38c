// Tests of the table reader on eight threads: one plan shared by concurrent reads, each read on threads of its own.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "brindle/brindle.h"

namespace brindle {
namespace {

// Builds count rows such as "5 5.25 w5", and after each index divisible by 997 an extra line such
// as "bad 997", whose first word %d cannot read. Lines(20000) thus has 20000 matching lines and 21
// others (0, 997, up to 19940).
std::string Lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += std::to_string(i) + " " + std::to_string(i) + ".25 w" + std::to_string(i % 31) + "\n";
    if (i % 997 == 0) out += "bad " + std::to_string(i) + "\n";
  }
  return out;
}

TEST(TableReaderThreads, GivesEveryConcurrentReadOfOnePlanTheTableOfAReadAlone) {
  const TablePlan plan("%d %lf %s", PatternSyntax::Scanf);
  const std::string input = Lines(20000);
  TableOptions alone;
  alone.jobs = 1;
  const Table reference = ReadTable(input, "in", plan, alone);
  ASSERT_EQ(reference.matched, 20000u);

  constexpr int Readers = 4;
  // Sized before the threads start, so each reader assigns its own element and the vector never
  // reallocates under them.
  std::vector<Table> tables(Readers);
  std::latch start(Readers);
  std::vector<std::thread> readers;
  for (int r = 0; r < Readers; ++r) {
    // r is captured by value because the loop changes it; what is captured by reference lives past
    // the joins.
    readers.emplace_back([&, r] {
      TableOptions options;
      options.jobs = 4;
      // Chunks of 4096, 5073, 6050 and 7027 bytes cut the input at different places, which must
      // not show in the tables.
      options.chunk_bytes = 4096 + 977 * static_cast<std::size_t>(r);
      // Holds the readers until all four have arrived, so that none can finish before the last one
      // starts.
      start.arrive_and_wait();
      tables[r] = ReadTable(input, "in", plan, options);
    });
  }
  for (std::thread& t : readers) t.join();
  for (const Table& t : tables) {
    ASSERT_EQ(t.columns.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(t.columns[k].bytes, reference.columns[k].bytes);
      EXPECT_EQ(t.columns[k].offsets, reference.columns[k].offsets);
    }
    EXPECT_EQ(t.unmatched(), reference.unmatched());
    ASSERT_EQ(t.stops.size(), reference.stops.size());
    for (std::size_t s = 0; s < t.stops.size(); ++s) EXPECT_EQ(t.stops[s].diagnostic, reference.stops[s].diagnostic);
  }
}

TEST(TableReaderThreads, StopsEveryThreadAtTheFirstUnmatchedLineWhenAsked) {
  const TablePlan plan("%d %lf %s", PatternSyntax::Scanf);
  const std::string input = Lines(30000);
  TableOptions options;
  options.jobs = 8;
  options.chunk_bytes = 512;
  options.stop_at_unmatched = true;
  const Table t = ReadTable(input, "in", plan, options);
  ASSERT_EQ(t.stops.size(), 1u);
  // Index 0 is divisible by 997, so "bad 0" follows the first row. Later chunks hold bad lines
  // too, yet only this earliest one may be reported.
  EXPECT_EQ(t.stops[0].line, 2u);
  EXPECT_EQ(t.matched, 1u);
}

}  // namespace
}  // namespace brindle
