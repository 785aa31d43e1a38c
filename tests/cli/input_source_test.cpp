// Tests of reading inputs: files and streams cut into chunks of whole lines, and inputs that cannot be read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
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

TEST(InputSource, CutsARegularFileIntoChunksOfWholeLines) {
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
  // A stream hands out the whole lines it holds whenever its input waits,
  // so its chunks need not fall where a file's do; they hold whole lines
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

TEST(InputSource, WouldWaitWhileWhatHasArrivedHoldsNoWholeLine) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int saved = ::dup(0);
  ::dup2(fds[0], 0);
  ::close(fds[0]);
  auto input = InputSource::Open("-");
  const auto send = [&](const char* bytes) {
    ASSERT_EQ(::write(fds[1], bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
  };
  EXPECT_TRUE(input->WouldWait());
  send("ab");
  EXPECT_TRUE(input->WouldWait());  // a piece of a line is nothing to hand out
  send("c\nd");
  EXPECT_FALSE(input->WouldWait());
  Chunk chunk;
  ASSERT_TRUE(input->NextChunk(chunk, 1 << 20));
  EXPECT_EQ(chunk.Bytes, "abc\n");
  EXPECT_TRUE(input->WouldWait());
  send("e\n");
  EXPECT_FALSE(input->WouldWait());
  ASSERT_TRUE(input->NextChunk(chunk, 1 << 20));
  EXPECT_EQ(chunk.Bytes, "de\n");
  ::close(fds[1]);
  EXPECT_FALSE(input->WouldWait());  // the end: nothing to wait for
  EXPECT_FALSE(input->NextChunk(chunk, 1 << 20));
  ::dup2(saved, 0);
  ::close(saved);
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

TEST(InputSource, GivesEachLineTooLongToHoldAsAChunkOfItsOwnWithoutItsBytes) {
  // A limit of 1000: a line of 1001 bytes with a CR before its end is a line of 1000.
  const std::string bytes = "ab\n" + std::string(200000, 'x') + "\ncd\n" + std::string(1000, 'y') + "\r\nef\n" +
                            std::string(300000, 'z');
  for (const std::size_t nominal : {1u, 3u, 4096u, 65536u}) {
    SCOPED_TRACE(nominal);
    const TempFile file(bytes);
    auto input = InputSource::Open(file.Path(), 1000);
    std::string seen;
    Chunk chunk;
    while (input->NextChunk(chunk, nominal)) {
      if (chunk.LineTooLong) {
        EXPECT_TRUE(chunk.Bytes.empty());
        seen += "[" + std::to_string(chunk.Offset) + "+" + std::to_string(chunk.SkippedBytes) + "]";
      } else {
        seen += chunk.Bytes;
      }
    }
    EXPECT_EQ(seen, "ab\n[3+200001]cd\n" + std::string(1000, 'y') + "\r\nef\n[201012+300000]");
  }
}

TEST(InputSource, ReportsAFileThatShrankWhileReadOnceTheWholeLinesBeforeTheCutAreOut) {
  std::string bytes;
  for (int k = 10000; k < 20000; ++k) bytes += "line " + std::to_string(k) + "\n";
  const TempFile file(bytes);
  auto input = InputSource::Open(file.Path());
  Chunk chunk;
  ASSERT_TRUE(input->NextChunk(chunk, 1));
  EXPECT_EQ(chunk.Bytes, "line 10000\n");
  // The reader has read ahead, not to the end; the file now ends before what it holds.
  ASSERT_EQ(::truncate(file.Path().c_str(), 2), 0);
  std::string rest;
  try {
    while (input->NextChunk(chunk, 1)) rest += chunk.Bytes;
    ADD_FAILURE() << "no failure";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), "'" + file.Path() +
                                         "' shrank from 110000 to 2 bytes while it was read; only its "
                                         "lines before byte " +
                                         std::to_string(11 + rest.size()) + " were scanned");
  }
  // What came out is the whole lines read before, the piece of one after them dropped.
  EXPECT_GT(rest.size(), 0u);
  EXPECT_EQ(rest.size() % 11, 0u);
  EXPECT_EQ(bytes.substr(11, rest.size()), rest);
}

TEST(InputSource, ReadsAnEmptyFileAsNoChunks) {
  const TempFile file("");
  auto input = InputSource::Open(file.Path());
  EXPECT_EQ(Chunks(*input, 16), "");
}

}  // namespace
}  // namespace brindle::cli
