// A user's program: scans a few values through Brindle's public API and checks them.
#include <brindle/brindle.h>

#include <cstdio>

int main() {
  int day = 0;
  int year = 0;
  // The width 15 in "%15s" leaves the last of the 16 bytes for the terminating zero.
  char month[16] = {};
  const std::int32_t stored = brindle::sscanf("21 December 2026", "%d %15s %d", {&day, month, &year});
  if (stored != 3 || day != 21 || year != 2026 || std::string_view(month) != "December") {
    std::fprintf(stderr, "sscanf gave %d: %d %s %d\n", stored, day, month, year);
    return 1;
  }

  std::int32_t amount = 0;
  const std::int32_t read = brindle::DeFormat("total 1234", "total %d", {brindle::TVarRec::FromPointer(&amount)});
  if (read != 1 || amount != 1234) {
    std::fprintf(stderr, "DeFormat gave %d: %d\n", read, amount);
    return 1;
  }
  const brindle::CompiledPattern compiled("%d-%d", brindle::PatternSyntax::Scanf);
  std::int32_t from = 0;
  std::int32_t to = 0;
  // Destinations go by position: the first %d stores through ends[0], the second through ends[1].
  void* const ends[] = {&from, &to};
  const brindle::PatternStop stop = compiled.Scan("7-9", ends);
  // A pattern_stop of 5 is the whole length of "%d-%d", and the '-' between the fields does not
  // count as a directive.
  if (stop.count != 2 || from != 7 || to != 9 || stop.pattern_stop != 5 || compiled.directives().size() != 2) {
    std::fprintf(stderr, "CompiledPattern gave %d: %d %d\n", stop.count, from, to);
    return 1;
  }
  const std::string_view lines[] = {"uid=1 took 0.5 s", "uid=22 took 1.25 s"};
  const brindle::Suggestion suggestion = brindle::SuggestPatterns(lines);
  // Lines whose numbers differ in width must still share one group, and its pattern must read a
  // line that was not among the samples.
  if (suggestion.groups.size() != 1 || suggestion.groups[0].pattern != "uid=%d took %lf s" ||
      !brindle::PatternReadsLine(suggestion.groups[0].pattern, "uid=3 took 2 s", brindle::PatternSyntax::Scanf)) {
    std::fprintf(stderr, "SuggestPatterns gave %zu groups\n", suggestion.groups.size());
    return 1;
  }
  // "7" fills the first field and '-' matches, so the run stops at 'x' in step 2, with the literal
  // counted as step 1.
  const brindle::Explanation explained = brindle::Explain(compiled, "7-x", ends);
  if (explained.stopped_step != 2 || explained.steps[0].input_to != 1 ||
      brindle::DescribeOutcome(compiled, "7-x", explained, explained.steps[2]) != "no field for it here") {
    std::fprintf(stderr, "Explain stopped at step %zu\n", explained.stopped_step);
    return 1;
  }
  const brindle::TablePlan plan("%d %s", brindle::PatternSyntax::Scanf);
  const brindle::Table table = brindle::ReadTable("1 a\n2 b\nx\n", "lines", plan, {});
  if (table.columns.size() != 2 || table.columns[0].rows != 2 || table.columns[0].Values<std::int32_t>()[1] != 2 ||
      table.columns[1].Text(0) != "a" || table.unmatched() != 1 || table.stops.size() != 1 ||
      table.stops[0].diagnostic != "lines:3:1: stopped at directive 1 \"%d\"\nx\n^\n") {
    std::fprintf(stderr, "ReadTable gave %s\n", table.Summary().c_str());
    return 1;
  }
  std::puts("consumer ok");
  return 0;
}
