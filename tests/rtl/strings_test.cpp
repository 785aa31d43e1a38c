// Tests of AnsiString's shared blocks and ShortString stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brindle/strings.h"
#include "rtl/string_blocks.h"

namespace brindle {
namespace {

TEST(AnsiString, EmptyStringHasNullHandleAndReadsAsEmptyText) {
  AnsiString empty;
  EXPECT_EQ(empty.Handle(), nullptr);
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_STREQ(empty.c_str(), "");
  EXPECT_EQ(AnsiString("").Handle(), nullptr);
}

// A null handle is all zero bits, so zeroed storage already reads as an empty string, and
// assignment may run over it without a constructor having run first.
TEST(AnsiString, AllZeroBytesAreAValidEmptyString) {
  alignas(AnsiString) unsigned char raw[sizeof(AnsiString)] = {};
  auto* text = reinterpret_cast<AnsiString*>(raw);
  EXPECT_TRUE(text->empty());
  *text = AnsiString("abc");
  EXPECT_EQ(*text, "abc");
  // The raw array destroys nothing by itself, so the block that the assignment gave the string is
  // released by this explicit call.
  text->~AnsiString();
}

TEST(AnsiString, BlockHoldsLengthBeforeFirstCharacterAndTerminatingZero) {
  AnsiString text("hello", 5);
  const char* handle = text.Handle();
  ASSERT_NE(handle, nullptr);
  std::int32_t length = 0;
  // The length sits in the four bytes just before the first character; memcpy reads it without a
  // cast to an integer pointer.
  std::memcpy(&length, handle - 4, sizeof length);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(handle[5], '\0');
  EXPECT_EQ(HandleRefCount(handle), 1);
}

TEST(AnsiString, CopiesShareTheBlockAndWritersMakeItUnique) {
  AnsiString a("shared");
  AnsiString b = a;
  EXPECT_EQ(a.Handle(), b.Handle());
  EXPECT_EQ(HandleRefCount(a.Handle()), 2);
  // UniqueData has to come before the write: it moves b to a block of its own, which drops the
  // count on a's block from 2 back to 1.
  b.UniqueData()[0] = 'S';
  EXPECT_NE(a.Handle(), b.Handle());
  EXPECT_EQ(a, "shared");
  EXPECT_EQ(b, "Shared");
  EXPECT_EQ(HandleRefCount(a.Handle()), 1);
}

TEST(AnsiString, KeepsEmbeddedZeroBytesAndEightBitCharacters) {
  // The array has no terminating zero, so the length must come from sizeof; a scan for a zero
  // would stop after the first character.
  const char bytes[] = {'a', '\0', '\xff', 'b'};
  AnsiString text(bytes, sizeof bytes);
  EXPECT_EQ(text.size(), 4u);
  EXPECT_EQ(std::string_view(text), std::string_view(bytes, 4));
}

TEST(AnsiString, AssignFromItsOwnCharactersAndAppend) {
  AnsiString text("abcdef");
  // The source lies inside the block being replaced, so Assign must not lose these characters
  // before it has copied them.
  text.Assign(text.data() + 2, 3);
  EXPECT_EQ(text, "cde");
  text += text;
  EXPECT_EQ(text, "cdecde");
  text.Assign(nullptr, 0);
  EXPECT_TRUE(text.empty());
}

TEST(AnsiString, SetHandleLengthShortensInPlace) {
  AnsiString text("abcdef");
  char* handle = text.Handle();
  SetHandleLength(handle, 2);
  EXPECT_EQ(text.Handle(), handle);
  EXPECT_EQ(text, "ab");
  // Reading through c_str shows that the terminating zero moved to index 2 along with the stored
  // length.
  EXPECT_STREQ(text.c_str(), "ab");
}

TEST(ShortString, StoreCutsAt255Characters) {
  ShortString s{};
  AssignShortString(s, std::string(300, 'x'));
  EXPECT_EQ(s.Length, 255);
  EXPECT_EQ(s.view(), std::string(255, 'x'));
  // Storing a short text over a full one must also reset Length, or the view would still show the
  // old x characters after "ok".
  AssignShortString(s, "ok");
  EXPECT_EQ(s.view(), "ok");
}

}  // namespace
}  // namespace brindle
