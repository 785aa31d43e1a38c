// Tests of the streams over descriptors and devices that fail part-way: what a failed read leaves behind
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brindle/exceptions.h"
#include "brindle/fscanf.h"
#include "brindle/streams.h"
#include "faulty_descriptor.h"
#include "rtl/stream_checks.h"

namespace brindle {
namespace {

constexpr Faulty EveryFaulty[] = {Faulty::TimedSocket, Faulty::NonBlockingPipe};

// Runs check on a THandleStream over each kind of faulty descriptor.
template <class Check>
void OnEveryFaultyDescriptor(Check check) {
  for (const Faulty kind : EveryFaulty) {
    SCOPED_TRACE(NameOf(kind));
    FaultyDescriptor device(kind);
    THandleStream stream(device.ReadEnd());
    check(device, stream);
  }
}

// ---------------------------------------------------------------------------
// THandleStream::Read

TEST(HandleStreamFaults, ReadReturnsTheBytesThatCameBeforeTheDescriptorFailedAndRaisesAtTheNextRead) {
  OnEveryFaultyDescriptor([](FaultyDescriptor& device, THandleStream& stream) {
    std::string buffer(100000, '\0');

    ASSERT_TRUE(device.Send("first-sixteen-by"));
    EXPECT_EQ(stream.Read(buffer.data(), 16), 16);
    EXPECT_EQ(buffer.substr(0, 16), "first-sixteen-by");
    // A read larger than the stream's buffer, and one smaller: each gives what came.
    ASSERT_TRUE(device.Send("tes"));
    EXPECT_EQ(stream.Read(buffer.data(), 100000), 3);
    EXPECT_EQ(buffer.substr(0, 3), "tes");
    ASSERT_TRUE(device.Send("hello world"));
    EXPECT_EQ(stream.Read(buffer.data(), 100), 11);
    EXPECT_EQ(buffer.substr(0, 11), "hello world");
    EXPECT_EQ(stream.Position(), 30);
    // Nothing more has come: the failure, and the stream stays where it was.
    for (const std::int32_t count : {100000, 100, 1}) {
      SCOPED_TRACE(count);
      ExpectThrowWithMessage<EReadError>([&] { stream.Read(buffer.data(), count); }, "Stream read error");
      EXPECT_EQ(stream.Position(), 30);
    }
    // What comes next is read next: no byte from before, none lost.
    ASSERT_TRUE(device.Send("new!"));
    EXPECT_EQ(stream.Read(buffer.data(), 4), 4);
    EXPECT_EQ(buffer.substr(0, 4), "new!");
    EXPECT_EQ(stream.Position(), 34);
    ASSERT_TRUE(device.Send("0123456789"));
    stream.ReadBuffer(buffer.data(), 10);
    EXPECT_EQ(buffer.substr(0, 10), "0123456789");
    ExpectThrowWithMessage<EReadError>([&] { stream.ReadBuffer(buffer.data(), 1); }, "Stream read error");
    EXPECT_EQ(stream.Position(), 44);
  });
}

TEST(HandleStreamFaults, ReadBufferCollectsACountThatComesInPieces) {
  OnEveryFaultyDescriptor([](FaultyDescriptor& device, THandleStream& stream) {
    ASSERT_TRUE(device.Send("abc"));
    char buffer[8] = "";
    // Three bytes of five came: the failure is raised, with the three consumed.
    ExpectThrowWithMessage<EReadError>([&] { stream.ReadBuffer(buffer, 5); }, "Stream read error");
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(stream.Position(), 3);
    ASSERT_TRUE(device.Send("de"));
    stream.ReadBuffer(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "de");
  });
}

// ---------------------------------------------------------------------------
// Loading and copying: what was read before the failure stays

TEST(HandleStreamFaults, LoadFromStreamKeepsWhatWasReadWhenTheDescriptorFails) {
  OnEveryFaultyDescriptor([](FaultyDescriptor& device, THandleStream& stream) {
    ASSERT_TRUE(device.Send("hello world"));
    TMemoryStream loaded;
    loaded.WriteBuffer("old contents", 12);
    ExpectThrowWithMessage<EReadError>([&] { loaded.LoadFromStream(stream); }, "Stream read error");
    EXPECT_EQ(ContentsOf(loaded), "hello world");
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_EQ(stream.Position(), 11);
  });
}

TEST(HandleStreamFaults, CopyFromWritesEverythingReadBeforeTheDescriptorFails) {
  for (const Faulty kind : EveryFaulty) {
    for (const std::int64_t count : {std::int64_t{0}, std::int64_t{20}, std::int64_t{200000}}) {
      SCOPED_TRACE(::testing::Message() << NameOf(kind) << ", CopyFrom(source, " << count << ")");
      FaultyDescriptor device(kind);
      THandleStream stream(device.ReadEnd());
      ASSERT_TRUE(device.Send("hello world"));
      TMemoryStream copy;
      ExpectThrowWithMessage<EReadError>([&] { copy.CopyFrom(stream, count); }, "Stream read error");
      EXPECT_EQ(ContentsOf(copy), "hello world");
      EXPECT_EQ(stream.Position(), 11);
    }
  }
}

// A device that gives its bytes and then fails, through the virtual
// interface: reads stop short at the failure, and the read after raises.
class FailingDevice : public TMemoryStream {
 public:
  FailingDevice(std::string_view bytes, std::int64_t goodBytes) : goodBytes_(goodBytes) {
    WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    SetPosition(0);
  }
  std::int32_t Read(void* buffer, std::int32_t count) override {
    if (Position() >= goodBytes_) throw EReadError();
    const std::int64_t left = goodBytes_ - Position();
    return TMemoryStream::Read(buffer, static_cast<std::int32_t>(std::min<std::int64_t>(count, left)));
  }

 private:
  std::int64_t goodBytes_;
};

TEST(StreamFaults, LoadingOrCopyingADeviceThatFailsKeepsExactlyTheBytesItGave) {
  const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (const std::int64_t good : {std::int64_t{0}, std::int64_t{1}, std::int64_t{17}, std::int64_t{35}}) {
    SCOPED_TRACE(::testing::Message() << "fails after " << good << " bytes");
    FailingDevice device(bytes, good);
    TMemoryStream loaded;
    ExpectThrowWithMessage<EReadError>([&] { loaded.LoadFromStream(device); }, "Stream read error");
    EXPECT_EQ(ContentsOf(loaded), bytes.substr(0, static_cast<std::size_t>(good)));

    TMemoryStream copy;
    device.SetPosition(0);
    ExpectThrowWithMessage<EReadError>([&] { copy.CopyFrom(device, 0); }, "Stream read error");
    EXPECT_EQ(ContentsOf(copy), bytes.substr(0, static_cast<std::size_t>(good)));
  }
}

// ---------------------------------------------------------------------------
// The stream engine over a descriptor that fails

TEST(HandleStreamFaults, FscanfKeepsTheValuesStoredAndScansOnOnceMoreHasCome) {
  OnEveryFaultyDescriptor([](FaultyDescriptor& device, THandleStream& stream) {
    ASSERT_TRUE(device.Send("12 34 5"));
    std::int32_t a = 0, b = 0, c = 0;
    // The read after "5", for the character that would end it, fails: the
    // values before stay stored, and the bytes read stay consumed.
    ExpectThrowWithMessage<EReadError>([&] { fscanf(stream, "%d %d %d", {&a, &b, &c}); }, "Stream read error");
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(stream.Position(), 7);
    ASSERT_TRUE(device.Send("6 78 "));
    EXPECT_EQ(fscanf(stream, "%d %d", {&b, &c}), 2);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(c, 78);
    EXPECT_EQ(stream.Position(), 11);
  });
}

TEST(HandleStreamFaults, FscanfAfterALargeReadThatMetTheFailureReadsTheNewBytes) {
  OnEveryFaultyDescriptor([](FaultyDescriptor& device, THandleStream& stream) {
    std::string buffer(100000, '\0');
    ASSERT_TRUE(device.Send("first-sixteen-by"));
    EXPECT_EQ(stream.Read(buffer.data(), 16), 16);
    ASSERT_TRUE(device.Send("tes"));
    EXPECT_EQ(stream.Read(buffer.data(), 100000), 3);
    EXPECT_THROW(stream.Read(buffer.data(), 100000), EReadError);
    ASSERT_TRUE(device.Send("-42 next "));
    std::int32_t value = 0;
    char word[8] = "";
    EXPECT_EQ(fscanf(stream, "%d %s", {&value, word}), 2);
    EXPECT_EQ(value, -42);
    EXPECT_STREQ(word, "next");
    EXPECT_EQ(stream.Position(), 27);
  });
}

// ---------------------------------------------------------------------------
// Files whose size says nothing of their contents

std::string ReadByTheSystem(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithoutNumbers(const std::string& text) {
  std::string kept;
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != ' ' && c != '\t') kept += c;
  }
  return kept;
}

TEST(FileStreamFaults, LoadsAndCopiesFilesWhoseSizeIsNotTheirLengthToTheirEnd) {
  // /proc files report size 0; sysfs files report 4096 and hold less.
  int tried = 0;
  for (const char* path : {"/proc/self/status", "/proc/meminfo", "/sys/devices/system/cpu/online",
                           "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    struct stat info;
    if (::stat(path, &info) != 0 || ::access(path, R_OK) != 0) continue;
    SCOPED_TRACE(path);
    ++tried;
    const std::string expected = ReadByTheSystem(path);
    ASSERT_FALSE(expected.empty());
    ASSERT_NE(static_cast<std::size_t>(info.st_size), expected.size());
    TMemoryStream loaded;
    loaded.LoadFromFile(path);
    TFileStream file(path, fmOpenRead);
    TMemoryStream copy;
    const std::int64_t copied = copy.CopyFrom(file, 0);
    EXPECT_EQ(copied, copy.Size());
    // The numbers in /proc change from one read to the next; the names of
    // the fields and the lines do not.
    EXPECT_EQ(WithoutNumbers(ContentsOf(loaded)), WithoutNumbers(expected));
    EXPECT_EQ(WithoutNumbers(ContentsOf(copy)), WithoutNumbers(expected));
  }
  if (tried == 0) GTEST_SKIP() << "no /proc or /sys here";
}

TEST(FileStreamFaults, LoadsAndCopiesADeviceThatNeverEndsToTheSizeItReports) {
  // /dev/zero seeks, is no regular file, reports size 0 and never ends.
  if (::access("/dev/zero", R_OK) != 0) GTEST_SKIP() << "no /dev/zero here";
  TMemoryStream loaded;
  loaded.WriteBuffer("old", 3);
  loaded.LoadFromFile("/dev/zero");
  EXPECT_EQ(loaded.Size(), 0);
  TFileStream device("/dev/zero", fmOpenRead);
  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(device, 0), 0);
  EXPECT_EQ(copy.CopyFrom(device, 5), 5);
  EXPECT_EQ(ContentsOf(copy), std::string(5, '\0'));
  // A device that seeks is read to the count, past what one read of its buffer gives.
  std::string block(10000, 'x');
  EXPECT_EQ(device.Read(block.data(), 10000), 10000);
  EXPECT_EQ(block, std::string(10000, '\0'));
}

}  // namespace
}  // namespace brindle
