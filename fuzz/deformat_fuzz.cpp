// Brindle fuzzing - DeFormatCore and DeFormat with typed destinations of every kind
//
// Data: the pattern, a zero byte, the input, a zero byte, then one byte per
// list element choosing its VType (and, for vtInteger, its value: the numbers
// that `*` takes). The input is handed over without a terminator in a block of
// exactly its length, so a read at or past its end is reported. Destination
// blocks are large enough for any store a 255-character input can produce.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"
#include "scanf_destinations.h"

using brindle::TVarRec;
using brindle_fuzz::ExactCopy;
using brindle_fuzz::Finding;

namespace {

// Longest input: every text store then fits a ShortString and a 256-byte array.
constexpr std::size_t MaxInput = 255;
constexpr std::size_t BlockBytes = 264;

constexpr std::array<std::int32_t, 16> StarValues = {0, 1, 2, 3, 5, 8, 17, 255, 256, -1, -2, -255,
                                                     2147483647, -2147483647 - 1, 1000000, 4};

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
bool StoresLongString(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != 'l') continue;
    std::size_t k = i + 1;
    if (pattern.substr(k, 2) == "32") k += 2;
    if (k < pattern.size() && (pattern[k] == 's' || pattern[k] == 'S' || pattern[k] == '[')) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t split = all.find('\0');
  std::string_view patternText = all.substr(0, split);
  std::string_view rest = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  std::size_t split2 = rest.find('\0');
  std::string_view inputText = rest.substr(0, split2);
  std::string_view config = split2 == std::string_view::npos ? std::string_view() : rest.substr(split2 + 1);
  if (inputText.size() > MaxInput) inputText = inputText.substr(0, MaxInput);
  if (StoresLongString(patternText)) return 0;

  DestinationList list(config);
  auto pattern = ExactCopy(patternText);
  std::unique_ptr<char[]> input(new char[inputText.size() ? inputText.size() : 1]);
  if (!inputText.empty()) std::memcpy(input.get(), inputText.data(), inputText.size());

  const char* in = input.get();
  const char* pat = pattern.get();
  const auto inputLength = static_cast<std::int32_t>(inputText.size());
  const auto patternLength = static_cast<std::int32_t>(patternText.size());
  std::int32_t count = 0;
  try {
    count = brindle::DeFormatCore(in, inputLength, pat, patternLength, list.all(), '.', ',');
  } catch (const brindle::EOverflow&) {
    return 0;
  }
  if (in < input.get() || in > input.get() + inputLength) Finding("input cursor outside the input");
  if (pat < pattern.get() || pat > pattern.get() + patternLength) Finding("pattern cursor outside the pattern");
  // An argument index may name one element for many directives, so the
  // count is bounded by the directives, not by the list.
  std::size_t directives = 0;
  for (char c : patternText) directives += c == '%';
  if (count < 0 || static_cast<std::size_t>(count) > directives) Finding("count outside 0..directives");

  // The public routine over strings, with the locale's separators, and with
  // the decimal and thousands separators the same character.
  try {
    brindle::AnsiString inputString(inputText.data(), inputText.size());
    brindle::AnsiString patternString(patternText.data(), patternText.size());
    DestinationList second(config);
    if (brindle::DeFormat(inputString, patternString, second.all()) < 0) Finding("DeFormat returned a negative count");
    DestinationList third(config);
    in = input.get();
    pat = pattern.get();
    if (brindle::DeFormatCore(in, inputLength, pat, patternLength, third.all(), ',', ',') < 0)
      Finding("DeFormatCore returned a negative count");
  } catch (const brindle::EOverflow&) {
  }
  return 0;
}
