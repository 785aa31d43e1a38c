// brindle-scan - chunks scanned on worker threads and handed back in input order
#include "cli/chunk_pipeline.h"

namespace brindle::cli {

ChunkPipeline::ChunkPipeline(unsigned jobs, ScanFunction scan) : jobs_(jobs == 0 ? 1 : jobs), scan_(std::move(scan)) {
  const std::size_t window = jobs_ == 1 ? 1 : 2 * std::size_t{jobs_};
  slots_.resize(window);
  states_.assign(window, State::Free);
  if (jobs_ > 1) {
    threads_.reserve(jobs_);
    for (unsigned k = 0; k < jobs_; ++k) threads_.emplace_back([this, k] { Work(k); });
  }
}

ChunkPipeline::~ChunkPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ChunkPipeline::Work(unsigned worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [this] { return stopping_ || taken_ < queued_; });
    if (stopping_) return;
    const std::size_t k = static_cast<std::size_t>(taken_++ % slots_.size());
    states_[k] = State::Scanning;
    lock.unlock();
    ChunkWork& work = slots_[k];
    try {
      scan_(worker, work);
    } catch (...) {
      work.Failure = std::current_exception();
    }
    lock.lock();
    states_[k] = State::Done;
    workDone_.notify_all();
  }
}

void ChunkPipeline::Run(const std::function<bool(Chunk&)>& next, const std::function<void(ChunkWork&)>& emit,
                        const std::function<bool()>& inputWaits) {
  const std::size_t window = slots_.size();
  const auto emitSlot = [&](ChunkWork& work) {
    if (work.Failure) std::rethrow_exception(std::exchange(work.Failure, nullptr));
    emit(work);
  };

  if (threads_.empty()) {
    // A failure to read leaves this loop, after the chunks before it.
    ChunkWork& work = slots_[0];
    while (next(work.Input)) {
      work.Output.Clear();
      try {
        scan_(0, work);
      } catch (...) {
        work.Failure = std::current_exception();
      }
      emitSlot(work);
    }
    return;
  }

  std::uint64_t emitted = 0;
  bool exhausted = false;
  std::exception_ptr readFailure;
  try {
    for (;;) {
      // Queue chunks while the window has room, and the input has more
      // without waiting while chunks are out. A failure to read ends the
      // input; the chunks read before it are still scanned and emitted.
      while (!exhausted && queued_ - emitted < window && (queued_ == emitted || !inputWaits || !inputWaits())) {
        ChunkWork& work = slots_[static_cast<std::size_t>(queued_ % window)];
        bool more = false;
        try {
          more = next(work.Input);
        } catch (...) {
          readFailure = std::current_exception();
        }
        if (!more) {
          exhausted = true;
          break;
        }
        work.Output.Clear();
        {
          std::lock_guard lock(mutex_);
          states_[static_cast<std::size_t>(queued_ % window)] = State::Queued;
          ++queued_;
        }
        workReady_.notify_one();
      }
      if (emitted == queued_) break;

      // Emit the oldest once it is scanned.
      const std::size_t k = static_cast<std::size_t>(emitted % window);
      {
        std::unique_lock lock(mutex_);
        workDone_.wait(lock, [&] { return states_[k] == State::Done; });
      }
      emitSlot(slots_[k]);
      {
        std::lock_guard lock(mutex_);
        states_[k] = State::Free;
      }
      ++emitted;
    }
  } catch (...) {
    // Let the workers finish what they hold and take nothing more, then
    // forget the queue, before the caller's input may go away.
    std::unique_lock lock(mutex_);
    for (std::uint64_t k = taken_; k < queued_; ++k) states_[static_cast<std::size_t>(k % window)] = State::Free;
    queued_ = taken_;
    workDone_.wait(lock, [&] {
      for (State s : states_) {
        if (s == State::Scanning) return false;
      }
      return true;
    });
    for (std::size_t k = 0; k < window; ++k) {
      states_[k] = State::Free;
      slots_[k].Failure = nullptr;
    }
    // The next Run starts on a fresh window.
    queued_ = taken_ = 0;
    throw;
  }
  {
    std::lock_guard lock(mutex_);
    queued_ = taken_ = 0;
  }
  if (readFailure) std::rethrow_exception(readFailure);
}

}  // namespace brindle::cli
