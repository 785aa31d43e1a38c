// Brindle peer vectors - the table format and the runner shared by the peer suites
//
// A case names the text, the pattern, the destinations it needs and what
// brindle's sscanf (or fscanf, for stream cases) returns, how many input
// characters the scan consumed, and what each destination then holds. Every
// destination is a separate block of exactly its size followed by guard bytes,
// so a write past it fails the case.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/exceptions.h"
#include "brindle/fscanf.h"
#include "brindle/sscanf.h"
#include "brindle/streams.h"

namespace brindle_peer {

// A destination's kind and, for character arrays, its size.
//   i8 i16 i32 i64   integers
//   f32 f64 f80      Single, Double, Extended
//   c<N>             N characters, no terminator (%c)
//   s<N>             a zero-terminated text in an array of N bytes (%s, %[)
struct Slot {
  char kind = 'i';       // 'i', 'f', 'c' or 's'
  std::size_t size = 4;  // bytes of the destination
};

inline std::vector<Slot> ParseSlots(std::string_view spec) {
  std::vector<Slot> slots;
  std::istringstream words{std::string(spec)};
  std::string word;
  while (words >> word) {
    Slot slot;
    slot.kind = word[0];
    std::size_t n = std::strtoul(word.c_str() + 1, nullptr, 10);
    slot.size = (slot.kind == 'i' || slot.kind == 'f') ? (n == 80 ? 10 : n / 8) : n;
    slots.push_back(slot);
  }
  return slots;
}

// Means "this destination is not written".
inline constexpr const char* Untouched = nullptr;

// Marks "the consumed count is not checked".
inline constexpr int AnyConsumed = -1;

struct PeerCase {
  const char* origin;  // where the vector comes from, to find it again
  std::string_view input;
  const char* pattern;
  const char* slots;                // destinations, see Slot
  int result;                       // what brindle::sscanf / fscanf returns
  int consumed;                     // input characters consumed, or AnyConsumed
  std::vector<const char*> stored;  // each destination's value, or Untouched
  bool stream = false;              // run through fscanf on a TMemoryStream
};

inline std::ostream& operator<<(std::ostream& out, const PeerCase& c) {
  return out << c.origin << ": pattern \"" << c.pattern << "\" on \"" << c.input << "\"";
}

constexpr unsigned char Fill = 0xA5;
constexpr unsigned char Guard = 0x5A;
constexpr std::size_t GuardBytes = 16;

// The blocks of one run.
class Destinations {
 public:
  explicit Destinations(const std::vector<Slot>& slots) : slots_(slots) {
    for (const Slot& slot : slots_) {
      blocks_.emplace_back(new unsigned char[slot.size + GuardBytes]);
      std::memset(blocks_.back().get(), Fill, slot.size);
      std::memset(blocks_.back().get() + slot.size, Guard, GuardBytes);
      pointers_.push_back(blocks_.back().get());
    }
  }
  const std::vector<void*>& pointers() const { return pointers_; }
  const unsigned char* block(std::size_t i) const { return blocks_[i].get(); }

  bool GuardsIntact() const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      for (std::size_t k = 0; k < GuardBytes; ++k)
        if (blocks_[i][slots_[i].size + k] != Guard) return false;
    return true;
  }

  bool Untouched(std::size_t i) const {
    for (std::size_t k = 0; k < slots_[i].size; ++k)
      if (blocks_[i][k] != Fill) return false;
    return true;
  }

 private:
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::vector<void*> pointers_;
};

// Whether destination i holds `expected` (see PeerCase::stored).
inline ::testing::AssertionResult Holds(const Destinations& d, const Slot& slot, std::size_t i, const char* expected) {
  if (expected == Untouched)
    return d.Untouched(i) ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << "destination " << i << " was written";
  const unsigned char* p = d.block(i);
  switch (slot.kind) {
    case 'i': {
      std::uint64_t want = expected[0] == '-' ? static_cast<std::uint64_t>(std::strtoll(expected, nullptr, 0))
                                              : std::strtoull(expected, nullptr, 0);
      std::uint64_t got = 0;
      std::memcpy(&got, p, slot.size);
      std::uint64_t mask = slot.size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * slot.size)) - 1;
      if ((got & mask) == (want & mask)) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "destination " << i << " holds " << (got & mask) << ", not " << expected;
    }
    case 'f': {
      long double got = 0, want = 0;
      if (slot.size == 4) {
        float f;
        std::memcpy(&f, p, 4);
        got = f;
        want = std::strtof(expected, nullptr);
      } else if (slot.size == 8) {
        double f;
        std::memcpy(&f, p, 8);
        got = f;
        want = std::strtod(expected, nullptr);
      } else {
        long double f = 0;
        std::memcpy(&f, p, 10);
        got = f;
        want = std::strtold(expected, nullptr);
      }
      bool same = std::isnan(want) ? std::isnan(got) : (got == want && std::signbit(got) == std::signbit(want));
      if (same) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "destination " << i << " holds " << static_cast<double>(got) << ", not " << expected;
    }
    case 'c': {
      std::size_t n = std::strlen(expected);
      if (std::memcmp(p, expected, n) != 0)
        return ::testing::AssertionFailure()
               << "destination " << i << " holds \"" << std::string(reinterpret_cast<const char*>(p), n) << "\", not \""
               << expected << "\"";
      for (std::size_t k = n; k < slot.size; ++k)
        if (p[k] != Fill) return ::testing::AssertionFailure() << "destination " << i << " written past the field";
      return ::testing::AssertionSuccess();
    }
    default: {
      const char* text = reinterpret_cast<const char*>(p);
      if (std::memchr(text, 0, slot.size) == nullptr)
        return ::testing::AssertionFailure() << "destination " << i << " holds no terminated text";
      if (std::strcmp(text, expected) == 0) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "destination " << i << " holds \"" << text << "\", not \"" << expected << "\"";
    }
  }
}

// Runs one case through the public routine and through the core (for the
// consumed count), and checks the result, the count and every destination.
inline void RunCase(const PeerCase& c) {
  SCOPED_TRACE(::testing::Message() << c);
  std::vector<Slot> slots = ParseSlots(c.slots);
  ASSERT_EQ(slots.size(), c.stored.size())
      << "table row lists " << c.stored.size() << " values for " << slots.size() << " destinations";
  std::string input(c.input);  // a private copy, zero-terminated
  Destinations viaPublic(slots), viaCore(slots);
  std::int64_t consumed = 0;
  if (c.stream) {
    brindle::TMemoryStream stream;
    stream.Write(input.data(), static_cast<std::int32_t>(input.size()));
    stream.Seek(0, brindle::soBeginning);
    EXPECT_EQ(brindle::fscanf(stream, c.pattern, viaPublic.pointers()), c.result);
    brindle::TMemoryStream again;
    again.Write(input.data(), static_cast<std::int32_t>(input.size()));
    again.Seek(0, brindle::soBeginning);
    const char* pattern = c.pattern;
    brindle::fscanfCore(again, pattern, viaCore.pointers());
    consumed = again.Position();
  } else {
    EXPECT_EQ(brindle::sscanf(input.c_str(), c.pattern, viaPublic.pointers()), c.result);
    const char* in = input.c_str();
    const char* pattern = c.pattern;
    brindle::sscanfCore(in, pattern, viaCore.pointers());
    consumed = in - input.c_str();
  }
  if (c.consumed != AnyConsumed) {
    EXPECT_EQ(consumed, c.consumed) << "input characters consumed";
  }
  EXPECT_TRUE(viaPublic.GuardsIntact()) << "a destination was written past its end";
  EXPECT_TRUE(viaCore.GuardsIntact()) << "a destination was written past its end";
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_TRUE(Holds(viaPublic, slots[i], i, c.stored[i]));
}

}  // namespace brindle_peer
