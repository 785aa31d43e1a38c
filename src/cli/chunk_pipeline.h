// brindle-scan - chunks scanned on worker threads and handed back in input order
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/input_source.h"
#include "cli/line_scanner.h"
#include "cli/output_buffer.h"

namespace brindle::cli {

// A line of a chunk that did not match, kept for its diagnostic.
struct StoppedLine {
  std::uint64_t LineIndex = 0;  // within the chunk, from 0
  std::size_t LineOffset = 0;   // where the line starts in the chunk's bytes
  std::size_t LineLength = 0;
  std::size_t RecordsOffset = 0;  // how much of the chunk's records come before it
  bool TooLong = false;           // longer than the limit, so not scanned
  LineResult Result;
};

// What scanning one chunk gave.
struct ChunkOutput {
  OutputBuffer Records;
  std::vector<StoppedLine> Stopped;
  std::vector<std::size_t> LineRecords;  // for the first lines: how much of Records comes before each
  std::uint64_t Lines = 0;
  std::uint64_t Matched = 0;

  void Clear() noexcept {
    Records.Clear();
    Stopped.clear();
    LineRecords.clear();
    Lines = Matched = 0;
  }
};

// One chunk on its way through the pipeline. On a cache line of its own:
// a worker updates its output line after line while others work on the
// neighbouring chunks.
struct alignas(64) ChunkWork {
  Chunk Input;
  ChunkOutput Output;
  std::exception_ptr Failure;  // what scanning it threw, handed on in order
};

// Scans chunks on a fixed set of worker threads while the calling thread
// reads the next chunks and emits finished ones, in input order. At most
// 2 x jobs chunks are in flight, so memory is bounded by that many chunks
// and their outputs, whatever the input's size. With one job everything
// runs on the calling thread.
class ChunkPipeline {
 public:
  // scan(worker, work) fills work.Output from work.Input; worker numbers
  // run from 0 to jobs - 1, one per thread, so a worker's state needs no lock.
  using ScanFunction = std::function<void(unsigned worker, ChunkWork& work)>;
  ChunkPipeline(unsigned jobs, ScanFunction scan);
  ~ChunkPipeline();
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  // Runs until next returns false: next(chunk) fills a chunk (or throws),
  // emit(work) receives each scanned chunk in order. When inputWaits() says
  // that next would wait for its input, every chunk read so far is emitted
  // first, so a slow input's lines come out as they arrive. What next
  // throws is rethrown after the chunks it gave before were emitted. A scan
  // that threw is rethrown at its turn to be emitted. Whatever emit throws
  // is rethrown at once. Either way no worker touches a chunk any more by
  // then, so the input behind the chunks may go away.
  void Run(const std::function<bool(Chunk&)>& next, const std::function<void(ChunkWork&)>& emit,
           const std::function<bool()>& inputWaits = {});

 private:
  enum class State : std::uint8_t { Free, Queued, Scanning, Done };
  void Work(unsigned worker);

  unsigned jobs_;
  ScanFunction scan_;
  std::vector<ChunkWork> slots_;
  std::vector<State> states_;
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable workDone_;
  std::uint64_t queued_ = 0;  // chunks handed to the workers so far
  std::uint64_t taken_ = 0;   // chunks a worker has taken
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace brindle::cli
