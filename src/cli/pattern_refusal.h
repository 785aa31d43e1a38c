// brindle-scan - the wording of a refused pattern: which directive, what is wrong with it, and where
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include <brindle/pattern.h>

namespace brindle::cli {

// The engine a pattern is read for: sscanf's or DeFormat's.
using Engine = PatternSyntax;

// A pattern that no line could match to its end; Offset is where in the
// pattern the fault lies.
class PatternError : public std::runtime_error {
 public:
  PatternError(const std::string& message, std::size_t offset) : std::runtime_error(message), offset_(offset) {}
  std::size_t Offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

// Throws PatternError for a pattern that can never be matched to its end
// (see CommandPattern), naming the directive, what is wrong with it and where.
void RefusePattern(const std::string& pattern, Engine engine);

}  // namespace brindle::cli
