// Tests of TVarRec: the type codes, the factories and the layout of one element.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "brindle/var_rec.h"

namespace brindle {
namespace {

// The codes are compared with literal numbers and not with each other, so a renumbered or inserted
// enumerator fails here. The values have gaps, such as 6 to 11 and 12 to 16, and cannot be left to
// automatic counting.
TEST(TVarRec, TypeCodesAreThePlatformsOwn) {
  EXPECT_EQ(vtInteger, 0);
  EXPECT_EQ(vtBoolean, 1);
  EXPECT_EQ(vtChar, 2);
  EXPECT_EQ(vtExtended, 3);
  EXPECT_EQ(vtString, 4);
  EXPECT_EQ(vtPointer, 5);
  EXPECT_EQ(vtPChar, 6);
  EXPECT_EQ(vtAnsiString, 11);
  EXPECT_EQ(vtCurrency, 12);
  EXPECT_EQ(vtInt64, 16);
}

TEST(TVarRec, ElementIsATypeCodeAndOneAddressSizedValue) {
  // The type code takes up a whole address-sized slot, padding included: with 8-byte pointers an
  // element is 16 bytes and its value starts at offset 8.
  EXPECT_EQ(sizeof(TVarRec), 2 * sizeof(void*));
  EXPECT_EQ(offsetof(TVarRec, VPointer), sizeof(void*));
}

TEST(TVarRec, FactoriesSetTheTypeCodeAndHoldTheValueOrAddress) {
  std::int64_t int64 = 5;
  Extended extended = 1.5L;
  Currency currency = 10000;
  char text[] = "abc";
  ShortString shortText{};
  int anything = 0;

  // Each row pairs a finished element with the code and address expected in it. The address kinds
  // share the storage of VPointer, so one comparison through that member serves every row.
  struct Row {
    TVarRec element;
    std::uint8_t type;
    const void* address;
  };
  const Row rows[] = {
      {TVarRec::FromInt64(&int64), vtInt64, &int64},
      {TVarRec::FromExtended(&extended), vtExtended, &extended},
      {TVarRec::FromCurrency(&currency), vtCurrency, &currency},
      {TVarRec::FromPointer(&anything), vtPointer, &anything},
      {TVarRec::FromPointer(nullptr), vtPointer, nullptr},
      {TVarRec::FromPChar(text), vtPChar, text},
      {TVarRec::FromShortString(&shortText), vtString, &shortText},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.element.VType, row.type);
    // The cast makes a failure print the code as a number, since a stream would write an 8-bit
    // value as a character.
    EXPECT_EQ(row.element.VPointer, row.address) << "type " << int(row.type);
  }

  // These three kinds hold the value itself and not an address, so each is read back through its
  // own member and no variable has to outlive the element.
  const TVarRec integer = TVarRec::FromInteger(-7);
  EXPECT_EQ(integer.VType, vtInteger);
  EXPECT_EQ(integer.VInteger, -7);
  const TVarRec character = TVarRec::FromChar('q');
  EXPECT_EQ(character.VType, vtChar);
  EXPECT_EQ(character.VChar, 'q');
  const TVarRec boolean = TVarRec::FromBoolean(true);
  EXPECT_EQ(boolean.VType, vtBoolean);
  EXPECT_TRUE(boolean.VBoolean);
}

TEST(TVarRec, ValueKindsClearTheRestOfTheAddressSizedValue) {
  // Small values sit in a zeroed word, so a reader of VPointer sees them alone.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(TVarRec::FromChar('A').VPointer), std::uintptr_t{'A'});
  // Zero and false are the telling values here: a leftover bit in the wider word would make
  // VPointer nonzero even though the small member still read correctly.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(TVarRec::FromInteger(0).VPointer), 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(TVarRec::FromBoolean(false).VPointer), 0u);
}

TEST(TVarRec, AnsiStringElementHoldsTheStringsHandle) {
  const AnsiString text("gold");
  const TVarRec element = TVarRec::FromAnsiString(text);
  EXPECT_EQ(element.VType, vtAnsiString);
  // The handle is the address of the first character, so VAnsiString, VPointer and data() all give
  // the same address.
  EXPECT_EQ(element.VAnsiString, text.Handle());
  EXPECT_EQ(element.VPointer, static_cast<const void*>(text.data()));

  // The temporary string is gone after this statement. Its handle is null, so the element keeps no
  // address of a released block and can still be checked below.
  const TVarRec empty = TVarRec::FromAnsiString(AnsiString());
  EXPECT_EQ(empty.VType, vtAnsiString);
  EXPECT_EQ(empty.VPointer, nullptr);
}

}  // namespace
}  // namespace brindle
