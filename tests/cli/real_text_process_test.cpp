// Tests of how brindle-scan writes reals, run as a user runs it: ECMAScript's notation in every format, read back to the value stored.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <brindle/brindle.h>

#include "process_runner.h"

namespace brindle::cli {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::ScanExecutable;

ProcessResult Scan(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), ScanExecutable());
  return RunProcess(args, input);
}

TEST(RealTextProcess, WritesEveryRealSizeInEcmaScriptNotationInEachFormat) {
  const std::string input = "0.0003 1e-7 1e21 123456789012\n-0 1e20 0.000001 -1.5e-7\n";
  struct Case {
    std::vector<std::string> args;
    std::string input, out;
  };
  const Case cases[] = {
      {{"-q", "%f %lf %Lf %Hf"},
       input,
       "0.0003\t1e-7\t1e+21\t123456789012\n-0\t100000000000000000000\t0.000001\t-1.5e-7\n"},
      {{"-q", "--output=csv", "%f %lf %Lf %Hf"},
       input,
       "0.0003,1e-7,1e+21,123456789012\r\n-0,100000000000000000000,0.000001,-1.5e-7\r\n"},
      {{"-q", "--output=jsonl", "%f %lf %Lf %Hf"},
       input,
       "[0.0003,1e-7,1e+21,123456789012]\n[-0,100000000000000000000,0.000001,-1.5e-7]\n"},
      // DeFormat's reals are extended; its %n is a real too. Currency stays exact in units.
      {{"-q", "--deformat", "%f %n %m"}, "3e-4 1,000,000,000,000,000,000,000 0.0001\n", "0.0003\t1e+21\t0.0001\n"},
      // No ECMAScript text for these: JSON gets the library's spelling as a string.
      {{"-q", "%lf %Lf %f"}, "INF -NAN -INF\n", "INF\t-NAN\t-INF\n"},
      {{"-q", "--output=jsonl", "%lf %Lf %f"}, "INF -NAN -INF\n", "[\"INF\",\"-NAN\",\"-INF\"]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args[1]);
    const ProcessResult r = Scan(c.args, c.input);
    EXPECT_EQ(r.Out, c.out);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.ExitCode, 0);
  }
}

// One line's four reals as the library stores them from "%f %lf %Lf %Hf".
struct StoredReals {
  float Single = 0;
  double Double = 0;
  long double Extended = 0;
  unsigned char Real48[6] = {};
};

StoredReals ReadLine(const std::string& line) {
  StoredReals s;
  EXPECT_EQ(brindle::sscanf(line.c_str(), "%f %lf %Lf %Hf", {&s.Single, &s.Double, &s.Extended, s.Real48}), 4) << line;
  return s;
}

template <class Real>
bool ReadsBackTo(std::string_view text, Real value) {
  Real back{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
  return error == std::errc() && end == text.data() + text.size() && back == value &&
         std::signbit(back) == std::signbit(value);
}

bool ReadsBackToReal48(std::string_view text, const unsigned char (&real)[6]) {
  unsigned char back[6];
  const std::string zeroTerminated(text);
  return brindle::sscanf(zeroTerminated.c_str(), "%Hf", {static_cast<void*>(back)}) == 1 &&
         std::memcmp(back, real, 6) == 0;
}

// Texts for a real of each size: a few digits at a power of ten around the
// switch between the two notations, or the exact text of random bits; a
// quarter of them negative.
std::string RandomLine(std::mt19937_64& random) {
  const auto sign = [&] { return random() % 4 == 0 ? "-" : ""; };
  std::string line;
  char text[64];
  for (int field = 0; field < 4; ++field) {
    if (field > 0) line += ' ';
    line += sign();
    if (random() % 2 == 0) {
      line += std::to_string(random() % 100000 >> (random() % 17)) + "e" +
              std::to_string(static_cast<int>(random() % 40) - 12);
      continue;
    }
    const std::uint64_t bits = random();
    const int exponent = static_cast<int>(random() % 20000);
    switch (field) {
      case 0:  // a normal float, to the 9 digits that tell floats apart
        std::snprintf(text, sizeof text, "%.9g",
                      static_cast<double>(
                          std::ldexp(static_cast<float>((bits >> 40) | (1u << 23)), exponent % 250 - 149)));
        break;
      case 1:  // a normal double, to 17 digits
        std::snprintf(text, sizeof text, "%.17g",
                      std::ldexp(static_cast<double>((bits >> 11) | (std::uint64_t{1} << 52)), exponent % 2000 - 1074));
        break;
      case 2:  // an extended, to 21 digits
        std::snprintf(text, sizeof text, "%.21Lg",
                      std::ldexp(static_cast<long double>(bits | (std::uint64_t{1} << 63)), exponent - 10000));
        break;
      default:  // within a 6-byte Real's range, to 12 digits
        std::snprintf(text, sizeof text, "%.12g",
                      std::ldexp(static_cast<double>((bits >> 24) | (std::uint64_t{1} << 39)), exponent % 230 - 150));
        break;
    }
    line += text;
  }
  return line;
}

std::vector<std::string_view> Fields(std::string_view record, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = record.find(separator, start);
    fields.push_back(record.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

TEST(RealTextProcess, WritesRealsOfEverySizeThatReadBackToTheValuesStored) {
  std::mt19937_64 random(2026);
  std::string input;
  std::vector<StoredReals> stored;
  for (int k = 0; k < 3000; ++k) {
    const std::string line = RandomLine(random);
    stored.push_back(ReadLine(line));
    input += line + "\n";
  }
  for (const char* format : {"--output=tsv", "--output=jsonl"}) {
    SCOPED_TRACE(format);
    const bool json = std::string_view(format) == "--output=jsonl";
    const ProcessResult r = Scan({"-q", "-j4", "--chunk-size=4096", format, "%f %lf %Lf %Hf"}, input);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::string_view out = r.Out;
    for (const StoredReals& s : stored) {
      const std::size_t end = out.find('\n');
      ASSERT_NE(end, std::string_view::npos);
      std::string_view record = out.substr(0, end);
      out.remove_prefix(end + 1);
      if (json) record = record.substr(1, record.size() - 2);  // the brackets
      const std::vector<std::string_view> f = Fields(record, json ? ',' : '\t');
      ASSERT_EQ(f.size(), 4u) << record;
      EXPECT_TRUE(ReadsBackTo(f[0], s.Single)) << record;
      EXPECT_TRUE(ReadsBackTo(f[1], s.Double)) << record;
      EXPECT_TRUE(ReadsBackTo(f[2], s.Extended)) << record;
      EXPECT_TRUE(ReadsBackToReal48(f[3], s.Real48)) << record;
    }
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace brindle::cli
