// The facts of the emulated PC that the program itself relies on: port numbers, segments, the
// BIOS data area, the screen and the keyboard's byte format. The program's code includes this
// header and nothing else of the PC; it reaches the machine only through the run-time services.
#pragma once

#include <cstdint>

namespace pc {

enum class Port : std::uint16_t {
  KeyboardData = 0x60,
  DacWriteIndex = 0x3C8,
  DacData = 0x3C9,
};

inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::uint16_t kDisplaySegment = 0xA000;
inline constexpr std::uint16_t kTextSegment = 0xB800;
inline constexpr std::uint16_t kProgramDataSegment = 0x1000;  // where the byte segment starts

// Mode 0x13: 320 x 200, one palette index per byte, row by row.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kDisplayBytes = kScreenWidth * kScreenHeight;
inline constexpr std::uint32_t kDacEntries = 256;

// Video BIOS mode numbers.
inline constexpr std::uint8_t kTextMode = 0x03;
inline constexpr std::uint8_t kGraphicsMode = 0x13;

// Offsets in the BIOS data area (segment 0x40).
namespace bios_data {
inline constexpr std::uint16_t kShiftFlags = 0x17;   // bit 5: Num Lock
inline constexpr std::uint16_t kShiftFlags2 = 0x18;  // keys held down
inline constexpr std::uint16_t kBufferHead = 0x1A;   // word: offset of the next keystroke
inline constexpr std::uint16_t kBufferTail = 0x1C;   // word: offset where the next one goes
inline constexpr std::uint16_t kBufferStart = 0x1E;  // 16 words of (character, scan code)
inline constexpr std::uint16_t kBufferEnd = 0x3E;
inline constexpr std::uint16_t kVideoMode = 0x49;
inline constexpr std::uint16_t kKeyboardStatus3 = 0x96;  // bit 1: last byte was the 0xE0 prefix
inline constexpr std::uint8_t kNumLockFlag = 0x20;
}  // namespace bios_data

// Keyboard controller bytes (scan code set 1): a make code, or its break code with bit 7 set;
// the grey keys send the prefix byte first.
namespace keyboard {
inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kBreakBit = 0x80;
inline constexpr std::uint8_t kScanCodeMask = 0x7F;
inline constexpr std::uint8_t kEscapeMakeCode = 0x01;
// A BIOS keystroke word is scan code << 8 | character; Ctrl-Break leaves an all-zero one.
inline constexpr std::uint16_t kControlBreakKeystroke = 0x0000;
}  // namespace keyboard

}  // namespace pc
