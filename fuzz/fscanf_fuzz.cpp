// Brindle fuzzing - fscanf and fscanfCore over a TMemoryStream holding the data's input
//
// Data: the pattern, a zero byte, then the stream's bytes (zero bytes
// included). Destinations are exact-size blocks as for sscanf. The run must
// stay inside them and leave the stream inside its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "brindle/exceptions.h"
#include "brindle/fscanf.h"
#include "brindle/streams.h"
#include "scanf_destinations.h"

using brindle_fuzz::ExactCopy;
using brindle_fuzz::Finding;
using brindle_fuzz::ScanfDestinations;

namespace {

void RunOnce(std::string_view bytes, std::int64_t start, const char* pattern, std::span<void* const> list) {
  brindle::TMemoryStream stream;
  if (!bytes.empty() &&
      stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())) != static_cast<std::int32_t>(bytes.size()))
    Finding("TMemoryStream took fewer bytes than it was given");
  stream.Seek(start, brindle::soBeginning);

  const std::size_t patternLength = std::strlen(pattern);
  const char* pat = pattern;
  std::int32_t count = 0;
  try {
    count = brindle::fscanfCore(stream, pat, list);
  } catch (const brindle::EOverflow&) {
    return;
  }
  if (pat < pattern || pat > pattern + patternLength) Finding("pattern cursor outside the pattern");
  if (count < -1 || count > static_cast<std::int32_t>(list.size())) Finding("count outside -1..destinations");
  if (stream.Position() < start || stream.Position() > stream.Size()) Finding("stream left outside its bytes");

  stream.Seek(start, brindle::soBeginning);
  std::int32_t again = 0;
  try {
    again = brindle::fscanf(stream, pattern, list);
  } catch (const brindle::EOverflow&) {
    Finding("fscanf threw where fscanfCore did not");
  }
  if (again != count) Finding("fscanf result disagrees with fscanfCore");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t split = all.find('\0');
  std::string_view patternText = all.substr(0, split);
  std::string_view bytes = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);

  ScanfDestinations destinations(patternText, 48);
  auto pattern = ExactCopy(destinations.pattern());
  const auto& pointers = destinations.pointers();

  RunOnce(bytes, 0, pattern.get(), pointers);
  // From a position inside the stream, with fewer destinations than directives.
  RunOnce(bytes, static_cast<std::int64_t>(bytes.size() / 3), pattern.get(),
          std::span<void* const>(pointers.data(), pointers.size() / 2));
  return 0;
}
