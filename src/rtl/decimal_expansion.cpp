// Brindle - exact decimal digits of an extended value or a currency amount
#include "rtl/decimal_expansion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brindle {

namespace {

// A finite extended is m * 2^e with a 64-bit m. For e >= 0 it is the integer
// m << e (at most 2^16384, 4933 digits), converted whole. For e < 0 its
// integer part is m >> -e and its fraction r / 2^-e; multiplying r by 10^9
// and taking the bits above 2^-e yields the next nine digits exactly. The
// fraction is only expanded as far as the directive writes (its last place
// plus one, or its significant digits plus one), since rounding half away
// from zero needs no digit beyond the first one dropped: a long expansion
// such as the smallest denormal's 11514 digits is never produced in full.

constexpr int MaxLimbs = 520;  // 32-bit limbs: the 16384 bits of the largest integer, or a
                               // 16445-bit fraction times 10^9

class BigInteger {
 public:
  explicit BigInteger(std::uint64_t value) {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = limbs_[1] != 0 ? 2 : (limbs_[0] != 0 ? 1 : 0);
  }

  bool IsZero() const noexcept { return size_ == 0; }

  void MultiplySmall(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = static_cast<std::uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void ShiftLeft(int bits) {
    if (size_ == 0) return;
    const int limbShift = bits / 32;
    const int bitShift = bits % 32;
    if (bitShift != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        const std::uint32_t next = limbs_[i] >> (32 - bitShift);
        limbs_[i] = (limbs_[i] << bitShift) | carry;
        carry = next;
      }
      if (carry != 0) limbs_[size_++] = carry;
    }
    if (limbShift != 0) {
      for (int i = size_ - 1; i >= 0; --i) limbs_[i + limbShift] = limbs_[i];
      for (int i = 0; i < limbShift; ++i) limbs_[i] = 0;
      size_ += limbShift;
    }
  }

  // Removes and returns the bits from 2^bit up, which must fit 32 bits.
  std::uint32_t TakeBitsFrom(int bit) {
    const int limb = bit / 32;
    const int shift = bit % 32;
    std::uint64_t high = 0;
    if (limb < size_) high = limbs_[limb] >> shift;
    if (shift != 0 && limb + 1 < size_) high |= static_cast<std::uint64_t>(limbs_[limb + 1]) << (32 - shift);
    if (limb < size_) {
      limbs_[limb] &= shift != 0 ? (std::uint32_t{1} << shift) - 1 : 0;
      for (int i = limb + 1; i < size_; ++i) limbs_[i] = 0;
      size_ = limb + 1;
      while (size_ != 0 && limbs_[size_ - 1] == 0) --size_;
    }
    return static_cast<std::uint32_t>(high);
  }

  // Writes the decimal digits, most significant first, into out; returns
  // their count (0 for zero). Peels nine digits per division by 10^9.
  int ToDecimal(char* out) {
    char reversed[MaxDigits + 9];
    int n = 0;
    while (size_ != 0) {
      std::uint64_t remainder = 0;
      for (int i = size_ - 1; i >= 0; --i) {
        const std::uint64_t current = (remainder << 32) | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(current / 1000000000u);
        remainder = current % 1000000000u;
      }
      while (size_ != 0 && limbs_[size_ - 1] == 0) --size_;
      for (int k = 0; k < 9; ++k) {
        reversed[n++] = static_cast<char>('0' + remainder % 10);
        remainder /= 10;
      }
    }
    while (n > 0 && reversed[n - 1] == '0') --n;
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
  }

 private:
  std::uint32_t limbs_[MaxLimbs];
  int size_ = 0;
};

// Fills number with the leading digits of significand * 2^binaryExponent, an
// exact prefix of its expansion as far as limits asks.
void SetFromBinary(DecimalNumber& number, std::uint64_t significand, int binaryExponent, DigitLimits limits) {
  number.count = 0;
  number.exponent = 0;
  if (significand == 0) return;
  while ((significand & 1) == 0) {
    significand >>= 1;
    ++binaryExponent;
  }
  // The cap on significant digits also bounds the digit buffer.
  const long long maxSignificant = std::min(limits.maxSignificant, MaxUsefulDigits);
  const long long fractionPlaces = limits.fractionPlaces;
  if (binaryExponent >= 0) {
    BigInteger big(significand);
    big.ShiftLeft(binaryExponent);
    number.count = big.ToDecimal(number.digits);
    number.exponent = number.count;
    number.DropTrailingZeros();
    return;
  }

  // The integer part.
  const int fractionBits = -binaryExponent;
  const std::uint64_t integerPart = fractionBits < 64 ? significand >> fractionBits : 0;
  if (integerPart != 0) {
    BigInteger whole(integerPart);
    number.count = whole.ToDecimal(number.digits);
    number.exponent = number.count;
  }

  // The fraction, nine digits per step.
  BigInteger fraction(fractionBits < 64 ? significand & ((std::uint64_t{1} << fractionBits) - 1) : significand);
  long long place = 0;
  while (!fraction.IsZero() && place < fractionPlaces && number.count < maxSignificant) {
    fraction.MultiplySmall(1000000000u);
    std::uint32_t chunk = fraction.TakeBitsFrom(fractionBits);
    char nine[9];
    for (int j = 8; j >= 0; --j) {
      nine[j] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
    for (int j = 0; j < 9 && place < fractionPlaces && number.count < maxSignificant; ++j) {
      ++place;
      if (number.count == 0 && nine[j] == '0') {
        --number.exponent;  // a leading zero of a pure fraction
      } else {
        number.digits[number.count++] = nine[j];
      }
    }
  }
  number.DropTrailingZeros();
}

}  // namespace

// Reads an extended from its ten bytes (the pointer may be unaligned and
// the bytes any pattern at all).
RealKind DecodeExtended(const void* address, DecimalNumber& number, DigitLimits limits) {
  unsigned char bytes[10];
  std::memcpy(bytes, address, sizeof bytes);
  std::uint64_t significand;
  std::memcpy(&significand, bytes, 8);
  const unsigned signAndExponent = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
  const bool negative = (signAndExponent & 0x8000u) != 0;
  const int biased = static_cast<int>(signAndExponent & 0x7FFFu);
  const bool integerBit = (significand >> 63) != 0;
  if (biased == 0x7FFF) {
    if (integerBit && (significand << 1) == 0) return negative ? RealKind::MinusInfinity : RealKind::PlusInfinity;
    return RealKind::NotANumber;  // NaNs, and the pseudo-infinities the FPU refuses
  }
  // An unnormal (integer bit clear above the denormal range) is an invalid
  // operand to the FPU, which turns it into a NaN.
  if (biased != 0 && !integerBit) return RealKind::NotANumber;
  number.negative = negative;
  // Denormals and pseudo-denormals use the smallest scale.
  SetFromBinary(number, significand, (biased == 0 ? 1 : biased) - 16383 - 63, limits);
  return RealKind::Finite;
}

}  // namespace brindle
