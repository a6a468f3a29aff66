// The BIOS routines of the emulated PC that the run-time services rely on: the power-on state
// of the BIOS data area, the keyboard interrupt that turns make codes into keystrokes in the
// 16-entry ring buffer at 0x40:0x1E, the keystroke fetch of the keyboard service, and the video
// mode set.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine.h"

namespace pc::bios {

// The BIOS data area as the power-on self test leaves it: empty keyboard buffer (head = tail =
// 0x1E), shift flags clear, text mode 3.
void PowerOn(Machine& machine);

// The keyboard interrupt for one byte from the controller (set-1 make and break codes, with the
// 0xE0 prefix of the grey keys).
void KeyboardInterrupt(Machine& machine, std::uint8_t byte);

// Takes the next keystroke (scan code << 8 | character) out of the buffer, if there is one.
std::optional<std::uint16_t> TakeKeystroke(Machine& machine);

// Video mode set: mode 0x13 clears display memory and loads DefaultPalette; mode 3 clears the
// text screen and loads the text colours.
void SetVideoMode(Machine& machine, std::uint8_t mode);

}  // namespace pc::bios
