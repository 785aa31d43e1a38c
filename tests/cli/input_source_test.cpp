// Tests of reading inputs: mapped files and streams cut into chunks of whole lines, and inputs that cannot be read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "cli/input_source.h"
#include "process_runner.h"

namespace brindle::cli {
namespace {

using testing::TempFile;

// The chunks an input gives, joined with '|' between them.
std::string Chunks(InputSource& input, std::size_t nominal) {
  std::string out;
  Chunk chunk;
  std::uint64_t offset = 0;
  while (input.NextChunk(chunk, nominal)) {
    EXPECT_EQ(chunk.Offset, offset);
    offset += chunk.Bytes.size();
    if (!out.empty()) out += '|';
    out += chunk.Bytes;
    input.Done(chunk);
  }
  return out;
}

struct Case {
  std::string bytes;
  std::size_t nominal;
  std::string chunks;
};
const Case Cases[] = {
    {"", 4, ""},
    {"a\nb\nc\n", 1, "a\n|b\n|c\n"},
    {"a\nb\nc\n", 3, "a\nb\n|c\n"},
    {"a\nb\nc", 3, "a\nb\n|c"},
    {"a long line\nx\n", 2, "a long line\n|x\n"},
    {"no line end at all", 4, "no line end at all"},
    {"ab\r\ncd\r\n", 4, "ab\r\n|cd\r\n"},
};

TEST(InputSource, CutsAMappedFileIntoChunksOfWholeLines) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.bytes);
    const TempFile file(c.bytes);
    auto input = InputSource::Open(file.Path());
    EXPECT_EQ(input->Name(), file.Path());
    EXPECT_EQ(input->Size().value_or(0), c.bytes.size());
    EXPECT_EQ(Chunks(*input, c.nominal), c.chunks);
  }
}

TEST(InputSource, CutsAStreamIntoChunksOfWholeLinesHoweverItsReadsFall) {
  // A stream fills a chunk's buffer before it cuts it at its last line end,
  // so its chunks need not fall where a mapping's do; they hold whole lines
  // and, together, all of the input.
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.bytes);
    // A pipe written a byte at a time: every read returns a piece of a line.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
      for (const char b : c.bytes) {
        ASSERT_EQ(::write(fds[1], &b, 1), 1);
      }
      ::close(fds[1]);
    });
    const int saved = ::dup(0);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    auto input = InputSource::Open("-");
    EXPECT_EQ(input->Name(), "(standard input)");
    EXPECT_FALSE(input->Size().has_value());
    std::vector<std::string> chunks;
    Chunk chunk;
    while (input->NextChunk(chunk, c.nominal)) chunks.emplace_back(chunk.Bytes);
    writer.join();
    ::dup2(saved, 0);
    ::close(saved);
    std::string joined;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      joined += chunks[k];
      EXPECT_FALSE(chunks[k].empty());
      if (k + 1 < chunks.size()) {
        EXPECT_EQ(chunks[k].back(), '\n');
      }
    }
    EXPECT_EQ(joined, c.bytes);
  }
}

TEST(InputSource, NamesAnInputThatCannotBeReadAndWhy) {
  struct Refusal {
    std::string path;
    std::string message;
  };
  const Refusal refusals[] = {
      {"/nonexistent/brindle-scan-input", "cannot read '/nonexistent/brindle-scan-input': No such file or directory"},
      {"/", "cannot read '/': Is a directory"},
  };
  for (const Refusal& r : refusals) {
    try {
      InputSource::Open(r.path);
      ADD_FAILURE() << r.path << " opened";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), r.message);
    }
  }
}

TEST(InputSource, ReadsAnEmptyFileAsNoChunks) {
  const TempFile file("");
  auto input = InputSource::Open(file.Path());
  EXPECT_EQ(Chunks(*input, 16), "");
}

}  // namespace
}  // namespace brindle::cli
