// brindle-scan - the command line, read with CLI11, into the command's options
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include "cli/pattern_escapes.h"

#include <sstream>
#include <string_view>

#ifndef BRINDLE_VERSION
#error "BRINDLE_VERSION must name the project's version"
#endif

namespace brindle::cli {

namespace {

// The two ways to call the command: PATTERN is required but with --suggest.
class TwoUsages : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: brindle-scan [OPTIONS] PATTERN [FILE...]\n       brindle-scan --suggest [OPTIONS] [FILE...]\n";
  }
};

}  // namespace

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
             "an input that cannot be read).\nSee brindle-scan(1).");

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
  app.add_option("--explain", o.ExplainLines,
                 "For the first K lines (10 without a value): each directive, the span it read, what it stored")
      ->expected(0, 1)
      ->default_str("10")
      ->type_name("[=K]");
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
  CLI::Option* pattern =
      app.add_option("PATTERN", o.Pattern,
                     "scanf directives, or DeFormat's with --deformat. C's escapes are read as in a C string: \\n a "
                     "line feed, \\t a tab, \\\\ a backslash, \\\" \\' \\? \\a \\b \\f \\v \\r, \\ooo octal and \\xhh "
                     "hexadecimal bytes; any other backslash is an error");
  app.add_option("FILE", o.Files, "Inputs; none or \"-\" for standard input");

  // PATTERN is required unless --suggest comes before any "--".
  bool suggest = false;
  for (int k = 1; k < argc && std::string_view(argv[k]) != "--"; ++k)
    suggest = suggest || std::string_view(argv[k]) == "--suggest";
  pattern->required(!suggest);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    const int status = app.exit(e, out, err);
    result.Out = out.str();
    result.Err = err.str().empty() ? "" : "brindle-scan: " + err.str();
    result.Status = status == 0 ? StatusAllMatched : StatusError;
    return result;
  }
  o.EngineKind = deformat ? Engine::DeFormat : Engine::Scanf;
  o.Format = output == "csv" ? OutputFormat::Csv : output == "jsonl" ? OutputFormat::JsonLines : OutputFormat::Tsv;
  if (result.Suggest) {
    // No pattern: the first argument is an input too.
    SuggestCommandOptions& s = result.SuggestOptions;
    if (pattern->count() > 0) s.Files.push_back(o.Pattern);
    s.Files.insert(s.Files.end(), o.Files.begin(), o.Files.end());
    s.EngineKind = o.EngineKind;
    s.Locale = o.Locale;
    s.Json = o.Format == OutputFormat::JsonLines;
    s.Quiet = o.Quiet;
    o.Pattern.clear();
    o.Files.clear();
    result.Run = true;
    return result;
  }
  try {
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
