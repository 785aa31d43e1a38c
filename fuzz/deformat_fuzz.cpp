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
#include "deformat_destinations.h"
#include "scanf_destinations.h"

using brindle::TVarRec;
using brindle_fuzz::DestinationList;
using brindle_fuzz::ExactCopy;
using brindle_fuzz::Finding;
using brindle_fuzz::MaxInput;
using brindle_fuzz::StoresLongString;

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
