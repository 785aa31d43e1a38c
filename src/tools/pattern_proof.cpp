// Brindle - the proof of a suggested pattern: the public engines read a line to its end with every directive stored
#include "tools/pattern_proof.h"

#include <algorithm>
#include <cstring>

#include "brindle/deformat.h"
#include "brindle/exceptions.h"
#include "brindle/format_settings.h"
#include "brindle/sscanf.h"

namespace brindle::tools {

namespace {

// Room a directive's destination needs; 0 for an AnsiString, which gets an object of its own.
std::size_t DestinationBytes(const PatternDirective& d, std::size_t longestLine) {
  switch (d.stores) {
    case StoredType::Int8: return 1;
    case StoredType::Int16: return 2;
    case StoredType::Int32:
    case StoredType::Single: return 4;
    case StoredType::Int64:
    case StoredType::Double:
    case StoredType::Currency: return 8;
    case StoredType::Real48: return 6;
    case StoredType::Extended: return 16;
    case StoredType::ShortString: return sizeof(ShortString);
    // Both engines take no more characters than the line holds, whatever the width.
    case StoredType::Chars: return std::min<std::size_t>(d.width > 0 ? std::size_t(d.width) : 1, longestLine) + 1;
    case StoredType::Text: return longestLine + 1;
    case StoredType::AnsiString:
    case StoredType::None: return 0;
  }
  return 0;
}

}  // namespace

PatternProver::PatternProver(std::string_view pattern, PatternSyntax syntax, std::size_t longestLine)
    : pattern_(pattern), syntax_(syntax), longestLine_(longestLine) {
  // A zero byte ends the pattern for both engines: what follows it would never be read.
  if (pattern_.find('\0') != std::string::npos) return;
  std::vector<PatternDirective> directives;
  try {
    directives = ListDirectives(pattern_, syntax);
  } catch (const Exception&) {
    return;
  }
  // Lay the destinations out in one block, each on a 16-byte boundary.
  std::vector<std::size_t> offsets;
  std::size_t total = 0, strings = 0;
  for (const PatternDirective& d : directives) {
    if (d.stores == StoredType::None) return;  // a directive that stores nothing is not proven
    if (KindOf(d.code) != KindCount) ++expectedCount_;
    offsets.push_back(total);
    total += (DestinationBytes(d, longestLine) + 15) / 16 * 16;
    if (d.stores == StoredType::AnsiString) ++strings;
  }
  arena_ = std::make_unique<unsigned char[]>(std::max<std::size_t>(total, 16));
  strings_.resize(strings);
  std::size_t nextString = 0;
  for (std::size_t k = 0; k < directives.size(); ++k) {
    void* at = directives[k].stores == StoredType::AnsiString ? static_cast<void*>(&strings_[nextString++])
                                                              : static_cast<void*>(arena_.get() + offsets[k]);
    pointers_.push_back(at);
    elements_.push_back(TVarRec::FromPointer(at));
  }
  usable_ = true;
}

bool PatternProver::Reads(std::string_view line) {
  if (!usable_ || line.size() > longestLine_) return false;
  const char* const patternStart = pattern_.c_str();
  const char* const patternEnd = patternStart + pattern_.size();
  const char* pattern = patternStart;
  std::int32_t count = 0;
  try {
    if (syntax_ == PatternSyntax::Scanf) {
      // The engine reads zero-terminated text: a zero byte would end the line early.
      if (std::memchr(line.data(), 0, line.size()) != nullptr) return false;
      line_.assign(line);
      const char* input = line_.c_str();
      count = sscanfCore(input, pattern, pointers_);
      if (input != line_.c_str() + line_.size()) return false;
    } else {
      if (line.size() > 0x7FFFFFFFu) return false;
      const char* input = line.data();
      count = DeFormatCore(input, static_cast<std::int32_t>(line.size()), pattern,
                           static_cast<std::int32_t>(pattern_.size()), elements_, FormatSettings.DecimalSeparator,
                           FormatSettings.ThousandSeparator);
      if (input != line.data() + line.size()) return false;
    }
  } catch (const Exception&) {
    return false;
  }
  return count == expectedCount_ && pattern == patternEnd;
}

}  // namespace brindle::tools
