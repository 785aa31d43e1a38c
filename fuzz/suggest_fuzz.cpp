// Fuzz target for pattern suggestion: lines made from the input, every group's pattern reads each of its lines
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <brindle/brindle.h>

namespace {

// Lines that look like a log's: the input's lines, each also given again
// with its digits changed, so that groups hold lines that differ where a
// log's fields do.
std::vector<std::string> MakeLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(data[k]);
    }
  }
  lines.push_back(line);
  const std::size_t given = lines.size();
  for (std::size_t k = 0; k < given; ++k) {
    std::string other = lines[k];
    for (char& c : other) {
      if (c >= '0' && c <= '9') c = static_cast<char>('0' + (c - '0' + 7) % 10);
    }
    lines.push_back(other);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::vector<std::string> lines = MakeLines(data, size);
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  for (const brindle::PatternSyntax syntax : {brindle::PatternSyntax::Scanf, brindle::PatternSyntax::DeFormat}) {
    brindle::SuggestOptions options;
    options.syntax = syntax;
    const brindle::Suggestion s = brindle::SuggestPatterns(views, options);
    if (s.group_of_line.size() != views.size()) std::abort();
    std::size_t unread = 0;
    std::vector<std::size_t> counts(s.groups.size());
    for (std::size_t k = 0; k < views.size(); ++k) {
      const std::int32_t g = s.group_of_line[k];
      if (g < 0) {
        ++unread;
        continue;
      }
      if (static_cast<std::size_t>(g) >= s.groups.size()) std::abort();
      ++counts[static_cast<std::size_t>(g)];
      // The proof property: the group's pattern reads the line to its end, every directive stored.
      if (!brindle::PatternReadsLine(s.groups[static_cast<std::size_t>(g)].pattern, views[k], syntax)) std::abort();
    }
    if (unread != s.unread) std::abort();
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
      const brindle::SuggestedGroup& group = s.groups[g];
      if (counts[g] != group.count || group.example != views[group.example_line]) std::abort();
      if (s.group_of_line[group.example_line] != static_cast<std::int32_t>(g)) std::abort();
      if (g > 0 && s.groups[g - 1].count < group.count) std::abort();
      for (const brindle::SuggestedField& f : group.fields) {
        if (f.example_offset + f.example_length > group.example.size()) std::abort();
      }
    }
  }
  return 0;
}
