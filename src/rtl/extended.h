// Brindle - extended-precision reals: the x87 mode guard, the bits of an extended value, narrowing stores
#pragma once

#include <cstdint>

#include "brindle/real48.h"
#include "brindle/types.h"

namespace brindle {

// The x87 control word fields the guard cares about: the six exception masks
// (bits 0-5), precision control (bits 8-9) and rounding control (bits 10-11).
inline constexpr std::uint16_t X87ModeFieldMask = 0x0F3F;
// All six exceptions masked, 64-bit significand, round to nearest (ties to even).
inline constexpr std::uint16_t X87ExtendedMode = 0x033F;
// The exception flags of the x87 status word plus stack fault and summary (bits 0-7).
inline constexpr std::uint16_t X87FlagMask = 0x00FF;

// Reads and writes the calling thread's x87 control and status words.
inline std::uint16_t ReadX87ControlWord() noexcept {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}
inline void WriteX87ControlWord(std::uint16_t word) noexcept { asm volatile("fldcw %0" : : "m"(word) : "memory"); }
inline std::uint16_t ReadX87StatusWord() noexcept {
  std::uint16_t word;
  asm volatile("fnstsw %0" : "=am"(word) : : "memory");
  return word;
}
// Clears every exception flag of the status word, stack fault and summary
// included, keeping the stack top and condition codes.
inline void ClearX87Flags() noexcept { asm volatile("fnclex" : : : "memory"); }

// Replaces the x87 status word's flag bits (0-7) with those of flags, keeping
// the stack top and condition codes. Out of line: it goes through the x87
// environment image, which is the only way to set a flag.
void RestoreX87Flags(std::uint16_t flags) noexcept;

// Puts the calling thread's x87 unit into the mode every real is read in
// (64-bit significand, round to nearest, all exceptions masked) for the
// guard's lifetime, and on every exit gives the caller back both its control
// word and its exception flags, so flags raised meanwhile vanish. Costs two
// register reads when the caller already runs in that mode and raised nothing;
// flags raised inside (an inexact result raises one on nearly every real) are
// cleared with one fnclex when the caller had none, the common case, and only
// otherwise through the slow environment image. Clearing a raised flag is
// itself slow (tens of nanoseconds), which is why the scanners first try
// exact integer paths and engage a LazyFpuModeGuard only when they fail.
class FpuModeGuard {
 public:
  FpuModeGuard() noexcept : saved_(EnterExtendedMode()) {}
  ~FpuModeGuard() { LeaveExtendedMode(saved_); }
  FpuModeGuard(const FpuModeGuard&) = delete;
  FpuModeGuard& operator=(const FpuModeGuard&) = delete;

  // The caller's control and status words, as the guards keep them.
  struct SavedMode {
    std::uint16_t Control;
    std::uint16_t Status;
  };
  static SavedMode EnterExtendedMode() noexcept {
    const SavedMode saved{ReadX87ControlWord(), ReadX87StatusWord()};
    if ((saved.Control & X87ModeFieldMask) != X87ExtendedMode)
      WriteX87ControlWord(static_cast<std::uint16_t>((saved.Control & ~X87ModeFieldMask) | X87ExtendedMode));
    return saved;
  }
  static void LeaveExtendedMode(SavedMode saved) noexcept {
    if (((ReadX87StatusWord() ^ saved.Status) & X87FlagMask) != 0) {
      if ((saved.Status & X87FlagMask) == 0) ClearX87Flags();
      else RestoreX87Flags(saved.Status);
    }
    if ((saved.Control & X87ModeFieldMask) != X87ExtendedMode) WriteX87ControlWord(saved.Control);
  }

 private:
  SavedMode saved_;
};

// An FpuModeGuard that touches the x87 unit only from the first Engage() on:
// code that may finish without x87 arithmetic holds one and engages it just
// before its first x87 operation. Until then the caller's mode and flags are
// simply never changed, which is what the guard would restore.
class LazyFpuModeGuard {
 public:
  LazyFpuModeGuard() noexcept = default;
  ~LazyFpuModeGuard() {
    if (engaged_) FpuModeGuard::LeaveExtendedMode(saved_);
  }
  LazyFpuModeGuard(const LazyFpuModeGuard&) = delete;
  LazyFpuModeGuard& operator=(const LazyFpuModeGuard&) = delete;

  void Engage() noexcept {
    if (engaged_) return;
    saved_ = FpuModeGuard::EnterExtendedMode();
    engaged_ = true;
  }

 private:
  FpuModeGuard::SavedMode saved_{0, 0};
  bool engaged_ = false;
};

// The ten bytes of an extended value as two integers: the 64-bit
// significand and the sign with the biased exponent. The exact paths build,
// negate and store values in this form, never moving them through the x87
// unit (or through memory in a shape that the processor cannot forward from
// one store to the next load).
struct ExtendedBits {
  std::uint64_t Significand;
  std::uint16_t SignAndExponent;
};

// The exponent bias of the extended format: a normal value with biased
// exponent e is its significand × 2^(e - ExtendedBias - 63).
inline constexpr int ExtendedBias = 16383;

ExtendedBits BitsOfExtended(Extended value) noexcept;
Extended ExtendedOfBits(ExtendedBits bits) noexcept;

// Narrowing stores. Each writes only its destination's own bytes: Single 4,
// Double 8, Extended 10 (the padding of a long double is not touched), Real
// 6. Single and Double round to nearest with ties to even; infinities and NaN
// store as themselves, values too small become subnormal or zero. A finite
// value whose rounded magnitude does not fit throws EOverflow "Floating point
// overflow" and leaves the destination untouched. Call them under FpuModeGuard.
void StoreSingle(Extended value, void* destination);
void StoreDouble(Extended value, void* destination);
void StoreExtended(Extended value, void* destination) noexcept;

}  // namespace brindle
