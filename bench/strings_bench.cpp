// Brindle benchmarks - what sharing a string costs: one copy and one destruction of an AnsiString

#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// Copies are made into, and destroyed from, a batch of raw slots; only one of
// the two steps is timed, the other runs with the clock paused. A batch this
// size makes the pause's own cost a small fraction of a nanosecond per string
// and still fits the level-1 cache.
constexpr std::size_t Batch = 4096;

// A report line's length: long enough that std::string keeps it on the heap.
constexpr const char* SampleText = "The input string was \"12.5 apples\"";

template <typename T>
class Slots {
 public:
  Slots() : raw_(static_cast<T*>(::operator new(sizeof(T) * Batch, std::align_val_t(alignof(T))))) {}
  ~Slots() { ::operator delete(raw_, std::align_val_t(alignof(T))); }
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;

  void CopyIn(const T& original) {
    for (std::size_t i = 0; i < Batch; ++i) new (raw_ + i) T(original);
    benchmark::ClobberMemory();
  }
  void Destroy() {
    for (std::size_t i = 0; i < Batch; ++i) raw_[i].~T();
    benchmark::ClobberMemory();
  }

 private:
  T* raw_;
};

// The batch's time and the allocations of its timed step, per string.
void FinishBatch(benchmark::State& state, std::uint64_t timedAllocations) {
  const double strings = static_cast<double>(state.iterations()) * Batch;
  state.counters["allocs/call"] = strings > 0 ? static_cast<double>(timedAllocations) / strings : 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(strings));
}

// A copy of a string that stays alive: for the shared strings one more
// reference to the same block.
template <typename T>
void AddCopy(const Entry& entry, T original) {
  AddRaw(entry, [original = std::move(original)](benchmark::State& state) {
    Slots<T> slots;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
      const std::uint64_t before = AllocationCount();
      slots.CopyIn(original);
      allocations += AllocationCount() - before;
      state.PauseTiming();
      slots.Destroy();
      state.ResumeTiming();
    }
    FinishBatch(state, allocations);
  });
}

// The destruction of a copy while the original lives on: for the shared
// strings one reference given back, the block kept.
template <typename T>
void AddDestroy(const Entry& entry, T original) {
  AddRaw(entry, [original = std::move(original)](benchmark::State& state) {
    Slots<T> slots;
    for (auto _ : state) {
      state.PauseTiming();
      slots.CopyIn(original);
      state.ResumeTiming();
      slots.Destroy();
    }
    FinishBatch(state, 0);
  });
}

}  // namespace

void RegisterStringBenchmarks() {
  const Entry copy{"string copy", "brindle AnsiString", true, Batch};
  AddCopy(copy, brindle::AnsiString(SampleText));
  AddCopy({copy.workload, "std::shared_ptr<std::string>", false, Batch}, std::make_shared<std::string>(SampleText));
  AddCopy({copy.workload, "std::string", false, Batch}, std::string(SampleText));

  const Entry destroy{"string destroy", "brindle AnsiString", true, Batch};
  AddDestroy(destroy, brindle::AnsiString(SampleText));
  AddDestroy({destroy.workload, "std::shared_ptr<std::string>", false, Batch},
             std::make_shared<std::string>(SampleText));
  AddDestroy({destroy.workload, "std::string", false, Batch}, std::string(SampleText));
}

}  // namespace bench
