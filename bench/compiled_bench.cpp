// Brindle benchmarks - compiled patterns: a pattern read once and run per value, against sscanf and the number parsers
//
// The rows join the table through the usual registration; the goals are
// judged in the driver's goal table.

#include <fast_float/fast_float.h>

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// The records of the 1 MB mixed buffer, each as a view without its line end.
const std::vector<std::string_view>& Records() {
  static const std::vector<std::string_view> records = [] {
    std::vector<std::string_view> out;
    const std::string& text = MixedBuffer(1 << 20).text;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      out.emplace_back(text.data() + start, end - start);
      start = end + 1;
    }
    return out;
  }();
  return records;
}

// Long words: paths of 3 to 12 of the short words joined by '/', 10 to 130
// characters, each kept with its zero for sscanf.
const std::vector<std::string>& LongWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    const TextList& in = TheInputs().words;
    std::size_t next = 0;
    for (std::size_t i = 0; i < 20000; ++i) {
      std::string path;
      for (std::size_t n = 3 + i % 10; n != 0; --n, next = (next + 1) % in.size()) {
        path += '/';
        path += in.begin[next];
      }
      out.push_back(path);
    }
    return out;
  }();
  return words;
}

template <class Call>
void AddLongWords(const char* implementation, bool brindle, Call call) {
  AddRaw({"compiled %s long", implementation, brindle}, [call](benchmark::State& state) {
    const std::vector<std::string>& words = LongWords();
    Cycle c(words.size());
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) call(words[c.next()]);
    Finish(state, before, 1);
  });
}

template <class Call>
void AddRecords(const char* implementation, bool brindle, Call call) {
  AddRaw({"compiled record", implementation, brindle, 3}, [call](benchmark::State& state) {
    const std::vector<std::string_view>& records = Records();
    Cycle c(records.size());
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) call(records[c.next()]);
    Finish(state, before, 3);
  });
}

void RegisterRows() {
  // Each workload's first row is the one-shot routine, the reference of its ratios.
  static const brindle::CompiledPattern integer("%d", brindle::PatternSyntax::Scanf);
  static const brindle::CompiledPattern real("%lf", brindle::PatternSyntax::Scanf);
  static const brindle::CompiledPattern record("%d %lf %255s", brindle::PatternSyntax::Scanf);

  AddOver("compiled %d short", "brindle sscanf %d", true, &Inputs::shortIntegers, [](const char* b, const char*) {
    int v = 0;
    brindle::sscanf(b, "%d", {&v});
    benchmark::DoNotOptimize(v);
  });
  AddOver("compiled %d short", "brindle compiled %d", true, &Inputs::shortIntegers, [](const char* b, const char* e) {
    int v = 0;
    void* const out[] = {&v};
    benchmark::DoNotOptimize(integer.Scan(std::string_view(b, static_cast<std::size_t>(e - b)), out));
    benchmark::DoNotOptimize(v);
  });
  AddOver("compiled %d short", "std::from_chars", false, &Inputs::shortIntegers, [](const char* b, const char* e) {
    int v = 0;
    std::from_chars(b, e, v);
    benchmark::DoNotOptimize(v);
  });

  AddOver("compiled %lf short", "brindle sscanf %lf", true, &Inputs::shortReals, [](const char* b, const char*) {
    double v = 0;
    brindle::sscanf(b, "%lf", {&v});
    benchmark::DoNotOptimize(v);
  });
  AddOver("compiled %lf short", "brindle compiled %lf", true, &Inputs::shortReals, [](const char* b, const char* e) {
    double v = 0;
    void* const out[] = {&v};
    benchmark::DoNotOptimize(real.Scan(std::string_view(b, static_cast<std::size_t>(e - b)), out));
    benchmark::DoNotOptimize(v);
  });
  AddOver("compiled %lf short", "fast_float", false, &Inputs::shortReals, [](const char* b, const char* e) {
    double v = 0;
    fast_float::from_chars(b, e, v);
    benchmark::DoNotOptimize(v);
  });

  static const brindle::CompiledPattern word("%255s", brindle::PatternSyntax::Scanf);
  AddLongWords("brindle sscanf %s", true, [](const std::string& w) {
    char out[256];
    brindle::sscanf(w.c_str(), "%255s", {out});
    benchmark::DoNotOptimize(out);
  });
  AddLongWords("brindle compiled %s", true, [](const std::string& w) {
    char out[256];
    void* const list[] = {out};
    benchmark::DoNotOptimize(word.Scan(w, list));
    benchmark::DoNotOptimize(out);
  });
  // The peer: the word copied up to a memchr for a blank (or the end), with its zero.
  AddLongWords("memchr copy", false, [](const std::string& w) {
    char out[256];
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a search of bytes, which no terminator ends
    const void* stop = std::memchr(w.data(), ' ', w.size());
    const std::size_t length = stop != nullptr ? static_cast<std::size_t>(static_cast<const char*>(stop) - w.data())
                                               : w.size();
    std::memcpy(out, w.data(), length);
    out[length] = '\0';
    benchmark::DoNotOptimize(out);
  });
  AddCheck({"compiled %s long: compiled %s vs sscanf %s",
            [] {
              std::size_t bad = 0;
              for (const std::string& w : LongWords()) {
                char mine[256] = {}, peer[256] = {};
                void* const list[] = {mine};
                const brindle::PatternStop stop = word.Scan(w, list);
                brindle::sscanf(w.c_str(), "%255s", {peer});
                bad += stop.count != 1 || stop.input_stop != w.size() || std::memcmp(mine, peer, sizeof mine) != 0;
              }
              return bad;
            },
            LongWords().size()});

  AddRecords("brindle sscanf %d %lf %s", true, [](std::string_view r) {
    int n = 0;
    double x = 0;
    char word[256];
    brindle::sscanf(r.data(), "%d %lf %255s", {&n, &x, word});
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(word);
  });
  AddRecords("brindle compiled %d %lf %s", true, [](std::string_view r) {
    int n = 0;
    double x = 0;
    char word[256];
    void* const out[] = {&n, &x, word};
    benchmark::DoNotOptimize(record.Scan(r, out));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(word);
  });
  // What a hand-written reader of the same record does: an integer, one
  // blank, a double, one blank, and the word copied up to the line's end.
  AddRecords("from_chars + fast_float + memchr copy", false, [](std::string_view r) {
    int n = 0;
    double x = 0;
    char word[256];
    const char* p = r.data();
    const char* const end = p + r.size();
    p = std::from_chars(p, end, n).ptr + 1;
    p = fast_float::from_chars(p, end, x).ptr + 1;
    const void* stop = std::memchr(p, ' ', static_cast<std::size_t>(end - p));
    const std::size_t length = stop != nullptr ? static_cast<std::size_t>(static_cast<const char*>(stop) - p)
                                               : static_cast<std::size_t>(end - p);
    std::memcpy(word, p, length);
    word[length] = '\0';
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(word);
  });

  AddCheck({"compiled record: compiled %d %lf %s vs the hand-written reader",
            [] {
              std::size_t bad = 0;
              for (std::string_view r : Records()) {
                int n = 0, m = 0;
                double x = 0, y = 0;
                char word[256] = {};
                void* const out[] = {&n, &x, word};
                (void)record.Scan(r, out);
                const char* p = std::from_chars(r.data(), r.data() + r.size(), m).ptr + 1;
                p = fast_float::from_chars(p, r.data() + r.size(), y).ptr + 1;
                bad += n != m || x != y || std::string_view(word) != std::string_view(p, r.data() + r.size() - p);
              }
              return bad;
            },
            Records().size()});
}

// Registered before main runs the rest of the suite's registration.
const bool registered = [] {
  RegisterRows();
  return true;
}();

}  // namespace
}  // namespace bench
