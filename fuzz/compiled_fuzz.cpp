// Brindle fuzzing - a compiled pattern against the one-shot engines: counts, both cursors, every stored byte, exceptions
//
// Data: one byte choosing the syntax (even: C scanf, odd: DeFormat; with bit
// 1 set, 0x01 in a DeFormat pattern stands for a zero byte), the
// pattern, a zero byte, the input, and for DeFormat a zero byte and one byte
// per list element choosing its VType. Each run goes twice, over two
// destination sets made alike: once through sscanfCore or DeFormatCore on
// the pattern text, once through CompiledPattern over the input as a view
// (a block of exactly its length, without a terminator). Everything the two
// give must be equal. The pattern's listing (ListDirectives' view) must be
// the typed layer's walk of the same text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/deformat.h"
#include "brindle/detail/pattern_walk.h"
#include "brindle/exceptions.h"
#include "brindle/pattern.h"
#include "brindle/sscanf.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"
#include "deformat_destinations.h"
#include "scanf_destinations.h"

using brindle::PatternSyntax;
using brindle::TVarRec;
using brindle_fuzz::DestinationList;
using brindle_fuzz::ExactCopy;
using brindle_fuzz::Finding;
using brindle_fuzz::MaxInput;
using brindle_fuzz::StoresLongString;

namespace {

// What a run gave: its count and cursors, or the exception that left it.
struct Outcome {
  std::int32_t count = 0;
  std::size_t input = 0;
  std::size_t pattern = 0;
  std::string thrown;  // class and message

  bool operator==(const Outcome&) const = default;
};

template <class Run>
Outcome Capture(Run run) {
  Outcome o;
  try {
    run(o);
  } catch (const brindle::Exception& e) {
    o = Outcome{};
    o.thrown = std::string(e.ClassName()) + ": " + e.what();
  }
  return o;
}

// The listing must be the typed layer's walk, field by field, with its issue.
void CheckListing(const char* text, PatternSyntax syntax) {
  const brindle::CompiledPattern compiled(text, syntax);
  brindle::detail::Issue listedIssue;
  const auto listed = brindle::detail::ListedDirectives(compiled, listedIssue);
  brindle::detail::PatternWalker walker(syntax, text, std::numeric_limits<std::int32_t>::max());
  brindle::detail::WalkedDirective d;
  brindle::detail::Issue issue;
  std::size_t k = 0;
  while (walker.Next(d, issue)) {
    if (k >= listed.size()) Finding("the listing ends before the walk");
    const brindle::PatternDirective& got = listed[k++];
    if (got.number != d.number || got.offset != d.offset || got.length != d.length || got.code != d.code ||
        got.width != d.width || got.stores != d.stores || got.argument != d.argument ||
        got.width_argument != d.widthArgument || got.precision_argument != d.precisionArgument)
      Finding("a listed directive differs from the walk's");
  }
  if (k != listed.size()) Finding("the listing goes on after the walk");
  if (issue.kind != listedIssue.kind || issue.offset != listedIssue.offset || issue.length != listedIssue.length ||
      issue.directive != listedIssue.directive || issue.at != listedIssue.at || issue.argument != listedIssue.argument)
    Finding("the listing's issue differs from the walk's");
  // The compiled directives run on past what the listing refuses, never before it.
  if (compiled.directives().size() < listed.size()) Finding("fewer directives than listed");
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (&compiled.directives()[i] != &listed[i]) Finding("the listing is not a view of the directives");
  }
}

void RunScanf(std::string_view patternText, std::string_view inputText) {
  brindle_fuzz::ScanfDestinations one(patternText, 48);
  brindle_fuzz::ScanfDestinations two(patternText, 48);
  const std::string& patternString = one.pattern();
  auto pattern = ExactCopy(patternString);
  // The one-shot engine reads a C string; the compiled one the same characters as a view.
  const std::string_view text = inputText.substr(0, inputText.find('\0'));
  auto input = ExactCopy(text);
  std::unique_ptr<char[]> view(new char[text.size() ? text.size() : 1]);
  if (!text.empty()) std::memcpy(view.get(), text.data(), text.size());

  const brindle::CompiledPattern compiled(patternString, PatternSyntax::Scanf);
  for (std::size_t given : {one.pointers().size(), one.pointers().size() / 2}) {
    const std::span<void* const> first(one.pointers().data(), given);
    const std::span<void* const> second(two.pointers().data(), given);
    const Outcome engine = Capture([&](Outcome& o) {
      const char* in = input.get();
      const char* pat = pattern.get();
      o.count = brindle::sscanfCore(in, pat, first);
      o.input = static_cast<std::size_t>(in - input.get());
      o.pattern = static_cast<std::size_t>(pat - pattern.get());
    });
    const Outcome viaCompiled = Capture([&](Outcome& o) {
      const brindle::PatternStop stop = compiled.Scan(std::string_view(view.get(), text.size()), second);
      o.count = stop.count;
      o.input = stop.input_stop;
      o.pattern = stop.pattern_stop;
      if (stop.input_ended != (o.input == text.size())) Finding("input_ended disagrees with the input stop");
    });
    if (!(engine == viaCompiled)) Finding("the compiled scan differs from sscanfCore");
    for (std::size_t k = 0; k < one.pointers().size(); ++k) {
      const std::size_t bytes = one.sizes()[k];
      const bool same = bytes == 0 ? *static_cast<const brindle::AnsiString*>(one.pointers()[k]) ==
                                         *static_cast<const brindle::AnsiString*>(two.pointers()[k])
                                   : std::memcmp(one.pointers()[k], two.pointers()[k], bytes) == 0;
      if (!same) Finding("a destination differs after the compiled scan");
    }
  }
  CheckListing(pattern.get(), PatternSyntax::Scanf);
}

void RunDeFormat(std::string_view patternText, std::string_view rest, bool zeros) {
  const std::size_t split = rest.find('\0');
  std::string_view inputText = rest.substr(0, split);
  const std::string_view config = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
  if (inputText.size() > MaxInput) inputText = inputText.substr(0, MaxInput);
  if (StoresLongString(patternText)) return;

  // A zero inside a DeFormat pattern is white space; the data cannot carry
  // one in the pattern, so 0x01 stands for it when asked.
  std::string withZeros(patternText);
  if (zeros) {
    for (char& c : withZeros) c = c == '\x01' ? '\0' : c;
  }
  patternText = withZeros;
  auto pattern = ExactCopy(patternText);
  std::unique_ptr<char[]> input(new char[inputText.size() ? inputText.size() : 1]);
  if (!inputText.empty()) std::memcpy(input.get(), inputText.data(), inputText.size());
  const brindle::CompiledPattern compiled(patternText, PatternSyntax::DeFormat);

  brindle::TFormatSettings settings = brindle::FormatSettings;
  settings.DecimalSeparator = '.';
  settings.ThousandSeparator = ',';
  DestinationList one(config);
  DestinationList two(config);
  const Outcome engine = Capture([&](Outcome& o) {
    const char* in = input.get();
    const char* pat = pattern.get();
    o.count = brindle::DeFormatCore(in, static_cast<std::int32_t>(inputText.size()), pat,
                                    static_cast<std::int32_t>(patternText.size()), one.all(), settings);
    o.input = static_cast<std::size_t>(in - input.get());
    o.pattern = static_cast<std::size_t>(pat - pattern.get());
  });
  const Outcome viaCompiled = Capture([&](Outcome& o) {
    const brindle::PatternStop stop =
        compiled.DeFormat(std::string_view(input.get(), inputText.size()), two.all(), settings);
    o.count = stop.count;
    o.input = stop.input_stop;
    o.pattern = stop.pattern_stop;
  });
  if (!(engine == viaCompiled)) Finding("the compiled run differs from DeFormatCore");
  if (!one.SameStoresAs(two)) Finding("a destination differs after the compiled run");
  if (patternText.find('\0') == std::string_view::npos) CheckListing(pattern.get(), PatternSyntax::DeFormat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool deformat = (data[0] & 1) != 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = all.find('\0');
  const std::string_view patternText = all.substr(0, split);
  const std::string_view rest = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  if (deformat) {
    RunDeFormat(patternText, rest, (data[0] & 2) != 0);
  } else {
    RunScanf(patternText, rest);
  }
  return 0;
}
