// The fields of the 80-bit extended format, shared by the x87's own `long double` and by the
// software model of it, so that either can be taken apart and rebuilt bit for bit.
#pragma once

#include <cstdint>
#include <cstring>

// The host's long double is the x87 80-bit format (x86 with GCC or Clang); elsewhere it is some
// other format and only the software model gives extended results.
#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define MAZEWALK_HAS_X87_EXTENDED 1
#else
#define MAZEWALK_HAS_X87_EXTENDED 0
#endif

namespace runtime {

// The sign with the 15-bit biased exponent, and the 64-bit significand with its explicit
// leading bit. A normal value is significand x 2^(exponent - kExponentBias - 63); exponent 0
// holds zeros and subnormals (significand x 2^(1 - kExponentBias - 63)), 0x7FFF the
// infinities (significand 2^63) and NaNs.
struct ExtendedBits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint16_t kExponentMask = 0x7FFF;
inline constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;

#if MAZEWALK_HAS_X87_EXTENDED
// The x87 keeps the significand in bytes 0 ... 7 and the sign and exponent in bytes 8 and 9;
// the rest of the 16-byte object is padding.
inline ExtendedBits BitsOf(long double value) {
  ExtendedBits bits{};
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  std::memcpy(&bits.significand, bytes, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent, bytes + 8, sizeof bits.signAndExponent);
  return bits;
}

inline long double X87FromBits(ExtendedBits bits) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &bits.significand, sizeof bits.significand);
  std::memcpy(bytes + 8, &bits.signAndExponent, sizeof bits.signAndExponent);
  long double value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#endif

}  // namespace runtime
