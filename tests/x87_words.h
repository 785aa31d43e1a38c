// Brindle tests - the x87 control and status words, read and written without the library,
// so that the tests observe its mode guard from outside
#pragma once

#include <cstdint>

namespace brindle::x87test {

inline std::uint16_t ControlWord() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

inline void SetControlWord(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

// The six exception flags of the status word.
inline std::uint16_t StatusFlags() {
  std::uint16_t word;
  asm volatile("fnstsw %0" : "=am"(word) : : "memory");
  return word & 0x3F;
}

inline void ClearFlags() { asm volatile("fnclex" : : : "memory"); }

// Runs its scope with the given control word and puts the previous one back.
class ControlWordScope {
 public:
  explicit ControlWordScope(std::uint16_t word) : saved_(ControlWord()) { SetControlWord(word); }
  ~ControlWordScope() { SetControlWord(saved_); }
  ControlWordScope(const ControlWordScope&) = delete;
  ControlWordScope& operator=(const ControlWordScope&) = delete;

 private:
  std::uint16_t saved_;
};

}  // namespace brindle::x87test
