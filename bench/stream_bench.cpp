// Brindle benchmarks - the stream engine: fscanf on TMemoryStream and TFileStream against glibc fscanf

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// The integers, one per line, in a temporary file removed at exit.
const std::string& IntegerFile() {
  static const std::string name = [] {
    char pattern[] = "/tmp/brindle_bench_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
      std::perror("mkstemp");
      std::exit(1);
    }
    const std::string& text = TheInputs().integerLines;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::perror("write");
    close(fd);
    static std::string kept = pattern;
    std::atexit([] { std::remove(kept.c_str()); });
    return std::string(pattern);
  }();
  return name;
}

// glibc's fscanf over a FILE; one call reads one integer, and the stream
// is rewound after the last one.
void GlibcIntegers(benchmark::State& state, FILE* file) {
  const std::size_t count = TheInputs().integers.size();
  std::size_t n = 0;
  const std::uint64_t before = AllocationCount();
  for (auto _ : state) {
    int v = 0;
    std::fscanf(file, "%d", &v);
    benchmark::DoNotOptimize(v);
    if (++n == count) {
      n = 0;
      std::rewind(file);
    }
  }
  Finish(state, before, 1);
}

void BrindleIntegers(benchmark::State& state, brindle::TStream& stream) {
  const std::size_t count = TheInputs().integers.size();
  std::size_t n = 0;
  const std::uint64_t before = AllocationCount();
  for (auto _ : state) {
    int v = 0;
    brindle::fscanf(stream, "%d", {&v});
    benchmark::DoNotOptimize(v);
    if (++n == count) {
      n = 0;
      stream.Seek(0, brindle::soBeginning);
    }
  }
  Finish(state, before, 1);
}

std::unique_ptr<brindle::TMemoryStream> MemoryStreamOfIntegers() {
  auto stream = std::make_unique<brindle::TMemoryStream>();
  const std::string& text = TheInputs().integerLines;
  stream->Write(text.data(), static_cast<std::int32_t>(text.size()));
  stream->Seek(0, brindle::soBeginning);
  return stream;
}

}  // namespace

void RegisterStreamBenchmarks() {
  AddRaw({"stream memory %d", "brindle fscanf TMemoryStream", true}, [](benchmark::State& state) {
    auto stream = MemoryStreamOfIntegers();
    BrindleIntegers(state, *stream);
  });
  AddCheck({"fscanf %d on a TMemoryStream vs strtol",
            [] {
              auto stream = MemoryStreamOfIntegers();
              const TextList& in = TheInputs().integers;
              std::size_t bad = 0;
              for (std::size_t i = 0; i < in.size(); ++i) {
                int v = 0;
                bad += brindle::fscanf(*stream, "%d", {&v}) != 1 ||
                       v != static_cast<int>(std::strtol(in.begin[i], nullptr, 10));
              }
              return bad;
            },
            TheInputs().integers.size()});
  AddRaw({"stream memory %d", "glibc fscanf fmemopen"}, [](benchmark::State& state) {
    const std::string& text = TheInputs().integerLines;
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    GlibcIntegers(state, file);
    std::fclose(file);
  });
  AddRaw({"stream file %d", "brindle fscanf TFileStream", true}, [](benchmark::State& state) {
    brindle::TFileStream stream(IntegerFile().c_str(), brindle::fmOpenRead);
    BrindleIntegers(state, stream);
  });
  AddRaw({"stream file %d", "glibc fscanf FILE"}, [](benchmark::State& state) {
    FILE* file = std::fopen(IntegerFile().c_str(), "r");
    GlibcIntegers(state, file);
    std::fclose(file);
  });
}

}  // namespace bench
