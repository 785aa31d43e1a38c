// Brindle - TVarRec, the typed argument and destination element of Format and DeFormat
#pragma once

#include <cstdint>

#include "brindle/strings.h"
#include "brindle/types.h"

namespace brindle {

// The platform's VType codes.
inline constexpr std::uint8_t vtInteger = 0, vtBoolean = 1, vtChar = 2, vtExtended = 3, vtString = 4, vtPointer = 5,
                              vtPChar = 6, vtAnsiString = 11, vtCurrency = 12, vtInt64 = 16;

// One element of an argument list: a type code and one address-sized value.
// Integers, Booleans and characters are held by value; everything else by
// address. vtAnsiString holds the string's handle (the address of its first
// character, null for the empty string); vtString holds a ShortString*.
struct TVarRec {
  std::uint8_t VType;
  union {
    std::int32_t VInteger;
    bool VBoolean;
    char VChar;
    Extended* VExtended;
    ShortString* VString;
    void* VPointer;
    char* VPChar;
    char* VAnsiString;
    Currency* VCurrency;
    std::int64_t* VInt64;
  };

  static TVarRec FromInteger(std::int32_t value) noexcept {
    TVarRec r = Blank(vtInteger);
    r.VInteger = value;
    return r;
  }
  static TVarRec FromBoolean(bool value) noexcept {
    TVarRec r = Blank(vtBoolean);
    r.VBoolean = value;
    return r;
  }
  static TVarRec FromChar(char value) noexcept {
    TVarRec r = Blank(vtChar);
    r.VChar = value;
    return r;
  }
  static TVarRec FromInt64(std::int64_t* value) noexcept {
    TVarRec r = Blank(vtInt64);
    r.VInt64 = value;
    return r;
  }
  static TVarRec FromExtended(Extended* value) noexcept {
    TVarRec r = Blank(vtExtended);
    r.VExtended = value;
    return r;
  }
  static TVarRec FromCurrency(Currency* value) noexcept {
    TVarRec r = Blank(vtCurrency);
    r.VCurrency = value;
    return r;
  }
  static TVarRec FromPointer(void* value) noexcept {
    TVarRec r = Blank(vtPointer);
    r.VPointer = value;
    return r;
  }
  static TVarRec FromPChar(char* value) noexcept {
    TVarRec r = Blank(vtPChar);
    r.VPChar = value;
    return r;
  }
  static TVarRec FromShortString(ShortString* value) noexcept {
    TVarRec r = Blank(vtString);
    r.VString = value;
    return r;
  }
  // Holds the handle only; the string must outlive the element.
  static TVarRec FromAnsiString(const AnsiString& value) noexcept {
    TVarRec r = Blank(vtAnsiString);
    r.VAnsiString = value.Handle();
    return r;
  }

 private:
  static TVarRec Blank(std::uint8_t type) noexcept {
    TVarRec r;
    r.VType = type;
    r.VPointer = nullptr;
    return r;
  }
};

}  // namespace brindle
