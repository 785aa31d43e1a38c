// brindle-scan - the progress bar on a terminal: bytes done, rate and time left
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/output_sink.h"

namespace brindle::cli {

// Inputs larger than this show a progress bar.
inline constexpr std::uint64_t ProgressThreshold = 64ull << 20;

// One input's progress bar, drawn in place on a terminal with a carriage
// return; a disabled meter draws nothing.
class ProgressMeter {
 public:
  // Enabled only when it is wanted, standard error (sink) is a terminal and
  // the input's size is known and above ProgressThreshold.
  ProgressMeter(const OutputSink& sink, bool wanted, bool sizeKnown, std::uint64_t totalBytes);
  ~ProgressMeter() {
    try {
      Clear();
    } catch (...) {
      // The bar is only decoration; a failing standard error is reported elsewhere.
    }
  }
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  bool Enabled() const noexcept { return enabled_; }
  // Redraws for doneBytes: the first call at once, later ones at most ten times a second.
  void Update(std::uint64_t doneBytes);
  // Wipes the bar, so that other text can take the line; Update draws it again.
  void Clear();

  // The bar's text for doneBytes after elapsed seconds, without the
  // carriage return: "[#####     ]  312 MB / 1.07 GB  98.1 MB/s  0:07 left".
  static std::string Render(std::uint64_t doneBytes, std::uint64_t totalBytes, double elapsedSeconds);

 private:
  const OutputSink& sink_;
  bool enabled_;
  std::uint64_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace brindle::cli
