// brindle-scan --suggest - patterns for the first lines of the inputs, each proven on its lines, printed largest first
#include "cli/suggest_command.h"

#include <memory>
#include <new>

#include "brindle/suggest.h"
#include "cli/diagnostics.h"
#include "cli/input_source.h"
#include "cli/line_splitter.h"
#include "cli/output_sink.h"
#include "cli/pattern_escapes.h"
#include "cli/record_writer.h"
#include "cli/scan_command.h"

namespace brindle::cli {

namespace {

// Where a sampled line came from, for the lines no pattern reads.
struct LineOrigin {
  // Index into RunSuggest's names and bytes, not into the Files option: an input that failed has
  // no entry there.
  std::size_t input;
  std::uint64_t number;  // from 1
};

// A JSON string, by the JSON Lines writer's rules.
std::string JsonString(const std::string& text) {
  OutputBuffer buffer;
  RecordWriter(OutputFormat::JsonLines).WriteHeader(std::span<const std::string>(&text, 1), buffer);
  const std::string_view record = buffer.View();  // ["..."] and a line end
  // For the text ab the record is 7 bytes; dropping one in front and two behind leaves 4, the
  // letters with their quotes.
  return std::string(record.substr(1, record.size() - 3));
}

// Appends one group to out. In JSON the pattern is escaped twice, first as PATTERN takes it and
// then as a JSON string, so parsing the JSON gives back the text to pass as PATTERN.
void WriteGroup(const SuggestedGroup& g, bool json, std::string& out) {
  const std::string pattern = WritePatternEscapes(g.pattern);
  if (!json) {
    out += std::to_string(g.count) + (g.count == 1 ? " line  " : " lines  ") + ShellQuoted(pattern) + "\n";
    out += "    " + Printable(g.example) + "\n";
    return;
  }
  out += "{\"count\": " + std::to_string(g.count) + ", \"pattern\": " + JsonString(pattern) +
         ", \"example\": " + JsonString(g.example) + ", \"columns\": [";
  // A field without a name still takes its place as null, so entry k belongs to field k.
  for (std::size_t k = 0; k < g.fields.size(); ++k) {
    if (k > 0) out += ", ";
    out += g.fields[k].name.empty() ? std::string("null") : JsonString(g.fields[k].name);
  }
  out += "]}\n";
}

}  // namespace

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

int RunSuggest(const SuggestCommandOptions& options, int outFd, int errFd) {
  const OutputSink out(outFd, "standard output");
  const OutputSink err(errFd, "standard error");
  return RunReportingFailures(err, [&] {
    if (options.Locale) LoadFormatSettingsFromSystem();
    // The sample: whole lines, in input order, until Sample of them.
    std::vector<std::string> names;
    std::vector<std::string> bytes;
    std::vector<std::string_view> lines;
    std::vector<LineOrigin> origins;
    bool failed = false;
    std::size_t taken = 0;
    const std::vector<std::string> files = options.Files.empty() ? std::vector<std::string>{"-"} : options.Files;
    for (std::size_t f = 0; f < files.size() && taken < options.Sample; ++f) {
      std::string text;
      std::string name = files[f];
      try {
        std::unique_ptr<InputSource> input = InputSource::Open(files[f], options.MaxLineBytes);
        name = input->Name();
        Chunk chunk;
        // The count is tested first, so a full sample ends the loop without asking for another
        // chunk, which on a pipe could wait for input.
        while (taken < options.Sample && input->NextChunk(chunk, DefaultChunkBytes)) {
          // A line over the limit is not kept: it counts among the sample's
          // lines, as one that no pattern reads would.
          if (chunk.LineTooLong) {
            ++taken;
            continue;
          }
          // Only the lines the sample still needs are kept.
          std::size_t pos = 0;
          // NextLine moves pos past the line it returns: with two lines still wanted from a chunk
          // of five, pos stops where the third begins.
          while (pos < chunk.Bytes.size() && taken < options.Sample) {
            NextLine(chunk.Bytes, pos);
            ++taken;
          }
          text.append(chunk.Bytes.substr(0, pos));
        }
      } catch (const InputError& e) {
        err.Write(std::string("brindle-scan: ") + e.what() + "\n");
        failed = true;
        continue;
      }
      // Both grow together, and only for an input read without an error, so one index serves both.
      names.push_back(name);
      bytes.push_back(std::move(text));
    }
    // The lines are views into bytes, so they are cut only once it has stopped growing: a
    // push_back that reallocates moves the strings, and a short one keeps its characters inside
    // itself, which would leave earlier views dangling.
    for (std::size_t f = 0; f < bytes.size(); ++f) {
      std::uint64_t number = 0;
      for (std::size_t pos = 0; pos < bytes[f].size();) {
        lines.push_back(NextLine(bytes[f], pos));
        origins.push_back(LineOrigin{f, ++number});
      }
    }

    SuggestOptions suggestOptions;
    suggestOptions.syntax = options.EngineKind == Engine::DeFormat ? PatternSyntax::DeFormat : PatternSyntax::Scanf;
    const Suggestion suggestion = SuggestPatterns(lines, suggestOptions);

    std::string text;
    for (const SuggestedGroup& g : suggestion.groups) WriteGroup(g, options.Json, text);
    out.Write(text);

    if (!options.Quiet) {
      std::string report;
      constexpr std::size_t Shown = 10;
      std::size_t shown = 0;
      for (std::size_t k = 0; k < lines.size() && shown < Shown; ++k) {
        // group_of_line runs parallel to lines; a negative entry marks a line that no group reads.
        if (suggestion.group_of_line[k] >= 0) continue;
        ++shown;
        report += names[origins[k].input] + ":" + std::to_string(origins[k].number) +
                  ": no suggested pattern reads this line\n" + Printable(lines[k]) + "\n";
      }
      // With 13 unread lines the loop above lists 10 and this adds "... and 3 more".
      if (suggestion.unread > shown) report += "... and " + std::to_string(suggestion.unread - shown) + " more\n";
      report += "brindle-scan: " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + " read, " +
                std::to_string(suggestion.groups.size()) +
                (suggestion.groups.size() == 1 ? " pattern, " : " patterns, ") + std::to_string(suggestion.unread) +
                (suggestion.unread == 1 ? " line" : " lines") + " no pattern reads\n";
      err.Write(report);
    }
    // A failed input outweighs the result for the lines: the status is 2 even when unread is 0.
    if (failed) return StatusError;
    return suggestion.unread == 0 ? StatusAllMatched : StatusSomeNotMatched;
  });
}

}  // namespace brindle::cli
