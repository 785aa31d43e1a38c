// Brindle benchmarks - the inputs every workload reads, generated once per run from a fixed seed

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string_view>

#include "bench_common.h"

namespace bench {
namespace {

constexpr std::uint64_t Seed = 20261222;
constexpr std::size_t ValueCount = 100000;

// Packs texts into one buffer, each zero-terminated, then records where each
// starts and ends (after packing, so the pointers stay valid).
TextList Pack(const std::vector<std::string>& texts) {
  TextList list;
  std::vector<std::size_t> offsets;
  for (const std::string& t : texts) {
    offsets.push_back(list.storage.size());
    list.storage += t;
    list.storage += '\0';
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    list.begin.push_back(list.storage.data() + offsets[i]);
    list.end.push_back(list.storage.data() + offsets[i] + texts[i].size());
  }
  return list;
}

std::string Lines(const std::vector<std::string>& texts) {
  std::string s;
  for (const std::string& t : texts) s += t + '\n';
  return s;
}

std::string Word(std::mt19937_64& random) {
  std::uniform_int_distribution<int> length(2, 10), letter('a', 'z');
  std::string w(static_cast<std::size_t>(length(random)), 'a');
  for (char& c : w) c = static_cast<char>(letter(random));
  return w;
}

// Doubles spread over magnitudes 1e-30 to 1e30 with either sign: a significand
// uniform in [1, 10) times a power of ten uniform in the exponent.
double Real(std::mt19937_64& random) {
  std::uniform_real_distribution<double> significand(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30), sign(0, 1);
  double v = significand(random) * std::pow(10.0, exponent(random));
  return sign(random) ? -v : v;
}

// An integer of 1 to 10 digits, each length as likely, within the 32-bit
// range, a quarter of them negative.
std::string ShortInteger(std::mt19937_64& random) {
  std::uniform_int_distribution<int> length(1, 10), sign(0, 3);
  const int digits = length(random);
  std::int64_t low = 1;
  for (int i = 1; i < digits; ++i) low *= 10;
  const std::int64_t high = std::min<std::int64_t>(low * 10 - 1, INT32_MAX);
  const std::int64_t magnitude = std::uniform_int_distribution<std::int64_t>(digits == 1 ? 0 : low, high)(random);
  std::string text = sign(random) == 0 ? "-" : "";
  return text += std::to_string(magnitude);
}

// A short decimal as people write prices and measures: 1 to 4 integer digits
// and 1 to 4 fraction digits, each count as likely, a quarter negative.
std::string ShortReal(std::mt19937_64& random) {
  std::uniform_int_distribution<int> count(1, 4), digit(0, 9), sign(0, 3);
  std::string text = sign(random) == 0 ? "-" : "";
  const int integerDigits = count(random), fractionDigits = count(random);
  for (int i = 0; i < integerDigits; ++i) {
    const int d = digit(random);
    text += static_cast<char>('0' + (i == 0 && integerDigits > 1 && d == 0 ? 1 : d));
  }
  text += '.';
  for (int i = 0; i < fractionDigits; ++i) text += static_cast<char>('0' + digit(random));
  return text;
}

std::string Printed(const char* pattern, auto value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

Inputs Generate() {
  std::mt19937_64 random(Seed);
  std::uniform_int_distribution<std::int32_t> integer(INT32_MIN, INT32_MAX);
  std::vector<std::string> integers, reals, words, shortIntegers, shortReals;
  for (std::size_t i = 0; i < ValueCount; ++i) integers.push_back(Printed("%d", integer(random)));
  for (std::size_t i = 0; i < ValueCount; ++i) reals.push_back(Printed("%.17g", Real(random)));
  for (std::size_t i = 0; i < ValueCount; ++i) words.push_back(Word(random));
  // Drawn after the others, so that those stay the texts they always were.
  for (std::size_t i = 0; i < ValueCount; ++i) shortIntegers.push_back(ShortInteger(random));
  for (std::size_t i = 0; i < ValueCount; ++i) shortReals.push_back(ShortReal(random));
  Inputs in;
  in.integers = Pack(integers);
  in.shortIntegers = Pack(shortIntegers);
  in.reals = Pack(reals);
  in.shortReals = Pack(shortReals);
  in.words = Pack(words);
  in.integerLines = Lines(integers);
  in.realLines = Lines(reals);
  return in;
}

// Records "<int> <double> <word>\n" until the buffer holds about `bytes` bytes.
RecordBuffer Records(std::size_t bytes) {
  std::mt19937_64 random(Seed + 1);
  std::uniform_int_distribution<std::int32_t> integer(INT32_MIN, INT32_MAX);
  RecordBuffer b;
  b.text.reserve(bytes + 64);
  char line[128];
  while (true) {
    int n = std::snprintf(line, sizeof line, "%d %.17g %s\n", integer(random), Real(random), Word(random).c_str());
    if (b.text.size() + static_cast<std::size_t>(n) > bytes && b.records > 0) break;
    b.text.append(line, static_cast<std::size_t>(n));
    ++b.records;
  }
  return b;
}

}  // namespace

const Inputs& TheInputs() {
  static const Inputs inputs = Generate();
  return inputs;
}

bool LargeBuffersEnabled() {
  // On unless BRINDLE_BENCH_LARGE=0: the 100 MB buffer costs about 3 s of a run.
  const char* v = std::getenv("BRINDLE_BENCH_LARGE");
  return v == nullptr || std::string_view(v) != "0";
}

const RecordBuffer& MixedBuffer(std::size_t bytes) {
  // Every size is a prefix of one record sequence, cut at a record end.
  static std::map<std::size_t, std::unique_ptr<RecordBuffer>> buffers;
  auto& slot = buffers[bytes];
  if (!slot) slot = std::make_unique<RecordBuffer>(Records(bytes));
  return *slot;
}

}  // namespace bench
