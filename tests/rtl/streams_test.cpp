// Tests of the memory and file streams and the errors they raise
#include "brindle/streams.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "brindle/exceptions.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

std::string ContentsOf(const TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a check and expects it to throw E with exactly message.
template <class E, class F>
void ExpectThrowWithMessage(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "nothing was thrown; expected " << message;
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.Message().str()), message);
    EXPECT_STREQ(e.what(), message.c_str());
  }
}

// A stream that takes at most a fixed number of bytes, to show short writes.
class TinyStream : public TMemoryStream {
 public:
  explicit TinyStream(std::int32_t room) : room_(room) {}
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const std::int32_t n = std::min(count, room_);
    room_ -= n;
    return TMemoryStream::Write(buffer, n);
  }

 private:
  std::int32_t room_;
};

// ---------------------------------------------------------------------------
// TMemoryStream

TEST(MemoryStream, GrowsAsItIsWrittenAndReadsBackWhatWasWritten) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    EXPECT_EQ(stream.Write(piece.data(), static_cast<std::int32_t>(piece.size())),
              static_cast<std::int32_t>(piece.size()));
    expected += piece;
  }
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(ContentsOf(stream), expected);

  stream.SetPosition(0);
  std::string back(expected.size(), '\0');
  EXPECT_EQ(stream.Read(back.data(), static_cast<std::int32_t>(back.size()) + 10),
            static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(back, expected);
  char c = 'x';
  EXPECT_EQ(stream.Read(&c, 1), 0);
  EXPECT_EQ(c, 'x');
}

TEST(MemoryStream, SeeksFromEachOriginAndRefusesPositionsBeforeTheBeginning) {
  TMemoryStream stream;
  stream.WriteBuffer("0123456789", 10);
  struct Case {
    std::int64_t offset;
    TSeekOrigin origin;
    std::int64_t expected;
  };
  const Case cases[] = {
      {3, soBeginning, 3}, {2, soCurrent, 5}, {-1, soCurrent, 4}, {-2, soEnd, 8}, {0, soEnd, 10}, {0, soBeginning, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected);
    EXPECT_EQ(stream.Position(), c.expected);
  }
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(-1, soBeginning); }, "Invalid stream position");
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(-11, soEnd); }, "Invalid stream position");
  EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeroBytes) {
  TMemoryStream stream;
  stream.WriteBuffer("ab", 2);
  stream.Seek(3, soEnd);
  stream.WriteBuffer("z", 1);
  EXPECT_EQ(ContentsOf(stream), std::string("ab\0\0\0z", 6));
  char c;
  stream.SetPosition(100);
  EXPECT_EQ(stream.Read(&c, 1), 0);
}

TEST(MemoryStream, WritesItsOwnBytesIntoItselfAsItGrows) {
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  for (int i = 0; i < 6; ++i) stream.WriteBuffer(stream.Memory(), static_cast<std::int32_t>(stream.Size()));
  EXPECT_EQ(stream.Size(), 3 << 6);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "abc";
  EXPECT_EQ(ContentsOf(stream), expected);
  // An overlapping run inside the stream, shifted by one.
  stream.SetPosition(1);
  stream.WriteBuffer(stream.Memory(), 4);
  EXPECT_EQ(ContentsOf(stream).substr(0, 6), "aabcac");
  // And reads into its own bytes, or loads from itself.
  stream.SetPosition(1);
  stream.ReadBuffer(stream.Memory(), 3);
  EXPECT_EQ(ContentsOf(stream).substr(0, 6), "abccac");
  stream.LoadFromStream(stream);
  EXPECT_EQ(stream.Size(), 3 << 6);
  EXPECT_EQ(ContentsOf(stream).substr(0, 6), "abccac");
}

TEST(MemoryStream, SetSizeCutsOrGrowsAndClearEmptiesIt) {
  TMemoryStream stream;
  stream.WriteBuffer("abcdef", 6);
  stream.SetSize(3);
  EXPECT_EQ(ContentsOf(stream), "abc");
  EXPECT_EQ(stream.Position(), 3);
  stream.SetSize(5);
  EXPECT_EQ(ContentsOf(stream), std::string("abc\0\0", 5));
  EXPECT_EQ(stream.Position(), 3);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  ExpectThrowWithMessage<EStreamError>([&] { stream.SetSize(-1); }, "Invalid stream size");
}

TEST(MemoryStream, ReadBufferThrowsWhenTheStreamRunsShort) {
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  stream.SetPosition(1);
  char buffer[4];
  ExpectThrowWithMessage<EReadError>([&] { stream.ReadBuffer(buffer, 4); }, "Stream read error");
  stream.SetPosition(0);
  stream.ReadBuffer(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(MemoryStream, WriteBufferThrowsWhenTheStreamTakesLessThanItIsGiven) {
  TinyStream tiny(2);
  ExpectThrowWithMessage<EWriteError>([&] { tiny.WriteBuffer("abc", 3); }, "Stream write error");
  EXPECT_EQ(ContentsOf(tiny), "ab");
}

TEST(MemoryStream, CopyFromTakesTheWholeSourceForACountOfZero) {
  TMemoryStream source;
  std::string text(200000, 'q');
  text[123456] = 'Z';
  source.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(source, 0), static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(ContentsOf(copy), text);

  source.SetPosition(123455);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(source, 3), 3);
  EXPECT_EQ(ContentsOf(part), "qZq");
  source.SetPosition(source.Size() - 1);
  EXPECT_THROW(part.CopyFrom(source, 2), EReadError);
}

// ---------------------------------------------------------------------------
// TFileStream, in a folder of its own under the temporary directory

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    folder_ = fs::temp_directory_path() /
              ("brindle-streams-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

TEST_F(FileStreamTest, CreatesWritesAndReadsBackARealFile) {
  const std::string path = PathOf("data.bin");
  {
    TFileStream file(path, fmCreate);
    EXPECT_EQ(file.FileName(), path.c_str());
    file.WriteBuffer("hello, world", 12);
    EXPECT_EQ(file.Size(), 12);
    EXPECT_EQ(file.Position(), 12);
    EXPECT_EQ(file.Seek(-5, soEnd), 7);
    file.WriteBuffer("there", 5);
  }
  EXPECT_EQ(ReadWholeFile(path), "hello, there");

  TFileStream file(path, fmOpenRead);
  char buffer[32];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 12);
  EXPECT_EQ(std::string(buffer, 12), "hello, there");
  EXPECT_EQ(file.Read(buffer, 1), 0);
  EXPECT_EQ(file.Seek(-6, soCurrent), 6);
  EXPECT_EQ(file.Read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), " t");
  ExpectThrowWithMessage<EStreamError>([&] { file.Seek(-9, soCurrent); }, "Invalid stream position");
  ExpectThrowWithMessage<EStreamError>([&] { file.Seek(-13, soEnd); }, "Invalid stream position");
  EXPECT_EQ(file.Position(), 8);
}

TEST_F(FileStreamTest, CreateEmptiesAnExistingFile) {
  const std::string path = PathOf("again.txt");
  std::ofstream(path) << "old contents";
  {
    TFileStream file(path, fmCreate);
    EXPECT_EQ(file.Size(), 0);
    file.WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST_F(FileStreamTest, OpenReadWriteKeepsTheContentsAndSetSizeCutsThem) {
  const std::string path = PathOf("rw.txt");
  std::ofstream(path) << "abcdef";
  {
    TFileStream file(path, fmOpenReadWrite);
    EXPECT_EQ(file.Size(), 6);
    file.Seek(2, soBeginning);
    file.WriteBuffer("XY", 2);
    file.SetSize(5);
    EXPECT_EQ(file.Position(), 4);
  }
  EXPECT_EQ(ReadWholeFile(path), "abXYe");
}

TEST_F(FileStreamTest, TakesTheNameLiterallyWithoutExpansion) {
  const std::string name = "$HOME *.txt ~ `x`";
  const std::string path = PathOf(name);
  { TFileStream(path, fmCreate).WriteBuffer("1", 1); }
  EXPECT_TRUE(fs::exists(folder_ / name));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(FileStreamTest, RaisesFileErrorsNamingTheFile) {
  const std::string missing = PathOf("missing.txt");
  const std::string inMissingFolder = PathOf("no-such-folder/out.txt");
  const std::string folder = folder_.string();
  const std::string withZero = PathOf(std::string("a\0b", 3));

  ExpectThrowWithMessage<EFOpenError>([&] { TFileStream(missing, fmOpenRead); }, "Cannot open file " + missing);
  ExpectThrowWithMessage<EFOpenError>([&] { TFileStream(missing, fmOpenReadWrite); },
                                      "Cannot open file " + missing);
  ExpectThrowWithMessage<EFOpenError>([&] { TFileStream(folder, fmOpenRead); }, "Cannot open file " + folder);
  ExpectThrowWithMessage<EFCreateError>([&] { TFileStream(inMissingFolder, fmCreate); },
                                        "Cannot create file " + inMissingFolder);
  ExpectThrowWithMessage<EFCreateError>([&] { TFileStream(folder, fmCreate); }, "Cannot create file " + folder);
  EXPECT_THROW(TFileStream(AnsiString(withZero), fmCreate), EFCreateError);
  EXPECT_FALSE(fs::exists(PathOf("a")));

  // Both file errors are stream errors, and say which class they are.
  try {
    TFileStream file(missing, fmOpenRead);
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.ClassName(), "EFOpenError");
  }
}

TEST_F(FileStreamTest, RaisesReadAndWriteErrorsForTheWrongAccessMode) {
  const std::string path = PathOf("modes.txt");
  std::ofstream(path) << "abc";
  char buffer[4];
  {
    TFileStream file(path, fmOpenRead);
    ExpectThrowWithMessage<EWriteError>([&] { file.WriteBuffer("x", 1); }, "Stream write error");
  }
  {
    TFileStream file(path, fmOpenWrite);
    ExpectThrowWithMessage<EReadError>([&] { file.Read(buffer, 1); }, "Stream read error");
  }
  TFileStream file(path, fmOpenRead);
  ExpectThrowWithMessage<EReadError>([&] { file.ReadBuffer(buffer, 4); }, "Stream read error");
  EXPECT_EQ(ReadWholeFile(path), "abc");
}

TEST_F(FileStreamTest, KnowsARegularFileFromADevice) {
  const std::string path = PathOf("plain.txt");
  std::ofstream(path) << "x";
  EXPECT_TRUE(TFileStream(path, fmOpenRead).IsRegularFile());
  EXPECT_TRUE(TFileStream(PathOf("made.txt"), fmCreate).IsRegularFile());
  if (fs::exists("/dev/null")) {
    EXPECT_FALSE(TFileStream("/dev/null", fmOpenRead).IsRegularFile());
  }
}

TEST_F(FileStreamTest, RaisesAWriteErrorWhenTheDeviceIsFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TFileStream full("/dev/full", fmOpenWrite);
  ExpectThrowWithMessage<EWriteError>([&] { full.WriteBuffer("x", 1); }, "Stream write error");
}

TEST_F(FileStreamTest, MemoryStreamSavesToAndLoadsFromAFile) {
  const std::string path = PathOf("saved.bin");
  TMemoryStream out;
  const std::string text("line one\r\nline\0two\r\n", 20);
  out.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  out.SaveToFile(path);
  EXPECT_EQ(ReadWholeFile(path), text);

  TMemoryStream in;
  in.WriteBuffer("stale", 5);
  in.LoadFromFile(path);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(ContentsOf(in), text);

  ExpectThrowWithMessage<EFOpenError>([&] { in.LoadFromFile(PathOf("none")); }, "Cannot open file " + PathOf("none"));
  ExpectThrowWithMessage<EFCreateError>([&] { out.SaveToFile(PathOf("none/x")); },
                                        "Cannot create file " + PathOf("none/x"));
}

}  // namespace
}  // namespace brindle
