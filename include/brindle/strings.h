// Brindle - the platform's strings: the reference-counted AnsiString and the 256-byte ShortString
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

#include "brindle/api.h"

namespace brindle {

// A length byte followed by up to 255 characters. Nothing longer than 255
// characters is ever stored into one.
struct ShortString {
  std::uint8_t Length;
  char Chars[255];

  std::string_view view() const noexcept { return {Chars, Length}; }
};
static_assert(sizeof(ShortString) == 256);

// Stores text into a ShortString, cut at 255 characters.
BRINDLE_API void AssignShortString(ShortString& destination, std::string_view text) noexcept;

// The platform's long string. One pointer-sized handle: null for the empty
// string, otherwise the address of the first character of a heap block laid
// out as
//
//   [int32 reference count][int32 length][characters...][0]
//
// so the length sits just before the first character and the text is always
// zero-terminated. Copies share the block; writers make it unique first.
// An all-zero AnsiString object is a valid empty string.
//
// The count is atomic: copies of one string may be made, assigned and
// destroyed on any number of threads at once, and each thread may read its
// own copy. One AnsiString object is, as any standard-library object, not
// written while another thread uses that same object.
class BRINDLE_API AnsiString {
 public:
  AnsiString() noexcept = default;
  AnsiString(const char* text);  // NOLINT(google-explicit-constructor): platform strings convert freely
  AnsiString(const char* text, std::size_t length);
  AnsiString(std::string_view text);                                           // NOLINT(google-explicit-constructor)
  AnsiString(const std::string& text) : AnsiString(std::string_view(text)) {}  // NOLINT

  AnsiString(const AnsiString& other) noexcept;
  AnsiString(AnsiString&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  AnsiString& operator=(const AnsiString& other) noexcept;
  AnsiString& operator=(AnsiString&& other) noexcept;
  ~AnsiString();

  std::size_t size() const noexcept { return handle_ ? static_cast<std::size_t>(LengthOf(handle_)) : 0; }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return handle_ == nullptr; }
  // The characters; never null ("" for the empty string), always zero-terminated.
  const char* data() const noexcept { return handle_ ? handle_ : ""; }
  const char* c_str() const noexcept { return data(); }
  char operator[](std::size_t i) const noexcept { return handle_[i]; }

  operator std::string_view() const noexcept { return {data(), size()}; }  // NOLINT
  std::string str() const { return std::string(data(), size()); }

  // Replaces the contents with a run of characters (the platform's
  // assignment from a character run). A length of 0 releases the block.
  void Assign(const char* text, std::size_t length);
  // Makes the block unique to this string and returns its characters for writing.
  char* UniqueData();

  AnsiString& operator+=(std::string_view text);
  AnsiString& operator+=(char c) { return *this += std::string_view(&c, 1); }

  // The raw handle: the address of the first character, or null when empty.
  char* Handle() const noexcept { return handle_; }

  friend bool operator==(const AnsiString& a, const AnsiString& b) noexcept {
    return std::string_view(a) == std::string_view(b);
  }
  friend bool operator==(const AnsiString& a, std::string_view b) noexcept { return std::string_view(a) == b; }
  friend bool operator==(const AnsiString& a, const char* b) noexcept { return std::string_view(a) == b; }
  friend AnsiString operator+(const AnsiString& a, std::string_view b) {
    AnsiString r(a);
    r += b;
    return r;
  }

 private:
  // The 32-bit length just before the first character.
  static std::int32_t LengthOf(const char* handle) noexcept {
    std::int32_t length;
    std::memcpy(&length, handle - sizeof length, sizeof length);
    return length;
  }
  void Release() noexcept;

  char* handle_ = nullptr;
};
static_assert(sizeof(AnsiString) == sizeof(void*));

BRINDLE_API std::ostream& operator<<(std::ostream& out, const AnsiString& text);

}  // namespace brindle
