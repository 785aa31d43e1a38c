// Brindle benchmarks - the stream engine: fscanf on TMemoryStream, TFileStream and THandleStream against glibc fscanf

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// The file workload: 1e6 random 32-bit integers, one per line, read value by
// value from one file by every implementation.
constexpr std::size_t FileValueCount = 1000000;

const std::string& FileIntegerLines() {
  static const std::string text = [] {
    std::mt19937_64 random(20270114);
    std::uniform_int_distribution<std::int32_t> value(INT32_MIN, INT32_MAX);
    std::string lines;
    for (std::size_t i = 0; i < FileValueCount; ++i) lines += std::to_string(value(random)) + '\n';
    return lines;
  }();
  return text;
}

// Writes text to a temporary file removed at exit; returns its name.
std::string TemporaryFileOf(const std::string& text) {
  char name[] = "/tmp/brindle_bench_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::perror("write");
  close(fd);
  static std::vector<std::string> made;
  if (made.empty())
    std::atexit([] {
      for (const std::string& file : made) std::remove(file.c_str());
    });
  made.push_back(name);
  return name;
}

const std::string& IntegerFile() {
  static const std::string name = TemporaryFileOf(FileIntegerLines());
  return name;
}

// glibc's fscanf over a FILE; one call reads one integer, and the stream
// is rewound after the last one.
void GlibcIntegers(benchmark::State& state, FILE* file, std::size_t count) {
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

void BrindleIntegers(benchmark::State& state, brindle::TStream& stream, std::size_t count) {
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

std::unique_ptr<brindle::TMemoryStream> MemoryStreamOf(const std::string& text) {
  auto stream = std::make_unique<brindle::TMemoryStream>();
  stream->Write(text.data(), static_cast<std::int32_t>(text.size()));
  stream->Seek(0, brindle::soBeginning);
  return stream;
}

// How many of the file's values fscanf on stream reads differently from strtol.
std::size_t FileMismatches(brindle::TStream& stream) {
  const std::string& text = FileIntegerLines();
  std::size_t bad = 0;
  const char* cursor = text.c_str();
  for (std::size_t i = 0; i < FileValueCount; ++i) {
    char* end = nullptr;
    const long expected = std::strtol(cursor, &end, 10);
    cursor = end;
    int v = 0;
    bad += brindle::fscanf(stream, "%d", {&v}) != 1 || v != static_cast<int>(expected);
  }
  return bad;
}

// Numbers glued by their signs, "+1234-56+789...": random 32-bit values,
// each with its sign and none with a blank. A number's field, collected from
// the characters a number may hold, runs on into all the numbers after it,
// so here each call must cost its own number and a bounded look-ahead, not
// the rest of the run.
const std::string& GluedSignText(std::size_t count) {
  static std::map<std::size_t, std::string> texts;
  std::string& text = texts[count];
  if (text.empty()) {
    std::mt19937_64 random(20270102);
    std::uniform_int_distribution<std::int32_t> value(INT32_MIN, INT32_MAX);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t v = value(random);
      text += (v < 0 ? "" : "+") + std::to_string(v);
    }
  }
  return text;
}

// The sizes the glued-sign workload runs at, from 1e4 to 1e6 numbers: the
// time per value must not grow with the run.
struct GluedSize {
  const char* label;
  std::size_t count;
};
constexpr GluedSize GluedSizes[] = {{"10k", 10000}, {"100k", 100000}, {"1M", 1000000}};

void RegisterGluedSignBenchmarks() {
  for (const GluedSize size : GluedSizes) {
    const std::string workload = std::string("glued %d ") + size.label;
    AddRaw({workload, "brindle fscanf TMemoryStream", true}, [size](benchmark::State& state) {
      auto stream = MemoryStreamOf(GluedSignText(size.count));
      BrindleIntegers(state, *stream, size.count);
    });
    AddRaw({workload, "brindle fscanf TFileStream", true}, [size](benchmark::State& state) {
      static std::map<std::size_t, std::string> files;
      std::string& name = files[size.count];
      if (name.empty()) name = TemporaryFileOf(GluedSignText(size.count));
      brindle::TFileStream stream(name.c_str(), brindle::fmOpenRead);
      BrindleIntegers(state, stream, size.count);
    });
    AddRaw({workload, "glibc fscanf fmemopen"}, [size](benchmark::State& state) {
      const std::string& text = GluedSignText(size.count);
      FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
      GlibcIntegers(state, file, size.count);
      std::fclose(file);
    });
  }
  AddCheck({"fscanf %d over 1e5 numbers glued by their signs vs strtol",
            [] {
              const std::string& text = GluedSignText(100000);
              auto stream = MemoryStreamOf(text);
              std::size_t bad = 0;
              const char* cursor = text.c_str();
              for (std::size_t i = 0; i < 100000; ++i) {
                char* end = nullptr;
                const long expected = std::strtol(cursor, &end, 10);
                cursor = end;
                int v = 0;
                bad += brindle::fscanf(*stream, "%d", {&v}) != 1 || v != static_cast<int>(expected) ||
                       stream->Position() != cursor - text.c_str();
              }
              return bad;
            },
            100000});
}

}  // namespace

void RegisterStreamBenchmarks() {
  AddRaw({"stream memory %d", "brindle fscanf TMemoryStream", true}, [](benchmark::State& state) {
    auto stream = MemoryStreamOf(TheInputs().integerLines);
    BrindleIntegers(state, *stream, TheInputs().integers.size());
  });
  AddCheck({"fscanf %d on a TMemoryStream vs strtol",
            [] {
              auto stream = MemoryStreamOf(TheInputs().integerLines);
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
    GlibcIntegers(state, file, TheInputs().integers.size());
    std::fclose(file);
  });

  // The file of 1e6 integers: the buffered file stream, a THandleStream over
  // a descriptor of the same file, glibc on a FILE, and Brindle on a memory
  // stream holding the same bytes.
  AddRaw({"stream file %d", "brindle fscanf TFileStream", true}, [](benchmark::State& state) {
    brindle::TFileStream stream(IntegerFile().c_str(), brindle::fmOpenRead);
    BrindleIntegers(state, stream, FileValueCount);
  });
  AddCheck({"fscanf %d on a TFileStream of 1e6 integers vs strtol",
            [] {
              brindle::TFileStream stream(IntegerFile().c_str(), brindle::fmOpenRead);
              return FileMismatches(stream);
            },
            FileValueCount});
  AddRaw({"stream file %d", "brindle fscanf THandleStream"}, [](benchmark::State& state) {
    const int fd = open(IntegerFile().c_str(), O_RDONLY | O_CLOEXEC);
    {
      brindle::THandleStream stream(fd);
      BrindleIntegers(state, stream, FileValueCount);
    }
    close(fd);
  });
  AddRaw({"stream file %d", "glibc fscanf FILE"}, [](benchmark::State& state) {
    FILE* file = std::fopen(IntegerFile().c_str(), "r");
    GlibcIntegers(state, file, FileValueCount);
    std::fclose(file);
  });
  AddRaw({"stream file %d", "brindle fscanf TMemoryStream"}, [](benchmark::State& state) {
    auto stream = MemoryStreamOf(FileIntegerLines());
    BrindleIntegers(state, *stream, FileValueCount);
  });

  RegisterGluedSignBenchmarks();
}

}  // namespace bench
