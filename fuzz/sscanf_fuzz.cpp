// Brindle fuzzing - sscanf and sscanfCore on a pattern and an input taken from the data
//
// Data: the pattern, a zero byte, then the input. Every storing directive gets
// an exact-size destination (see scanf_destinations.h); the run must stay
// inside them, inside the input and inside the pattern, and report cursors
// and counts that fit what it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "brindle/exceptions.h"
#include "brindle/sscanf.h"
#include "scanf_destinations.h"

using brindle_fuzz::ExactCopy;
using brindle_fuzz::Finding;
using brindle_fuzz::ScanfDestinations;

namespace {

void RunOnce(const char* input, const char* pattern, std::span<void* const> list) {
  const std::size_t inputLength = std::strlen(input);
  const std::size_t patternLength = std::strlen(pattern);
  const char* in = input;
  const char* pat = pattern;
  std::int32_t count = 0;
  try {
    count = brindle::sscanfCore(in, pat, list);
  } catch (const brindle::EOverflow&) {
    return;  // a real too large for its destination: the platform's error
  }
  if (in < input || in > input + inputLength) Finding("input cursor outside the input");
  if (pat < pattern || pat > pattern + patternLength) Finding("pattern cursor outside the pattern");
  if (count < 0 || static_cast<std::size_t>(count) > list.size()) Finding("count outside 0..destinations");

  std::int32_t result = 0;
  try {
    result = brindle::sscanf(input, pattern, list);
  } catch (const brindle::EOverflow&) {
    Finding("sscanf threw where sscanfCore did not");
  }
  std::int32_t expected = (count == 0 && *in == '\0') ? -1 : count;
  if (result != expected) Finding("sscanf result disagrees with sscanfCore");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t split = all.find('\0');
  std::string_view patternText = all.substr(0, split);
  std::string_view inputText = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);

  ScanfDestinations destinations(patternText, 48);
  auto pattern = ExactCopy(destinations.pattern());
  auto input = ExactCopy(inputText);
  const auto& pointers = destinations.pointers();

  // Every destination, then fewer destinations than directives.
  RunOnce(input.get(), pattern.get(), pointers);
  RunOnce(input.get(), pattern.get(), std::span<void* const>(pointers.data(), pointers.size() / 2));
  return 0;
}
