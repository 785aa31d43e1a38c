// Brindle benchmarks - record after record through one large buffer: the cursor engines against glibc sscanf with %n

#include <cstdio>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// One call reads one record "<int> <double> <word>"; after the last record
// the cursor goes back to the start. glibc's sscanf measures the rest of its
// input on every call, so its cost per call grows with the bytes left: at the
// larger sizes it only gets through the first records in the time allowed,
// which is exactly where that cost is highest.
void RegisterSize(const char* label, std::size_t bytes) {
  // PrintGoals looks rows up by this exact text, such as "cursor 1MB", so a label changed here
  // must change there too; otherwise the goal prints as not measured.
  const std::string workload = std::string("cursor ") + label;
  [[maybe_unused]] const std::size_t valuesPerCall = 3;
  // AddRaw rather than Add, because the buffer and the cursor must be set up outside the timed
  // loop. This row comes first, so PrintTable takes it as the reference for the other rows of the
  // same size.
  AddRaw({workload, "brindle sscanfCore", true, 3}, [bytes](benchmark::State& state) {
    const RecordBuffer& b = MixedBuffer(bytes);
    int i = 0;
    double d = 0;
    char word[256];
    void* const destinations[] = {&i, &d, word};
    const char* input = b.text.c_str();
    std::size_t record = 0;
    // Read after MixedBuffer has returned, so that building the buffer on first use is not counted
    // as allocations of the calls.
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) {
      // Set afresh for every call, so each one starts at the first conversion. The input pointer
      // lives outside the loop instead, because the call itself moves it on to the next record.
      const char* pattern = "%d %lf %s";
      brindle::sscanfCore(input, pattern, destinations);
      benchmark::DoNotOptimize(word);
      if (++record == b.records) {
        record = 0;
        input = b.text.c_str();
      }
    }
    Finish(state, before, 3);
  });
  AddRaw({workload, "brindle DeFormatCore", true, 3}, [bytes](benchmark::State& state) {
    const RecordBuffer& b = MixedBuffer(bytes);
    int i = 0;
    double d = 0;
    char word[256];
    const brindle::TVarRec destinations[] = {brindle::TVarRec::FromPointer(&i), brindle::TVarRec::FromPointer(&d),
                                             brindle::TVarRec::FromPointer(word)};
    const char* const start = b.text.c_str();
    // The end stays fixed while input advances, so end - input is the length still unread on each
    // call.
    const char* const end = start + b.text.size();
    const char* input = start;
    std::size_t record = 0;
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) {
      const char* pattern = "%d %lf %s";
      // 9 is the length of "%d %lf %s" and must change with the pattern.
      brindle::DeFormatCore(input, static_cast<std::int32_t>(end - input), pattern, 9, destinations, '.', ',');
      benchmark::DoNotOptimize(word);
      if (++record == b.records) {
        record = 0;
        input = start;
      }
    }
    Finish(state, before, 3);
  });
  AddRaw({workload, "glibc sscanf %n", false, 3}, [bytes](benchmark::State& state) {
    const RecordBuffer& b = MixedBuffer(bytes);
    int i = 0, used = 0;
    double d = 0;
    char word[256];
    const char* input = b.text.c_str();
    std::size_t record = 0;
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) {
      ::sscanf(input, "%d %lf %s%n", &i, &d, word, &used);
      // %n stores the characters consumed since input, so adding it lands just after the word. The
      // newline left there is white space, which the next %d skips.
      input += used;
      benchmark::DoNotOptimize(word);
      if (++record == b.records) {
        record = 0;
        input = b.text.c_str();
      }
    }
    Finish(state, before, 3);
  });
}

// How many records of the 1 MB buffer read(input, end, i, d, word) does not
// read whole as glibc's sscanf reads them: three values stored, the integer
// and the word as glibc's, and the cursor just after the record.
template <class Read>
std::size_t RecordsNotReadWhole(Read read) {
  const RecordBuffer& b = MixedBuffer(1 << 20);
  const char* input = b.text.c_str();
  const char* const end = input + b.text.size();
  std::size_t bad = 0;
  for (std::size_t r = 0; r < b.records; ++r) {
    int i = 0, pi = 0, used = 0;
    double d = 0, pd = 0;
    char word[256] = {}, pword[256] = {};
    ::sscanf(input, "%d %lf %s%n", &pi, &pd, pword, &used);
    const char* expected = input + used;
    bad += read(input, end, i, d, word) != 3 || input != expected || i != pi || std::string_view(word) != pword;
    input = expected;
  }
  return bad;
}

void RegisterChecks() {
  AddCheck({"sscanfCore over the 1 MB buffer: records not read whole",
            [] {
              return RecordsNotReadWhole([](const char*& input, const char*, int& i, double& d, char* word) {
                void* const destinations[] = {&i, &d, word};
                const char* pattern = "%d %lf %s";
                return brindle::sscanfCore(input, pattern, destinations);
              });
            },
            MixedBuffer(1 << 20).records});
  AddCheck({"DeFormatCore over the 1 MB buffer: records not read whole",
            [] {
              return RecordsNotReadWhole([](const char*& input, const char* end, int& i, double& d, char* word) {
                const brindle::TVarRec destinations[] = {brindle::TVarRec::FromPointer(&i),
                                                         brindle::TVarRec::FromPointer(&d),
                                                         brindle::TVarRec::FromPointer(word)};
                const char* pattern = "%d %lf %s";
                return brindle::DeFormatCore(input, static_cast<std::int32_t>(end - input), pattern, 9, destinations,
                                             '.', ',');
              });
            },
            MixedBuffer(1 << 20).records});
}

}  // namespace

void RegisterCursorBenchmarks() {
  RegisterChecks();
  RegisterSize("1KB", std::size_t{1} << 10);
  RegisterSize("1MB", std::size_t{1} << 20);
  RegisterSize("10MB", std::size_t{10} << 20);
  // Uses the same test as main does when it picks "100MB" or "10MB" for the growth goal, so the
  // row that goal names is registered.
  if (LargeBuffersEnabled()) RegisterSize("100MB", std::size_t{100} << 20);
}

}  // namespace bench
