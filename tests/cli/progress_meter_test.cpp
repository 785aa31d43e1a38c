// Tests of the progress bar's text: the bar, bytes done of the total, the rate and the time left.
#include <gtest/gtest.h>

#include <string>

#include "cli/progress_meter.h"

namespace brindle::cli {
namespace {

TEST(ProgressMeter, RendersTheBarBytesRateAndTimeLeft) {
  struct Case {
    std::uint64_t done, total;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, 1000000000, 0, "[                    ]  0 B / 1.00 GB"},
      {250000000, 1000000000, 2.5, "[#####               ]  250 MB / 1.00 GB  100 MB/s  0:08 left"},
      {999000000, 1000000000, 10, "[################### ]  999 MB / 1.00 GB  99.9 MB/s  0:00 left"},
      {1000000000, 1000000000, 4, "[####################]  1.00 GB / 1.00 GB  250 MB/s  0:00 left"},
      {70000000, 7000000000, 1, "[                    ]  70.0 MB / 7.00 GB  70.0 MB/s  1:39 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressMeter::Render(c.done, c.total, c.seconds), c.text);
}

}  // namespace
}  // namespace brindle::cli
