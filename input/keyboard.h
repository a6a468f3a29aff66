// The key table kept from the keyboard controller's data port, and the turn and move requests.
#pragma once

#include <array>
#include <cstdint>

#include "pc/facts.h"

namespace runtime {
class RunTime;
}

namespace input {

// Scan codes (set 1) of the keys the walk-through reads; a break code is the make code with
// pc::keyboard::kBreakBit set.
enum class ScanCode : std::uint8_t {
  Escape = pc::keyboard::kEscapeMakeCode,
  Up = 0x48,
  Left = 0x4B,
  Right = 0x4D,
  Down = 0x50,
};

inline constexpr int kKeyTableEntries = 128;

struct KeyTable {
  std::array<std::int16_t, kKeyTableEntries> down{};  // 1 while the last byte was the make code

  std::int16_t& operator[](ScanCode code) { return down[static_cast<std::size_t>(code)]; }
  std::int16_t operator[](ScanCode code) const { return down[static_cast<std::size_t>(code)]; }
};

// Empties the BIOS keyboard buffer and turns Num Lock off.
void PrepareKeyboard(runtime::RunTime& rt);
// Reads port 0x60 once; returns true when Escape is down. May rewrite turn and move.
bool PollKeyboard(runtime::RunTime& rt, KeyTable& keys, std::int16_t firstPass, std::int16_t& turn,
                  std::int16_t& move);

}  // namespace input
