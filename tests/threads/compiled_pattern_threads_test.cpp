// Tests of one compiled pattern shared by eight threads: each run gives what it gives alone, and copies come and go.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "brindle/brindle.h"

namespace brindle {
namespace {

// Runs two compiled patterns, one per syntax, over the same numbered records, first on one thread
// and then on eight at once, and compares the results as text. The single-threaded texts are
// finished before any thread starts and are only read afterwards, so they need no lock.
constexpr int ThreadCount = 8;
constexpr int Rounds = 2000;

// One record's scan under both patterns, written down.
std::string Record(const CompiledPattern& scanf, const CompiledPattern& deformat, int i) {
  // Record 100 is "100 100.5 w3". The word has at most three characters, well within the 15 that
  // %15s may store beside the ending zero.
  const std::string line = std::to_string(i) + " " + std::to_string(i) + ".5 w" + std::to_string(i % 97);
  std::int32_t n = 0;
  double x = 0;
  char word[16] = {};
  void* const out[] = {&n, &x, word};
  const PatternStop s = scanf.Scan(line, out);
  std::int32_t m = 0;
  Extended y = 0;
  char text[16] = {};
  // Destinations pair with directives by position and type: %f here fills an Extended, where %lf
  // above fills a double.
  const TVarRec list[] = {TVarRec::FromPointer(&m), TVarRec::FromPointer(&y), TVarRec::FromPointer(text)};
  const PatternStop d = deformat.DeFormat(line, list, TFormatSettings{'.', ',', AnsiString("$"), 0, 0, 2});
  return std::to_string(s.count) + ":" + std::to_string(n) + ":" + std::to_string(x) + ":" + word + ":" +
         std::to_string(s.input_stop) + "|" + std::to_string(d.count) + ":" + std::to_string(m) + ":" +
         std::to_string(static_cast<double>(y)) + ":" + text + ":" + std::to_string(d.pattern_stop);
}

TEST(CompiledPatternThreads, OnePatternRunsOnEightThreadsAsItRunsOnOne) {
  const CompiledPattern scanf("%d %lf %15s", PatternSyntax::Scanf);
  const CompiledPattern deformat("%d %f %15s", PatternSyntax::DeFormat);
  std::vector<std::string> expected;
  for (int i = 0; i < Rounds; ++i) expected.push_back(Record(scanf, deformat, i));

  // Each thread writes only its own element and the vector never grows, so the counters need no
  // lock.
  std::vector<int> mismatches(ThreadCount, 0);
  std::latch start(ThreadCount);
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&, t] {
      // Holds each thread until all eight have arrived, so that their runs overlap.
      start.arrive_and_wait();
      for (int i = 0; i < Rounds; ++i) {
        // Copies made and dropped on every thread share the one reading.
        const CompiledPattern mine = (i % 2 == 0) ? scanf : CompiledPattern(scanf);
        if (Record(mine, deformat, i) != expected[static_cast<std::size_t>(i)])
          ++mismatches[static_cast<std::size_t>(t)];
      }
    });
  }
  // Joining comes first: the threads use this function's locals by reference, and the counters are
  // final only once they end.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < ThreadCount; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace brindle
