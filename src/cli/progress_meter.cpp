// brindle-scan - the progress bar on a terminal: bytes done, rate and time left
#include "cli/progress_meter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace brindle::cli {

namespace {

// Scales by 1000, not 1024, and keeps about three significant digits: 1234567 is divided twice to
// 1.234567 and gives "1.23 MB". The bound of 4 keeps unit inside Units, so larger amounts stay in
// TB.
std::string Bytes(double n) {
  static const char* const Units[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  while (n >= 1000 && unit < 4) {
    n /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text,
                unit == 0 ? "%.0f %s"
                : n < 10  ? "%.2f %s"
                : n < 100 ? "%.1f %s"
                          : "%.0f %s",
                n, Units[unit]);
  return text;
}

}  // namespace

// The clock starts here, so the rate shown is an average since construction, not the current
// speed.
ProgressMeter::ProgressMeter(const OutputSink& sink, bool wanted, bool sizeKnown, std::uint64_t totalBytes)
    : sink_(sink),
      enabled_(wanted && sizeKnown && totalBytes > ProgressThreshold && ::isatty(sink.Descriptor()) == 1),
      total_(totalBytes),
      start_(std::chrono::steady_clock::now()) {}

std::string ProgressMeter::Render(std::uint64_t doneBytes, std::uint64_t totalBytes, double elapsedSeconds) {
  constexpr int Cells = 20;
  // A file that grows while it is read is read past the size it had.
  doneBytes = std::min(doneBytes, totalBytes);
  const double fraction = totalBytes == 0 ? 1.0 : static_cast<double>(doneBytes) / static_cast<double>(totalBytes);
  // Truncates: 312 MB of 1070 MB is 5.83 cells, drawn as 5. The clamp above keeps Cells - filled
  // from going negative.
  const int filled = static_cast<int>(fraction * Cells);
  std::string out = "[";
  out.append(static_cast<std::size_t>(filled), '#');
  out.append(static_cast<std::size_t>(Cells - filled), ' ');
  out += "]  " + Bytes(static_cast<double>(doneBytes)) + " / " + Bytes(static_cast<double>(totalBytes));
  // Both must be positive, or a division below would be by zero; until then the bar has no rate.
  if (elapsedSeconds > 0 && doneBytes > 0) {
    const double rate = static_cast<double>(doneBytes) / elapsedSeconds;
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): the seconds left are never negative, so + 0.5 rounds them
    const auto left = static_cast<long>(static_cast<double>(totalBytes - doneBytes) / rate + 0.5);
    char text[64];
    // Minutes are not carried into hours: 3700 seconds reads 61:40.
    std::snprintf(text, sizeof text, "  %s/s  %ld:%02ld left", Bytes(rate).c_str(), left / 60, left % 60);
    out += text;
  }
  return out;
}

void ProgressMeter::Update(std::uint64_t doneBytes) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // shown_ is tested first because lastDraw_ means nothing before a draw; after Clear the next
  // call therefore draws at once.
  if (shown_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = "\r";
  line += Render(doneBytes, total_, elapsed);
  // Erases what a longer previous bar left to the right.
  line += "\x1b[K";
  sink_.Write(line);
  shown_ = true;
  lastDraw_ = now;
}

void ProgressMeter::Clear() {
  if (!shown_) return;
  // Reset before the write, so if that throws, the destructor's Clear does not write again.
  shown_ = false;
  sink_.Write("\r\x1b[K");
}

}  // namespace brindle::cli
