// Tests of the chunk pipeline: every chunk scanned once and emitted in input order, whatever the threads; failures handed on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/chunk_pipeline.h"

namespace brindle::cli {
namespace {

// Chunks numbered 0 to count-1; the scan writes the number into the
// records, after a pause that varies, so that chunks finish out of order.
struct Numbered {
  int count;
  int next = 0;
  std::vector<std::string> texts;

  explicit Numbered(int n) : count(n) {
    for (int k = 0; k < n; ++k) texts.push_back(std::to_string(k) + ";");
  }
  bool operator()(Chunk& chunk) {
    if (next == count) return false;
    chunk.Bytes = texts[static_cast<std::size_t>(next)];
    chunk.Offset = static_cast<std::uint64_t>(next++);
    return true;
  }
};

void ScanNumber(unsigned, ChunkWork& work) {
  std::this_thread::sleep_for(std::chrono::microseconds((work.Input.Offset * 7919) % 300));
  work.Output.Records.Append(work.Input.Bytes);
  work.Output.Lines = 1;
}

TEST(ChunkPipeline, EmitsEveryChunkOnceInInputOrderForAnyNumberOfJobs) {
  std::string expected;
  for (int k = 0; k < 200; ++k) expected += std::to_string(k) + ";";
  for (const unsigned jobs : {1u, 2u, 3u, 8u, 16u}) {
    ChunkPipeline pipeline(jobs, ScanNumber);
    for (int run = 0; run < 2; ++run) {  // a pipeline serves one input after another
      Numbered next(200);
      std::string emitted;
      pipeline.Run(next, [&](ChunkWork& work) { emitted += work.Output.Records.View(); });
      EXPECT_EQ(emitted, expected) << jobs << " jobs, run " << run;
    }
  }
}

TEST(ChunkPipeline, HandsOnAScanFailureAtItsTurnAndStopsCleanly) {
  for (const unsigned jobs : {1u, 4u}) {
    ChunkPipeline pipeline(jobs, [](unsigned worker, ChunkWork& work) {
      if (work.Input.Offset == 37) throw std::runtime_error("chunk 37 failed");
      ScanNumber(worker, work);
    });
    Numbered next(100);
    int emitted = 0;
    try {
      pipeline.Run(next, [&](ChunkWork&) { ++emitted; });
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "chunk 37 failed");
    }
    EXPECT_EQ(emitted, 37) << jobs << " jobs";
    // And it serves the next input as if nothing had happened.
    Numbered again(10);
    int later = 0;
    pipeline.Run(again, [&](ChunkWork&) { ++later; });
    EXPECT_EQ(later, 10);
  }
}

TEST(ChunkPipeline, EmitsTheChunksReadBeforeAReadFailureThenHandsItOn) {
  for (const unsigned jobs : {1u, 4u}) {
    ChunkPipeline pipeline(jobs, ScanNumber);
    Numbered numbered(5);
    const auto next = [&](Chunk& chunk) {
      if (numbered.next == 5) throw std::runtime_error("read failed");
      return numbered(chunk);
    };
    std::string emitted;
    EXPECT_THROW(pipeline.Run(next, [&](ChunkWork& work) { emitted += work.Output.Records.View(); }),
                 std::runtime_error);
    EXPECT_EQ(emitted, "0;1;2;3;4;") << jobs << " jobs";
  }
}

TEST(ChunkPipeline, EmitsEveryChunkReadSoFarBeforeItReadsAnInputThatWaits) {
  // Chunks 10 to 19 come from an input that waits before each of them, as a
  // pipe between lines does: all before one are out before it is read.
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    ChunkPipeline pipeline(jobs, ScanNumber);
    Numbered numbered(30);
    int emitted = 0;
    const auto next = [&](Chunk& chunk) {
      if (numbered.next >= 10 && numbered.next < 20) {
        EXPECT_EQ(emitted, numbered.next);
      }
      return numbered(chunk);
    };
    const auto waits = [&] { return numbered.next >= 10 && numbered.next < 20; };
    std::string out;
    pipeline.Run(
        next,
        [&](ChunkWork& work) {
          ++emitted;
          out += work.Output.Records.View();
        },
        waits);
    EXPECT_EQ(emitted, 30);
    EXPECT_EQ(out.substr(0, 6), "0;1;2;");
  }
}

}  // namespace
}  // namespace brindle::cli
