// Brindle fuzzing - the workbench trial with every engine and destination type
//
// Data: one byte choosing the engine and the type (0-17), the pattern up to a
// zero byte, then the input. The trial's result buffer must hold whatever any
// pattern stores there; a trial either returns its report lines or lets an
// Exception through (a report line longer than Format allows).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "brindle/exceptions.h"
#include "brindle/learn.h"
#include "brindle/strings.h"
#include "scanf_destinations.h"

using brindle_fuzz::Finding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto engine = (data[0] & 0x80) ? brindle::learn::Engine::Scanf : brindle::learn::Engine::DeFormat;
  const int typeIndex = (data[0] & 0x7F) % 18;
  std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t split = all.find('\0');
  std::string_view pattern = all.substr(0, split);
  std::string_view input = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);

  try {
    std::vector<brindle::AnsiString> lines =
        brindle::learn::RunTrial(1, engine, brindle::AnsiString(input.data(), input.size()),
                                 brindle::AnsiString(pattern.data(), pattern.size()), typeIndex);
    if (lines.empty()) Finding("a trial reported nothing");
  } catch (const brindle::Exception&) {
  }
  return 0;
}
