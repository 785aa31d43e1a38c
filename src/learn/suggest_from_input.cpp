// Brindle - the workbench's "Suggest from input": a pattern for every field of the input, and what each directive reads
#include <string>
#include <string_view>

#include "brindle/learn.h"
#include "brindle/suggest.h"

namespace brindle::learn {

// Asks the suggester for patterns that fit one input line, in the syntax of the chosen engine, and
// keeps only the first group it returns. That group's pattern becomes the result, followed by one
// report line per field quoting the input text it reads.
InputSuggestion SuggestFromInput(const AnsiString& input, Engine engine) {
  const std::string_view line = input;
  SuggestOptions options;
  options.syntax = engine == Engine::Scanf ? PatternSyntax::Scanf : PatternSyntax::DeFormat;
  options.each_token_a_field = true;
  const Suggestion s = SuggestPatterns(std::span<const std::string_view>(&line, 1), options);
  InputSuggestion result;
  // Pattern keeps its default here, and returning now matters because front() on an empty list is
  // undefined.
  if (s.groups.empty()) {
    result.Lines.emplace_back("No pattern reads this input to its end.");
    return result;
  }
  const SuggestedGroup& g = s.groups.front();
  result.Pattern = AnsiString(g.pattern);
  result.Lines.emplace_back(std::string("Suggested pattern: ") + g.pattern);
  for (std::size_t k = 0; k < g.fields.size(); ++k) {
    const SuggestedField& f = g.fields[k];
    // Directives are numbered from 1, while example offsets count from 0: for input "ab 12",
    // offset 3 and length 2 quote "12".
    std::string text = "  directive " + std::to_string(k + 1) + " \"" + f.directive + "\" reads \"" +
                       std::string(line.substr(f.example_offset, f.example_length)) + "\"";
    if (!f.name.empty()) text += " (" + f.name + ")";
    result.Lines.emplace_back(text);
  }
  return result;
}

}  // namespace brindle::learn
