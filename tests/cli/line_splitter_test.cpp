// Tests of the line splitter and the chunk cutter: line ends, the last line, chunks of whole lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/line_splitter.h"

namespace brindle::cli {
namespace {

// NextLine moves pos past the line and its end, which is what drives the loop. Since the loop
// stops once pos reaches the size, empty input gives no lines and a final "\n" adds no empty line
// after it.
std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < bytes.size();) out.emplace_back(NextLine(bytes, pos));
  return out;
}

TEST(LineSplitter, CutsAtLfAndCrLfKeepingLoneCrAndTheLastLineWithoutAnEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A CR is dropped only when an LF follows it directly: "a\r\n" gives "a", while "a\rb\n" and
  // "a\r" keep theirs.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"a\r", {"a\r"}},
      {"\r\n\r\n", {"", ""}},
      {"x\n\n\ny", {"x", "", "", "y"}},
      {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Lines(c.bytes), c.lines);
  }
}

TEST(LineSplitter, EndsEveryChunkJustAfterALineEndPastItsNominalSize) {
  struct Case {
    std::string bytes;
    std::size_t from, nominal, end;
  };
  // The line ends sit at offsets 4, 7 and 12, so a chunk can end at 5, 8 or 13. From 0 with
  // nominal 6 the chunk reaches past 5, the next LF is at 7, and the end is 8. The end is an
  // offset into all the bytes, not a length from the start of the chunk.
  const Case cases[] = {
      {"aaaa\nbb\ncccc\n", 0, 3, 5},  // the first line is longer than the chunk: held whole
      {"aaaa\nbb\ncccc\n", 0, 5, 5},  // the line end is the chunk's last byte
      {"aaaa\nbb\ncccc\n", 0, 6, 8},    {"aaaa\nbb\ncccc\n", 5, 1, 8},
      {"aaaa\nbb\ncccc\n", 8, 2, 13},   {"aaaa\nbb\ncccc", 8, 2, 12},  // no line end after: the rest
      {"aaaa\nbb\ncccc\n", 0, 100, 13}, {"a\nb\n", 0, 0, 2},           // a nominal size of 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " from " + std::to_string(c.from) + " nominal " + std::to_string(c.nominal));
    EXPECT_EQ(ChunkEnd(c.bytes, c.from, c.nominal), c.end);
  }
}

TEST(LineSplitter, ChunksOfAnySizeHoldTheSameLinesAsTheWhole) {
  std::string bytes;
  // Line lengths run from 0 to 16 and every fifth line ends in CR LF, so the cuts meet empty lines
  // and both kinds of line end.
  for (int k = 0; k < 300; ++k) bytes += std::string(static_cast<std::size_t>(k % 17), 'x') + (k % 5 ? "\n" : "\r\n");
  bytes += "tail";
  const std::vector<std::string> whole = Lines(bytes);
  for (std::size_t nominal : {1, 2, 7, 64, 1000, 100000}) {
    std::vector<std::string> joined;
    for (std::size_t from = 0; from < bytes.size();) {
      const std::size_t end = ChunkEnd(bytes, from, nominal);
      // An end that did not move forward would keep this loop running forever, so it stops the
      // test.
      ASSERT_GT(end, from);
      ASSERT_TRUE(end == bytes.size() || bytes[end - 1] == '\n');
      for (std::string& line : Lines(std::string_view(bytes).substr(from, end - from))) joined.push_back(line);
      from = end;
    }
    EXPECT_EQ(joined, whole) << "nominal " << nominal;
  }
}

// Counts the bytes up to and including the last LF: "a\nbc" gives 2, and the "bc" after it is a
// line still unfinished.
TEST(LineSplitter, WholeLinesLengthEndsAtTheLastLineEnd) {
  EXPECT_EQ(WholeLinesLength(""), 0u);
  EXPECT_EQ(WholeLinesLength("abc"), 0u);
  EXPECT_EQ(WholeLinesLength("a\nbc"), 2u);
  EXPECT_EQ(WholeLinesLength("a\nb\n"), 4u);
}

}  // namespace
}  // namespace brindle::cli
