// brindle-scan - the command line, read with CLI11, into the command's options
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <sstream>
#include <string_view>

#include "cli/pattern_escapes.h"

#ifndef BRINDLE_VERSION
#error "BRINDLE_VERSION must name the project's version"
#endif

namespace brindle::cli {

namespace {

// A whole number in decimal digits alone, without overflow.
bool ReadCount(const std::string& text, std::uint64_t& value) {
  // UINT64_MAX has 20 digits, so longer text is refused before the loop, even when leading zeros
  // make it long. Empty text is refused too, not read as 0.
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value * 10 + digit cannot wrap. After 1844674407370955161 a
    // last digit 5 gives exactly UINT64_MAX and passes; with 6 the bound drops to
    // 1844674407370955160 and the text is refused. On a refusal value may hold the digits read so
    // far, so it counts only when the result is true.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The largest line limit: 1T.
constexpr std::uint64_t MaxLineLimit = std::uint64_t{1} << 40;

// A size in bytes, or with K, M, G or T for binary units: 64K, 256M.
bool ReadSize(const std::string& text, std::uint64_t& bytes) {
  static constexpr char Units[] = "KMGT";
  std::string digits = text;
  int shift = 0;
  if (!digits.empty()) {
    // Clearing bit 0x20 turns a lower-case letter into its capital, so 64k reads as 64K. A digit
    // becomes a control code and matches no unit.
    const char unit = static_cast<char>(digits.back() & ~0x20);
    for (int k = 0; k < 4; ++k) {
      // The unit was taken before the loop, so at most one letter matches and one character is
      // removed. "K" alone leaves no digits and "KK" leaves a letter; ReadCount refuses both.
      if (unit == Units[k]) {
        shift = 10 * (k + 1);
        digits.pop_back();
      }
    }
  }
  std::uint64_t count = 0;
  // The limit is shifted down instead of the count up, so nothing overflows before the test. 1024G
  // passes because 2^40 >> 30 is 1024, while 2T fails against 2^40 >> 40, which is 1. A size of 0
  // is refused, and bytes is written only on success.
  if (!ReadCount(digits, count) || count == 0 || count > (MaxLineLimit >> shift)) return false;
  bytes = count << shift;
  return true;
}

// A check that read takes an option's text: else the text and refusal.
CLI::Validator Checked(bool (*read)(const std::string&, std::uint64_t&), const std::string& refusal) {
  // CLI11 takes an empty string as a pass and any other as the error to show. The lambda holds
  // read and refusal by value because the validator outlives this call. The number read is dropped
  // here; ParseCommandLine reads the text again once parsing is over.
  return CLI::Validator(
      [read, refusal](std::string& text) {
        std::uint64_t value;
        return read(text, value) ? std::string() : text + refusal;
      },
      "");
}

// The two ways to call the command: PATTERN is required but with --suggest.
class TwoUsages : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: brindle-scan [OPTIONS] PATTERN [FILE...]\n       brindle-scan --suggest [OPTIONS] [FILE...]\n";
  }
};

}  // namespace

// Options are bound to variables first, then parsed, then translated into the fields the commands
// use. Run turns true only at the two successful ends, so a return from either catch block leaves
// it false, with Status and the texts set.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  ScanOptions& o = result.Options;

  CLI::App app{"Scans each line of the FILEs (standard input when there are none, or for \"-\") under PATTERN and "
               "writes the fields its directives store, one record per matching line. A line that does not match "
               "is shown on standard error with where scanning stopped.",
               "brindle-scan"};
  app.formatter(std::make_shared<TwoUsages>());
  app.set_version_flag("--version", "brindle-scan " BRINDLE_VERSION);
  app.footer("Exit status: 0 every line matched, 1 some line did not, 2 an error (a pattern that can never match, "
             "an input that cannot be read or that shrank while it was read).\nSee brindle-scan(1).");

  // These locals are bound by reference and written during parse, so they must live until then.
  // They become EngineKind and Format afterwards.
  bool deformat = false;
  std::string output = "tsv";
  app.add_flag("--deformat", deformat, "Use the DeFormat engine (Format-style directives, locale separators)");
  app.add_flag("--locale", o.Locale, "Load the separators and currency layouts from the user's locale first");
  app.add_option("--output", output, "One record per matching line: tsv (default), csv or jsonl")
      ->check(CLI::IsMember({"tsv", "csv", "jsonl"}))
      ->type_name("FORMAT");
  app.add_flag("--header", o.Header, "A first record naming the columns (directive number and text)");
  app.add_option("-j,--jobs", o.Jobs, "Threads for large inputs (default: one per core)")
      ->check(CLI::Range(1u, 1024u))
      ->type_name("N");
  // Kept as text because a size may carry a unit, and because an empty string then tells that the
  // option was not given.
  std::string explain, maxLine;
  app.add_option("--explain", explain,
                 "For the first K lines (10 without a value): each directive, the span it read, what it stored")
      ->expected(0, 1)
      ->default_str("10")
      ->type_name("[=K]")
      ->check(Checked(ReadCount, " is not a whole number of lines"));
  app.add_option("--max-line", maxLine, "The longest line to scan; a longer one is reported and skipped (default 256M)")
      ->type_name("BYTES")
      ->check(Checked(ReadSize, " is not a size from 1 byte to 1T"));
  app.add_flag("-q,--quiet", o.Quiet, "No progress bar, no summary");
  // Bytes per chunk; for tests that need many chunks from a small file.
  app.add_option("--chunk-size", o.ChunkBytes)->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30))->group("");
  app.add_flag("--suggest", result.Suggest,
               "Suggest patterns for the lines of the FILEs (no PATTERN): the lines grouped by shape, each group's "
               "pattern proven on its lines, printed largest first with a line it reads; JSON Lines with "
               "--output=jsonl");
  app.add_option("--sample", result.SuggestOptions.Sample, "With --suggest: read the first N lines (default 10000)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 40))
      ->type_name("N");
  // Positional arguments are filled in the order they are added, so PATTERN must come before FILE.
  // The pointer is kept to set whether it is required and, after parsing, to ask whether it was
  // given.
  CLI::Option* pattern =
      app.add_option("PATTERN", o.Pattern,
                     "scanf directives, or DeFormat's with --deformat. C's escapes are read as in a C string: \\n a "
                     "line feed, \\t a tab, \\\\ a backslash, \\\" \\' \\? \\a \\b \\f \\v \\r, \\ooo octal and \\xhh "
                     "hexadecimal bytes; any other backslash is an error");
  app.add_option("FILE", o.Files, "Inputs; none or \"-\" for standard input");

  // PATTERN is required unless --suggest comes before any "--".
  bool suggest = false;
  // Looks at argv ahead of CLI11, since the requirement must be settled before parse checks it.
  // After "--" the word is an ordinary argument: in "brindle-scan -- --suggest" it is the pattern.
  for (int k = 1; k < argc && std::string_view(argv[k]) != "--"; ++k)
    suggest = suggest || std::string_view(argv[k]) == "--suggest";
  pattern->required(!suggest);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive here as well, since CLI11 throws for them. The streams catch
    // what exit would print, so the caller does the printing.
    std::ostringstream out, err;
    const int status = app.exit(e, out, err);
    result.Out = out.str();
    result.Err = err.str().empty() ? "" : "brindle-scan: " + err.str();
    // CLI11 has a code of its own for each kind of error; all but 0 become the one error status.
    result.Status = status == 0 ? StatusAllMatched : StatusError;
    return result;
  }
  // The validators accepted these texts during parse, so the results need no test here. Without
  // the option the default in ScanOptions stays.
  if (!explain.empty()) ReadCount(explain, o.ExplainLines);
  if (!maxLine.empty()) {
    std::uint64_t bytes = 0;
    ReadSize(maxLine, bytes);
    o.MaxLineBytes = static_cast<std::size_t>(bytes);
  }
  o.EngineKind = deformat ? Engine::DeFormat : Engine::Scanf;
  o.Format = output == "csv" ? OutputFormat::Csv : output == "jsonl" ? OutputFormat::JsonLines : OutputFormat::Tsv;
  if (result.Suggest) {
    // No pattern: the first argument is an input too.
    SuggestCommandOptions& s = result.SuggestOptions;
    // CLI11 put the first argument into Pattern, so it goes in front to keep the order: "--suggest
    // a.log b.log" gives Pattern a.log and Files b.log, joined here as a.log, b.log. This branch
    // returns before the escapes are read, so a backslash in a file name stays as typed.
    if (pattern->count() > 0) s.Files.push_back(o.Pattern);
    s.Files.insert(s.Files.end(), o.Files.begin(), o.Files.end());
    s.EngineKind = o.EngineKind;
    s.Locale = o.Locale;
    s.Json = o.Format == OutputFormat::JsonLines;
    s.Quiet = o.Quiet;
    s.MaxLineBytes = o.MaxLineBytes;
    o.Pattern.clear();
    o.Files.clear();
    result.Run = true;
    return result;
  }
  try {
    // When this throws, the assignment does not happen and Pattern still holds the text as typed,
    // which the report echoes. Both lines are indented by two spaces, so an offset of 3 puts the
    // caret under the fourth byte.
    o.Pattern = ReadPatternEscapes(o.Pattern);
  } catch (const EscapeError& e) {
    result.Err = std::string("brindle-scan: PATTERN: ") + e.what() + "\n  " + o.Pattern + "\n  " +
                 std::string(e.Offset(), ' ') + "^\n";
    result.Status = StatusError;
    return result;
  }
  result.Run = true;
  return result;
}

}  // namespace brindle::cli
