// Brindle fuzzing - a DeFormat destination list of every VType, chosen by the data
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle_fuzz {

using brindle::TVarRec;

// Longest input: every text store then fits a ShortString and a 256-byte array.
constexpr std::size_t MaxInput = 255;
constexpr std::size_t BlockBytes = 264;

constexpr std::array<std::int32_t, 16> StarValues = {0,       1,   2,  3,  5,    8,          17,
                                                     255,     256, -1, -2, -255, 2147483647, -2147483647 - 1,
                                                     1000000, 4};

class DestinationList {
 public:
  explicit DestinationList(std::string_view config) {
    if (config.empty()) config = std::string_view("\x01\x01\x01\x01\x01\x01\x01\x01", 8);
    for (std::size_t i = 0; i < config.size() && elements_.size() < 32; ++i) {
      auto b = static_cast<unsigned char>(config[i]);
      switch (b % 10) {
        case 0: elements_.push_back(TVarRec::FromInteger(StarValues[(b / 10) % StarValues.size()])); break;
        case 1: elements_.push_back(TVarRec::FromPointer(Block())); break;
        case 2: elements_.push_back(TVarRec::FromPChar(static_cast<char*>(Block()))); break;
        case 3: elements_.push_back(TVarRec::FromExtended(static_cast<brindle::Extended*>(Block()))); break;
        case 4: elements_.push_back(TVarRec::FromShortString(static_cast<brindle::ShortString*>(Block()))); break;
        case 5: {
          // A string of its own, long enough for any text written over it.
          strings_.push_back(std::make_unique<brindle::AnsiString>(std::string(MaxInput, 'x')));
          strings_.back()->UniqueData();
          elements_.push_back(TVarRec::FromAnsiString(*strings_.back()));
          break;
        }
        case 6: elements_.push_back(TVarRec::FromCurrency(static_cast<brindle::Currency*>(Block()))); break;
        case 7: elements_.push_back(TVarRec::FromPointer(nullptr)); break;
        case 8: elements_.push_back(TVarRec::FromInt64(static_cast<std::int64_t*>(Block()))); break;
        default: elements_.push_back(TVarRec::FromChar(static_cast<char>(b))); break;
      }
    }
  }

  std::span<const TVarRec> all() const noexcept { return elements_; }

  // Whether every block and string holds what other's holds (two lists made from one config).
  bool SameStoresAs(const DestinationList& other) const {
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
      if (std::memcmp(blocks_[k].get(), other.blocks_[k].get(), BlockBytes) != 0) return false;
    }
    for (std::size_t k = 0; k < strings_.size(); ++k) {
      if (!(*strings_[k] == *other.strings_[k])) return false;
    }
    return true;
  }

 private:
  void* Block() {
    blocks_.emplace_back(new unsigned char[BlockBytes]());
    return blocks_.back().get();
  }

  std::vector<TVarRec> elements_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::vector<std::unique_ptr<brindle::AnsiString>> strings_;
};

// An l modifier on s or [ stores an AnsiString variable at the destination;
// a raw block is not one, so such patterns belong to the typed sscanf target.
inline bool StoresLongString(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != 'l') continue;
    std::size_t k = i + 1;
    if (pattern.substr(k, 2) == "32") k += 2;
    if (k < pattern.size() && (pattern[k] == 's' || pattern[k] == 'S' || pattern[k] == '[')) return true;
  }
  return false;
}

}  // namespace brindle_fuzz
