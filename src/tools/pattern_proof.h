// Brindle - the proof of a suggested pattern: the public engines read a line to its end with every directive stored
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/scan.h"
#include "brindle/strings.h"
#include "brindle/var_rec.h"

namespace brindle::tools {

// Runs one pattern over many lines with the engine of its syntax, through
// the public routines only (ListDirectives, sscanfCore, DeFormatCore), into
// destinations laid out once for lines of up to longestLine bytes.
class PatternProver {
 public:
  PatternProver(std::string_view pattern, PatternSyntax syntax, std::size_t longestLine);

  // Whether the engine reads line to its end, and the pattern to its end,
  // with every directive storing. False for a line longer than longestLine
  // and for a pattern the engine cannot carry out. Never throws: an
  // exception a store raises (EOverflow) means the line is not read.
  bool Reads(std::string_view line);

 private:
  std::string pattern_;
  PatternSyntax syntax_;
  std::size_t longestLine_;
  bool usable_ = false;
  std::int32_t expectedCount_ = 0;
  std::unique_ptr<unsigned char[]> arena_;
  std::vector<AnsiString> strings_;
  std::vector<void*> pointers_;
  std::vector<TVarRec> elements_;
  std::string line_;  // the line, zero-terminated, for scanf
};

}  // namespace brindle::tools
