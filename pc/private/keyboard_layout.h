// The US keyboard layout of the BIOS keyboard interrupt: for every set-1 scan code, what kind
// of key it is and the keystroke it gives alone and with Shift, Ctrl or Alt.
#pragma once

#include <cstdint>

namespace pc::bios {

enum class KeyKind : std::uint8_t {
  Unused,     // no key, or one the interrupt ignores
  Character,  // gives its strokes as listed
  Letter,     // as Character, but Caps Lock swaps its normal and shifted strokes
  Keypad,     // a cursor key normally, a digit under Num Lock (Shift inverts it)
  LeftShift,
  RightShift,
  Control,
  Alt,
  CapsLock,
  NumLock,
  ScrollLock,
};

// One keystroke as the buffer holds it: character code and scan code. A key with no stroke in
// some shift state leaves that stroke absent.
struct Stroke {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  bool present = false;

  std::uint16_t Word() const { return static_cast<std::uint16_t>(scanCode << 8 | character); }
};

inline constexpr std::uint8_t kNoKeypadDigit = 0xFF;

struct KeyLayout {
  KeyKind kind = KeyKind::Unused;
  Stroke normal;
  Stroke shifted;  // for a Keypad key: the digit
  Stroke control;
  Stroke alternate;
  std::uint8_t keypadDigit = kNoKeypadDigit;  // for character entry with Alt and the keypad
};

// The layout of a scan code (bit 7 clear). Codes without a key give KeyKind::Unused.
const KeyLayout& LayoutOf(std::uint8_t scanCode);

// The grey keys of an enhanced keyboard, which arrive after the 0xE0 prefix.
enum class GreyKind : std::uint8_t {
  Unused,
  Editing,  // an arrow or editing key: character 0xE0 with the keypad key's scan code
  Character,
  RightControl,
  RightAlt,
  Break,  // with Ctrl: Ctrl-Break
};

struct GreyLayout {
  GreyKind kind = GreyKind::Unused;
  Stroke normal;  // also with Shift
  Stroke control;
  Stroke alternate;
};

const GreyLayout& GreyLayoutOf(std::uint8_t scanCode);

}  // namespace pc::bios
