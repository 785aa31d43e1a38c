// Tests of the memory, handle and file streams and the errors they raise
#include "brindle/streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "brindle/exceptions.h"
#include "pipe_writer.h"
#include "rtl/stream_checks.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Reads the file through the standard library rather than through a stream under test, so the two
// can be compared. Binary mode and streambuf iterators keep each byte, line ends and spaces
// included. A path that cannot be opened gives an empty string, not an error.
std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stream that takes at most a fixed number of bytes, to show short writes.
class TinyStream : public TMemoryStream {
 public:
  explicit TinyStream(std::int32_t room) : room_(room) {}
  // Passes on only what still fits and returns that smaller count, as a device that fills up
  // would. With room for 2 and a count of 3, two bytes go to the memory stream, room_ drops to 0,
  // and a later Write stores nothing.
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
    // The pieces come to 3890 bytes: 10 numbers of one digit, 90 of two and 900 of three, each
    // with a comma. Growth therefore happens over many small writes.
    EXPECT_EQ(stream.Write(piece.data(), static_cast<std::int32_t>(piece.size())),
              static_cast<std::int32_t>(piece.size()));
    expected += piece;
  }
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(ContentsOf(stream), expected);

  stream.SetPosition(0);
  std::string back(expected.size(), '\0');
  // Asks for 3900 bytes when 3890 remain. Read has to stop at the end of the stream, since back
  // has room for exactly 3890.
  EXPECT_EQ(stream.Read(back.data(), static_cast<std::int32_t>(back.size()) + 10),
            static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(back, expected);
  char c = 'x';
  // At the end a read returns 0 and leaves the caller's byte alone; it does not throw.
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
  // The order matters, because a soCurrent case starts from where the one before it stopped: 3,
  // then 3 + 2 = 5, then 5 - 1 = 4. The soEnd cases count from the size of 10. The last case
  // leaves the position at 0, which the check after the refused seeks depends on.
  const Case cases[] = {
      {3, soBeginning, 3}, {2, soCurrent, 5}, {-1, soCurrent, 4}, {-2, soEnd, 8}, {0, soEnd, 10}, {0, soBeginning, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected);
    EXPECT_EQ(stream.Position(), c.expected);
  }
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(-1, soBeginning); }, "Invalid stream position");
  // One step too far: 10 - 11 = -1. A refused seek must leave the position as it was.
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(-11, soEnd); }, "Invalid stream position");
  EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeroBytes) {
  TMemoryStream stream;
  stream.WriteBuffer("ab", 2);
  // Seeking past the end is allowed and goes to 2 + 3 = 5. The write there makes the size 6, and
  // offsets 2 to 4 become zero bytes.
  stream.Seek(3, soEnd);
  stream.WriteBuffer("z", 1);
  // The length is given because the literal holds zero bytes, at which a plain C string would
  // stop.
  EXPECT_EQ(ContentsOf(stream), std::string("ab\0\0\0z", 6));
  char c;
  stream.SetPosition(100);
  EXPECT_EQ(stream.Read(&c, 1), 0);
}

TEST(MemoryStream, WritesItsOwnBytesIntoItselfAsItGrows) {
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  // Each pass appends the whole stream to itself, so the size doubles from 3 to 192 in six passes.
  // The source is the stream's own memory: if growing moves that block, the write must still copy
  // the old bytes rather than read through the stale pointer.
  for (int i = 0; i < 6; ++i) stream.WriteBuffer(stream.Memory(), static_cast<std::int32_t>(stream.Size()));
  EXPECT_EQ(stream.Size(), 3 << 6);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "abc";
  EXPECT_EQ(ContentsOf(stream), expected);
  // An overlapping run inside the stream, shifted by one.
  stream.SetPosition(1);
  // Copies "abca" from offset 0 to offset 1, so "abcabc" becomes "aabcac". A plain forward copy,
  // byte by byte, would smear the first letter and give "aaaaac".
  stream.WriteBuffer(stream.Memory(), 4);
  EXPECT_EQ(ContentsOf(stream).substr(0, 6), "aabcac");
  // And reads into its own bytes, or loads from itself.
  stream.SetPosition(1);
  // The same overlap in the other direction: the bytes at offsets 1 to 3, "abc", move to offsets 0
  // to 2 and turn "aabcac" into "abccac".
  stream.ReadBuffer(stream.Memory(), 3);
  EXPECT_EQ(ContentsOf(stream).substr(0, 6), "abccac");
  // The position is 4 here, yet all 192 bytes must remain: loading from itself may neither empty
  // the stream first nor drop what lies before the position.
  stream.LoadFromStream(stream);
  EXPECT_EQ(stream.Size(), 3 << 6);
  EXPECT_EQ(ContentsOf(stream).substr(0, 6), "abccac");
}

TEST(MemoryStream, SetSizeCutsOrGrowsAndClearEmptiesIt) {
  TMemoryStream stream;
  stream.WriteBuffer("abcdef", 6);
  // The position was 6, after the write, and is pulled back to the new end at 3. Growing again to
  // 5 adds zero bytes, not the old "de", and leaves the position at 3.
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
  // Only two bytes are left from position 1. Read would return 2 here, while ReadBuffer treats
  // anything short of the full count as an error.
  ExpectThrowWithMessage<EReadError>([&] { stream.ReadBuffer(buffer, 4); }, "Stream read error");
  stream.SetPosition(0);
  stream.ReadBuffer(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(MemoryStream, WriteBufferThrowsWhenTheStreamTakesLessThanItIsGiven) {
  TinyStream tiny(2);
  // WriteBuffer gets to the overridden Write, which takes two of the three bytes. The shortfall
  // raises the error, but the two bytes already taken stay in the stream.
  ExpectThrowWithMessage<EWriteError>([&] { tiny.WriteBuffer("abc", 3); }, "Stream write error");
  EXPECT_EQ(ContentsOf(tiny), "ab");
}

TEST(MemoryStream, CopyFromTakesTheWholeSourceForACountOfZero) {
  TMemoryStream source;
  std::string text(200000, 'q');
  // A single odd byte deep inside the text gives away a block that is copied twice, skipped or put
  // in the wrong place.
  text[123456] = 'Z';
  source.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  TMemoryStream copy;
  // The source stands at its end after the write, so a count of 0 has to go back to its beginning;
  // copying from the current position would give nothing.
  EXPECT_EQ(copy.CopyFrom(source, 0), static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(ContentsOf(copy), text);

  source.SetPosition(123455);
  TMemoryStream part;
  // A count above 0 copies from the source's current position instead. From 123455 the three bytes
  // are the one before the 'Z', the 'Z' and the one after it.
  EXPECT_EQ(part.CopyFrom(source, 3), 3);
  EXPECT_EQ(ContentsOf(part), "qZq");
  source.SetPosition(source.Size() - 1);
  // One byte is left and two are asked for. Unlike a count of 0, an exact count that cannot be met
  // is an error.
  EXPECT_THROW(part.CopyFrom(source, 2), EReadError);
}

// ---------------------------------------------------------------------------
// TFileStream, in a folder of its own under the temporary directory

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart, and the counter does so
    // for the tests within one process, so no test meets another's files.
    static std::atomic<int> serial{0};
    folder_ = fs::temp_directory_path() /
              ("brindle-streams-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(folder_, ignored);
  }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  // A file holding "0123456789"; returns its name.
  std::string TenBytes() const {
    const std::string path = PathOf("ten.txt");
    // The temporary ofstream is destroyed at the end of this statement, which closes the file; its
    // ten bytes are there before the path is returned. Other tests here set up their files in the
    // same way.
    std::ofstream(path) << "0123456789";
    return path;
  }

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
    // 12 - 5 = 7, the offset of "world", so the next write replaces that word and the size stays
    // 12.
    EXPECT_EQ(file.Seek(-5, soEnd), 7);
    file.WriteBuffer("there", 5);
  }
  EXPECT_EQ(ReadWholeFile(path), "hello, there");

  TFileStream file(path, fmOpenRead);
  char buffer[32];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 12);
  EXPECT_EQ(std::string(buffer, 12), "hello, there");
  EXPECT_EQ(file.Read(buffer, 1), 0);
  // From the end at 12 back to 6, where the text goes on with " there". Reading two bytes then
  // leaves the position at 8, from which both refused seeks would reach -1: 8 - 9 and 12 - 13.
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
    // The write turned the contents into "abXYef" and left the position at 4. Cutting to 5 drops
    // only the "f", and a position still inside the file does not move.
    file.SetSize(5);
    EXPECT_EQ(file.Position(), 4);
  }
  EXPECT_EQ(ReadWholeFile(path), "abXYe");
}

TEST_F(FileStreamTest, TakesTheNameLiterallyWithoutExpansion) {
  // Each part of this name means something to a shell: a variable, a wildcard, a home folder and a
  // command. The count of one folder entry below shows that no second file came out of it.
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
  // The length of 3 keeps the zero byte in the name. Handed to the system as a C string, the path
  // would end at "a" and create that file, so the test checks both for the error and that no "a"
  // appeared.
  const std::string withZero = PathOf(std::string("a\0b", 3));

  ExpectThrowWithMessage<EFOpenError>([&] { TFileStream(missing, fmOpenRead); }, "Cannot open file " + missing);
  ExpectThrowWithMessage<EFOpenError>([&] { TFileStream(missing, fmOpenReadWrite); }, "Cannot open file " + missing);
  // On Linux a plain open of a folder for reading succeeds, so the stream must turn the folder
  // down itself instead of waiting for a read to fail.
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
    // ClassName is called through a reference to the base class and still gives the name of the
    // class that was thrown.
    EXPECT_STREQ(e.ClassName(), "EFOpenError");
  }
}

TEST_F(FileStreamTest, RaisesReadAndWriteErrorsForTheWrongAccessMode) {
  const std::string path = PathOf("modes.txt");
  std::ofstream(path) << "abc";
  char buffer[4];
  {
    TFileStream file(path, fmOpenRead);
    // Opening succeeds, and the wrong mode shows only when the stream is used. The read on the
    // write-only file below behaves the same way.
    ExpectThrowWithMessage<EWriteError>([&] { file.WriteBuffer("x", 1); }, "Stream write error");
  }
  {
    TFileStream file(path, fmOpenWrite);
    ExpectThrowWithMessage<EReadError>([&] { file.Read(buffer, 1); }, "Stream read error");
  }
  TFileStream file(path, fmOpenRead);
  // The mode is right this time, but the file has three bytes and four are asked for. Running
  // short raises the same class and message as a read that is not permitted.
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
  // Opening /dev/full works and writing to it fails. The error has to come out of WriteBuffer
  // itself, not later from Flush or the destructor.
  ExpectThrowWithMessage<EWriteError>([&] { full.WriteBuffer("x", 1); }, "Stream write error");
}

TEST_F(FileStreamTest, MemoryStreamSavesToAndLoadsFromAFile) {
  const std::string path = PathOf("saved.bin");
  TMemoryStream out;
  // The carriage returns, line feeds and embedded zero show that saving and loading change no line
  // ends and do not stop at a zero. The 20 counts that zero too.
  const std::string text("line one\r\nline\0two\r\n", 20);
  out.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  out.SaveToFile(path);
  EXPECT_EQ(ReadWholeFile(path), text);

  TMemoryStream in;
  // Loading has to replace these bytes and end at position 0, not append to them.
  in.WriteBuffer("stale", 5);
  in.LoadFromFile(path);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(ContentsOf(in), text);

  ExpectThrowWithMessage<EFOpenError>([&] { in.LoadFromFile(PathOf("none")); }, "Cannot open file " + PathOf("none"));
  ExpectThrowWithMessage<EFCreateError>([&] { out.SaveToFile(PathOf("none/x")); },
                                        "Cannot create file " + PathOf("none/x"));
}

// ---------------------------------------------------------------------------
// The buffered file stream against a memory stream: the same operations give
// the same results, and the file holds the memory stream's bytes at the end.

// Bytes that show where they came from: no two nearby runs alike.
std::string NumberedBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  // Gives characters from '!' to 'z' and no zero byte, so zeros that fill a gap stand out from
  // data. The same seed gives the same bytes again, which lets both streams be fed alike.
  for (auto& c : bytes) c = static_cast<char>('!' + random() % 90);
  return bytes;
}

// One operation and what it gave: r Read(count), w Write(text, or count
// bytes of its own when text is empty), s Seek(count, origin), z Size(),
// t SetSize(count).
struct StreamOp {
  char kind;
  std::int64_t count = 0;
  // Seeks that name no origin are therefore absolute: {'s', 2990} goes to offset 2990.
  TSeekOrigin origin = soBeginning;
  std::string text = {};
};

// Puts the result of one operation and the position after it into a string, so that two streams
// can be compared by text. Reading "abc" from position 0 with a count of 3 gives "r3:abc @3". The
// serial seeds the generated bytes of a write, so both streams must get the same serial for the
// same step. Exceptions pass through to the caller.
std::string Apply(TStream& stream, const StreamOp& op, std::size_t serial) {
  std::string outcome(1, op.kind);
  switch (op.kind) {
    case 'r': {
      std::string bytes(static_cast<std::size_t>(op.count), '\0');
      const std::int32_t n = stream.Read(bytes.data(), static_cast<std::int32_t>(op.count));
      // Keeps only the bytes the stream says it read, so the unused rest of the buffer does not
      // count as data. The max keeps a negative result from becoming a huge length.
      outcome += std::to_string(n) + ":" + bytes.substr(0, static_cast<std::size_t>(std::max(n, 0)));
      break;
    }
    case 'w': {
      const std::string text =
          op.text.empty() ? NumberedBytes(static_cast<std::size_t>(op.count), static_cast<unsigned>(serial)) : op.text;
      outcome += std::to_string(stream.Write(text.data(), static_cast<std::int32_t>(text.size())));
      break;
    }
    case 's': outcome += std::to_string(stream.Seek(op.count, op.origin)); break;
    case 'z': outcome += std::to_string(stream.Size()); break;
    case 't':
      // SetSize is called on the concrete class, hence the casts. The cast to a reference throws
      // std::bad_cast if the stream is neither kind, so a new kind of stream needs a branch here.
      if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        memory->SetSize(op.count);
      } else {
        dynamic_cast<THandleStream&>(stream).SetSize(op.count);
      }
      break;
  }
  return outcome + " @" + std::to_string(stream.Position());
}

// Runs ops on a memory stream and on a file, both starting with initial and
// at its position 0; expects the same outcome from every operation and the
// memory stream's bytes in the file once its stream is gone.
void ExpectFileActsAsMemory(const std::string& path, const std::string& initial, const std::vector<StreamOp>& ops) {
  // Opening the ofstream empties the file, so scenarios can share one path without seeing each
  // other's bytes.
  std::ofstream(path, std::ios::binary).write(initial.data(), static_cast<std::streamsize>(initial.size()));
  TMemoryStream memory;
  memory.WriteBuffer(initial.data(), static_cast<std::int32_t>(initial.size()));
  memory.SetPosition(0);
  {
    // The inner block destroys the file stream before the file is read back, so the final
    // comparison sees what is there once the stream is gone.
    TFileStream file(path, fmOpenReadWrite);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "operation " << i << " (" << ops[i].kind << " " << ops[i].count << ")");
      // Both calls get the same index as serial, so a generated write puts identical bytes into
      // both streams.
      const std::string expected = Apply(memory, ops[i], i);
      const std::string got = Apply(file, ops[i], i);
      // The outcomes hold up to 200 KB of bytes: compare, then show the start.
      EXPECT_TRUE(got == expected) << "file: " << got.substr(0, 80) << "\nmemory: " << expected.substr(0, 80);
    }
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole contents; the sizes are
  // then compared apart, to give a short message with numbers.
  EXPECT_TRUE(ReadWholeFile(path) == ContentsOf(memory));
  EXPECT_EQ(ReadWholeFile(path).size(), static_cast<std::size_t>(memory.Size()));
}

TEST_F(FileStreamTest, MixedOperationsOnAFileGiveWhatTheyGiveOnAMemoryStream) {
  struct Scenario {
    const char* name;
    std::size_t initialSize;
    // The steps run in order on one pair of streams. In the scenario that cuts 8000 bytes to 500,
    // the position falls from 1000 to 500 and the next read gives 0. After the seek to 400 a read
    // of 200 gives 100, and "end" brings the size to 503, which is what the last read of 600
    // returns.
    std::vector<StreamOp> ops;
  };
  // clang-format off
  const Scenario scenarios[] = {
      {"reads across the first fill, the whole buffer and the end",
       150000,
       {{'r', 10}, {'r', 5000}, {'r', 70000}, {'r', 100000}, {'r', 1}, {'z'}}},
      {"a write over bytes read ahead is what is read back",
       10000,
       {{'r', 100}, {'s', 50}, {'w', 0, soBeginning, "HELLO"}, {'r', 20}, {'s', -25, soCurrent}, {'r', 30}}},
      {"a read after a write continues just after it",
       10000,
       {{'r', 3000}, {'w', 0, soBeginning, "xyz"}, {'r', 5000}, {'s', 2990}, {'r', 20}}},
      {"writing at the end extends the file, and Size sees it at once",
       5000,
       {{'s', -10, soEnd}, {'r', 20}, {'w', 0, soBeginning, "tail"}, {'z'}, {'s', -14, soEnd}, {'r', 14}, {'r', 1}}},
      {"a write past the end leaves zero bytes in the gap",
       5000,
       {{'r', 4}, {'s', 100, soEnd}, {'r', 5}, {'w', 0, soBeginning, "gap"}, {'z'}, {'s', -110, soEnd}, {'r', 110}}},
      {"SetSize cuts bytes already read ahead and moves the position back",
       8000,
       {{'r', 1000}, {'t', 500}, {'r', 10}, {'z'}, {'s', 400}, {'r', 200}, {'w', 0, soBeginning, "end"}, {'z'},
        {'s', 0}, {'r', 600}}},
      {"SetSize grows with zero bytes, and a short write cuts nothing",
       3000,
       {{'r', 2990}, {'t', 200000}, {'r', 20}, {'z'}, {'s', 5}, {'w', 0, soBeginning, "ab"}, {'r', 10}, {'z'}}},
      {"a write larger than the buffer over bytes read ahead",
       120000,
       {{'r', 10}, {'s', 3}, {'w', 100000}, {'s', 0}, {'r', 100010}, {'r', 30000}, {'z'}}},
      {"reads and writes of single bytes in turn",
       300,
       {{'r', 1}, {'w', 0, soBeginning, "A"}, {'r', 1}, {'w', 0, soBeginning, "B"}, {'s', -4, soCurrent}, {'r', 4},
        {'w', 0, soBeginning, "C"}, {'s', -1, soCurrent}, {'r', 2}}},
      {"seeks back and forth inside the bytes read ahead",
       70000,
       {{'r', 5}, {'s', 4000}, {'r', 3}, {'s', 1, soCurrent}, {'r', 2}, {'s', 2}, {'r', 1}, {'s', 69000}, {'r', 5},
        {'s', -68000, soCurrent}, {'r', 8}}},
      {"an empty file",
       0,
       {{'r', 1}, {'z'}, {'s', 0, soEnd}, {'w', 0, soBeginning, "new"}, {'s', 0}, {'r', 10}}},
  };
  // clang-format on
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    ExpectFileActsAsMemory(PathOf("mixed.bin"), NumberedBytes(scenario.initialSize, 7), scenario.ops);
  }
}

TEST_F(FileStreamTest, RandomRunsOfOperationsOnAFileGiveWhatTheyGiveOnAMemoryStream) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // A fixed seed per run makes a failure repeatable: the trace names the seed, and the same seed
    // builds the same operations.
    std::mt19937 random(seed);
    const std::int64_t size = static_cast<std::int64_t>(random() % 150000);
    std::vector<StreamOp> ops;
    for (int i = 0; i < 120; ++i) {
      // Counts from a byte to more than the buffer, positions around both ends.
      const auto count = static_cast<std::int64_t>(random() % 4 == 0 ? random() % 80000 : random() % 300);
      switch (random() % 9) {
        case 0:
        case 1:
        case 2: ops.push_back({'r', count}); break;
        // The + 1 keeps the count between 1 and 5000. A count of 0 would make an empty write.
        case 3: ops.push_back({'w', count % 5000 + 1}); break;
        // Reaches up to 999 bytes past the initial size, so later writes can leave gaps and later
        // reads can start beyond the end.
        case 4: ops.push_back({'s', static_cast<std::int64_t>(random() % (size + 1000)), soBeginning}); break;
        // Mostly back into the bytes just read, which the buffer still holds.
        case 5:
          // The cast comes before the minus because the generator's values are unsigned, and
          // negating one of those would wrap to a large positive number.
          ops.push_back({'s', -static_cast<std::int64_t>(random() % (random() % 2 ? 300 : 5000)), soCurrent});
          break;
        // Offsets from -150 to 49 around the end, cast to a signed type before the subtraction for
        // the same reason.
        case 6: ops.push_back({'s', static_cast<std::int64_t>(random() % 200) - 150, soEnd}); break;
        case 7: ops.push_back({'z'}); break;
        // New sizes lie within 500 bytes of the initial one. When that was below 500 the result
        // can be negative; SetSize then throws, and the probe drops the step as it does a bad
        // seek.
        default: ops.push_back({'t', size - 500 + static_cast<std::int64_t>(random() % 1000)}); break;
      }
    }
    // A seek before the beginning throws on both; drop such steps from the run.
    std::vector<StreamOp> valid;
    // Whether a step is valid depends on the steps before it, so the run is played once on a
    // memory stream that starts with the same contents.
    TMemoryStream probe;
    const std::string initial = NumberedBytes(static_cast<std::size_t>(size), seed);
    probe.WriteBuffer(initial.data(), static_cast<std::int32_t>(initial.size()));
    probe.SetPosition(0);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      try {
        // valid.size() is the index this step will have if it is kept, and so the serial
        // ExpectFileActsAsMemory will give it. The loop index would seed other bytes once a step
        // has been dropped.
        Apply(probe, ops[i], valid.size());
        valid.push_back(ops[i]);
      } catch (const EStreamError&) {
      }
    }
    ExpectFileActsAsMemory(PathOf("random.bin"), initial, valid);
  }
}

TEST_F(FileStreamTest, KeepsEveryByteWrittenWhenAnExceptionLeavesItsScope) {
  const std::string path = PathOf("unwound.txt");
  try {
    TFileStream file(path, fmCreate);
    // The stream is neither flushed nor closed by hand. Unwinding destroys it before the handler
    // runs, and the file must then hold all 26 bytes.
    file.WriteBuffer("written before the failure", 26);
    throw std::runtime_error("a failure elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadWholeFile(path), "written before the failure");
}

TEST_F(FileStreamTest, RaisesAWriteErrorOnAFullDeviceForEverySizeOfWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TFileStream full("/dev/full", fmOpenReadWrite);
  // It reads as zero bytes; the bytes read ahead do not hide the failing write.
  char buffer[16];
  // This first read lets the stream read ahead, so the writes below start with bytes already held.
  EXPECT_EQ(full.Read(buffer, sizeof buffer), 16);
  EXPECT_EQ(std::string(buffer, 16), std::string(16, '\0'));
  const std::string big(200000, 'x');
  // From a single byte to a write larger than the buffer. WriteBuffer and Write must both raise
  // for each size; a returned short count would not do.
  for (const std::size_t size : {std::size_t{1}, std::size_t{5000}, big.size()}) {
    SCOPED_TRACE(size);
    ExpectThrowWithMessage<EWriteError>([&] { full.WriteBuffer(big.data(), static_cast<std::int32_t>(size)); },
                                        "Stream write error");
    ExpectThrowWithMessage<EWriteError>([&] { full.Write(big.data(), static_cast<std::int32_t>(size)); },
                                        "Stream write error");
  }
  // Nothing is held back for Flush or the destructor to fail on.
  EXPECT_NO_THROW(full.Flush());
}

// ---------------------------------------------------------------------------
// THandleStream over descriptors the test opens

TEST_F(FileStreamTest, HandleStreamLeavesItsDescriptorOpenAtThePositionItReached) {
  const std::string path = PathOf("handle.txt");
  std::ofstream(path) << "0123456789abcdefghij";
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  {
    THandleStream stream(fd);
    EXPECT_EQ(stream.Handle(), fd);
    EXPECT_TRUE(stream.CanSeek());
    EXPECT_TRUE(stream.IsRegularFile());
    char buffer[4];
    stream.ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Flush hands the descriptor over at Position.
    stream.Flush();
    // An lseek by 0 from the current offset reports it without moving it. The stream may have read
    // ahead through the whole 20-byte file, so Flush has to bring the offset back to the 4 bytes
    // handed out.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4);
    ASSERT_EQ(::read(fd, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "45");
    // A read of the caller's own does not move the stream: it goes on from Position.
    stream.ReadBuffer(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
  }
  // Destroyed, it leaves the descriptor open, at the position it reached.
  EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  // No Flush came after the last read, so the destructor must set the offset to 7 itself.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7);
  {
    // Flushed and then left alone, it leaves the offset to the caller.
    THandleStream stream(fd);
    char c;
    stream.ReadBuffer(&c, 1);
    stream.Flush();
    // With no read or write after the Flush, the descriptor is the caller's again, and destroying
    // the stream must not overwrite this 2 with its own position.
    ASSERT_EQ(::lseek(fd, 2, SEEK_SET), 2);
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 2);
  ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7);
  {
    // A descriptor that starts in the middle: Position starts there.
    THandleStream stream(fd);
    EXPECT_EQ(stream.Position(), 7);
    EXPECT_EQ(stream.Size(), 20);
    // Goes over "78" at offset 7, which shows that the first write uses the descriptor's starting
    // offset and not 0.
    stream.WriteBuffer("XY", 2);
  }
  ::close(fd);
  EXPECT_EQ(ReadWholeFile(path), "0123456XY9abcdefghij");
}

TEST_F(FileStreamTest, HandleStreamOverAnAppendingDescriptorStandsAtTheEndAfterAWrite) {
  const std::string path = PathOf("append.txt");
  std::ofstream(path) << "start";
  // With O_APPEND the system puts each write at the end of the file, wherever the offset stands.
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND);
  ASSERT_GE(fd, 0);
  {
    THandleStream stream(fd);
    char c;
    stream.ReadBuffer(&c, 1);
    stream.WriteBuffer("+end", 4);
    // The read left the position at 1, so adding the four bytes written would give 5. The bytes
    // went to offset 5 instead, and the position must follow them to 9.
    EXPECT_EQ(stream.Position(), 9);
    EXPECT_EQ(stream.Size(), 9);
    EXPECT_EQ(stream.Read(&c, 1), 0);
  }
  ::close(fd);
  EXPECT_EQ(ReadWholeFile(path), "start+end");
}

TEST_F(FileStreamTest, SizeOfADescriptorClosedUnderTheStreamRaises) {
  const std::string path = TenBytes();
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  THandleStream stream(fd);
  EXPECT_EQ(stream.Size(), 10);
  ::close(fd);
  // The size was known a moment ago, but it is asked of the descriptor again, so a closed one
  // raises instead of giving the old 10. A seek from the end needs the size and fails likewise.
  ExpectThrowWithMessage<EStreamError>([&] { stream.Size(); }, "Stream cannot seek");
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(0, soEnd); }, "Stream cannot seek");
}

TEST_F(FileStreamTest, SeekToAPositionTheFileCannotReachRaisesCannotSeek) {
  const std::string path = TenBytes();
  const std::int64_t far = std::int64_t{1} << 62;
  {
    const int probe = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(probe, 0);
    // Some file systems accept such an offset, so a separate descriptor tries it first and the
    // test is skipped where the seek would succeed.
    const bool reachable = ::lseek(probe, static_cast<off_t>(far), SEEK_SET) >= 0;
    ::close(probe);
    if (reachable) GTEST_SKIP() << "this file system takes offsets of 2^62";
  }
  TFileStream file(path, fmOpenRead);
  char c;
  file.ReadBuffer(&c, 1);
  ExpectThrowWithMessage<EStreamError>([&] { file.Seek(far, soBeginning); }, "Stream cannot seek");
  ExpectThrowWithMessage<EStreamError>([&] { file.Seek(far, soCurrent); }, "Stream cannot seek");
  // 10 - 11 = -1 is a position that cannot exist, which has its own message, apart from one the
  // file cannot reach.
  ExpectThrowWithMessage<EStreamError>([&] { file.Seek(-11, soEnd); }, "Invalid stream position");
  EXPECT_EQ(file.Position(), 1);
  // The refused seeks must leave the stream usable at position 1, so the next byte is '1'.
  file.ReadBuffer(&c, 1);
  EXPECT_EQ(c, '1');
}

TEST_F(FileStreamTest, SeekAfterFlushLeavesTheDescriptorWhereTheCallerPutIt) {
  const std::string path = TenBytes();
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    THandleStream stream(fd);
    char two[2];
    stream.ReadBuffer(two, 2);
    stream.Flush();
    // Stands for a caller moving the descriptor after the Flush. The seeks below take Position to
    // 8, then 10 - 3 = 7, then 7 - 4 = 3, while the offset stays 5.
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    // Seeks of every origin move Position alone.
    EXPECT_EQ(stream.Seek(8, soBeginning), 8);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
    EXPECT_EQ(stream.Seek(-3, soEnd), 7);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
    EXPECT_EQ(stream.Seek(-4, soCurrent), 3);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
    ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(-1, soBeginning); }, "Invalid stream position");
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
  }
  // Destroyed without a Read or Write since the Flush: the offset is the caller's.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
  {
    // The next Read goes on from Position, and takes the descriptor back.
    THandleStream stream(fd);
    stream.Flush();
    // The new stream starts at the descriptor's 5 and moves to 3 on its own account. Only the read
    // makes it use the descriptor again; two bytes on, it ends at 3 + 2 = 5.
    stream.Seek(3, soBeginning);
    char two[2];
    stream.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "34");
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
  ::close(fd);
}

TEST(HandleStream, ReadsAPipeAsItComesAndRefusesTheSeeksItCannotMake) {
  const std::string bytes = NumberedBytes(200000, 3);
  PipeWriter pipe(bytes, 1000);
  THandleStream stream(pipe.ReadEnd());
  EXPECT_FALSE(stream.CanSeek());
  EXPECT_FALSE(stream.IsRegularFile());
  EXPECT_EQ(stream.Position(), 0);

  char buffer[16];
  stream.ReadBuffer(buffer, 10);
  EXPECT_EQ(stream.Position(), 10);
  // A seek within the bytes still held needs no seek of the device.
  EXPECT_EQ(stream.Seek(-5, soCurrent), 5);
  stream.ReadBuffer(buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), bytes.substr(5, 5));
  // Ten bytes have been read and the first of them are still held, so even a pipe can go back to
  // 0. This stops working once later reads replace them.
  EXPECT_EQ(stream.Seek(0, soBeginning), 0);
  EXPECT_EQ(stream.Seek(10, soCurrent), 10);

  // Read on past what the buffer holds: the beginning is gone.
  std::string middle(100000, '\0');
  stream.ReadBuffer(middle.data(), static_cast<std::int32_t>(middle.size()));
  EXPECT_TRUE(middle == bytes.substr(10, middle.size()));
  EXPECT_EQ(stream.Position(), 100010);
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(0, soBeginning); }, "Stream cannot seek");
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(0, soEnd); }, "Stream cannot seek");
  // A pipe could be moved forward by reading and discarding, but the stream refuses that instead
  // of using up the bytes.
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(1 << 20, soCurrent); }, "Stream cannot seek");
  ExpectThrowWithMessage<EStreamError>([&] { stream.Size(); }, "Stream cannot seek");
  // A negative target is reported as an invalid position even on a stream that cannot seek, so
  // this check comes before the one for seeking.
  ExpectThrowWithMessage<EStreamError>([&] { stream.Seek(-1, soBeginning); }, "Invalid stream position");
  EXPECT_EQ(stream.Position(), 100010);
  // The descriptor of a pipe cannot be moved back to Position, and Flush must accept that without
  // raising.
  EXPECT_NO_THROW(stream.Flush());

  // Loading reads from the position to the end.
  TMemoryStream rest;
  // The source cannot be rewound, so loading takes what is left: 200000 - 100010 = 99990 bytes.
  rest.LoadFromStream(stream);
  EXPECT_EQ(rest.Position(), 0);
  EXPECT_TRUE(ContentsOf(rest) == bytes.substr(100010));
  EXPECT_EQ(stream.Position(), 200000);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
}

TEST(HandleStream, CopiesAPipeToItsEndAndCountsWhatItWritesToOne) {
  const std::string bytes = NumberedBytes(150000, 4);
  PipeWriter pipe(bytes, 777);
  THandleStream source(pipe.ReadEnd());
  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(source, 0), 150000);
  EXPECT_TRUE(ContentsOf(copy) == bytes);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    THandleStream out(fds[1]);
    out.WriteBuffer("abc", 3);
    out.WriteBuffer("de", 2);
    // A pipe has no offset to ask for, so the position is a count of the bytes written: 3 + 2.
    EXPECT_EQ(out.Position(), 5);
    ExpectThrowWithMessage<EStreamError>([&] { out.Size(); }, "Stream cannot seek");
  }
  ::close(fds[1]);
  char back[8];
  // Both writes already lie in the pipe, so one read collects all five bytes. They are few enough
  // to fit without a reader, which is why no second thread is needed here.
  EXPECT_EQ(::read(fds[0], back, sizeof back), 5);
  EXPECT_EQ(std::string(back, 5), "abcde");
  ::close(fds[0]);
}

TEST_F(FileStreamTest, MemoryStreamLoadsAFifoFromItsName) {
  const std::string path = PathOf("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string bytes = NumberedBytes(90000, 5);
  // Opening a fifo for writing waits until someone opens it for reading, and the other way round,
  // so the writer needs its own thread. When its ofstream closes at the end of the lambda, the
  // reader sees the end of the data and the load can finish.
  std::thread writer([&] {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  });
  TMemoryStream loaded;
  loaded.LoadFromFile(path);
  // The thread uses path and bytes by reference and has to be joined before they go; destroying a
  // thread that is still joinable ends the program.
  writer.join();
  EXPECT_TRUE(ContentsOf(loaded) == bytes);
}

}  // namespace
}  // namespace brindle
