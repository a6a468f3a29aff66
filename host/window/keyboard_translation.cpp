/*
 * Translates an SDL scancode to the PC key in the same place on the keyboard, by searching
 * constant tables from the front. A PC key is a make code and a flag for the extended keys, and
 * both are needed to tell keys apart: Return is 0x1C plain, the keypad's Enter 0x1C extended. When
 * the walking letters are on, kWasdMappings is searched before kMappings, so its rows hide the
 * letters' own. Nothing here keeps state, so the same arguments give the same key.
 */
#include "host/window/private/keyboard_translation.h"

#include <array>

namespace host {
namespace {

// One row of the tables. A scancode needs only one row in a table, since the search stops at the
// first match; a PC key may stand in several, as 0x2B does for BACKSLASH and NONUSHASH.
struct Mapping {
  SDL_Scancode scancode;
  PcKey key;
};

// A key without the extended flag. The keypad's digits are of this kind: KP_7 is 0x47 plain, while
// HOME is 0x47 extended.
constexpr PcKey Main(std::uint8_t make) {
  return {make, false};
}
// A key with the extended flag, which keeps it apart from a plain key of the same make code: RCTRL
// is 0x1D like LCTRL, and RALT 0x38 like LALT.
constexpr PcKey Grey(std::uint8_t make) {
  return {make, true};
}

// The US layout's positions; SDL scancodes name positions too, so no layout is involved.
constexpr std::array kMappings = {
    Mapping{SDL_SCANCODE_ESCAPE, Main(0x01)},
    Mapping{SDL_SCANCODE_1, Main(0x02)},
    Mapping{SDL_SCANCODE_2, Main(0x03)},
    Mapping{SDL_SCANCODE_3, Main(0x04)},
    Mapping{SDL_SCANCODE_4, Main(0x05)},
    Mapping{SDL_SCANCODE_5, Main(0x06)},
    Mapping{SDL_SCANCODE_6, Main(0x07)},
    Mapping{SDL_SCANCODE_7, Main(0x08)},
    Mapping{SDL_SCANCODE_8, Main(0x09)},
    Mapping{SDL_SCANCODE_9, Main(0x0A)},
    Mapping{SDL_SCANCODE_0, Main(0x0B)},
    Mapping{SDL_SCANCODE_MINUS, Main(0x0C)},
    Mapping{SDL_SCANCODE_EQUALS, Main(0x0D)},
    Mapping{SDL_SCANCODE_BACKSPACE, Main(0x0E)},
    Mapping{SDL_SCANCODE_TAB, Main(0x0F)},
    Mapping{SDL_SCANCODE_Q, Main(0x10)},
    Mapping{SDL_SCANCODE_W, Main(0x11)},
    Mapping{SDL_SCANCODE_E, Main(0x12)},
    Mapping{SDL_SCANCODE_R, Main(0x13)},
    Mapping{SDL_SCANCODE_T, Main(0x14)},
    Mapping{SDL_SCANCODE_Y, Main(0x15)},
    Mapping{SDL_SCANCODE_U, Main(0x16)},
    Mapping{SDL_SCANCODE_I, Main(0x17)},
    Mapping{SDL_SCANCODE_O, Main(0x18)},
    Mapping{SDL_SCANCODE_P, Main(0x19)},
    Mapping{SDL_SCANCODE_LEFTBRACKET, Main(0x1A)},
    Mapping{SDL_SCANCODE_RIGHTBRACKET, Main(0x1B)},
    Mapping{SDL_SCANCODE_RETURN, Main(0x1C)},
    Mapping{SDL_SCANCODE_LCTRL, Main(0x1D)},
    Mapping{SDL_SCANCODE_A, Main(0x1E)},
    Mapping{SDL_SCANCODE_S, Main(0x1F)},
    Mapping{SDL_SCANCODE_D, Main(0x20)},
    Mapping{SDL_SCANCODE_F, Main(0x21)},
    Mapping{SDL_SCANCODE_G, Main(0x22)},
    Mapping{SDL_SCANCODE_H, Main(0x23)},
    Mapping{SDL_SCANCODE_J, Main(0x24)},
    Mapping{SDL_SCANCODE_K, Main(0x25)},
    Mapping{SDL_SCANCODE_L, Main(0x26)},
    Mapping{SDL_SCANCODE_SEMICOLON, Main(0x27)},
    Mapping{SDL_SCANCODE_APOSTROPHE, Main(0x28)},
    Mapping{SDL_SCANCODE_GRAVE, Main(0x29)},
    Mapping{SDL_SCANCODE_LSHIFT, Main(0x2A)},
    Mapping{SDL_SCANCODE_BACKSLASH, Main(0x2B)},
    Mapping{SDL_SCANCODE_NONUSHASH, Main(0x2B)},
    Mapping{SDL_SCANCODE_Z, Main(0x2C)},
    Mapping{SDL_SCANCODE_X, Main(0x2D)},
    Mapping{SDL_SCANCODE_C, Main(0x2E)},
    Mapping{SDL_SCANCODE_V, Main(0x2F)},
    Mapping{SDL_SCANCODE_B, Main(0x30)},
    Mapping{SDL_SCANCODE_N, Main(0x31)},
    Mapping{SDL_SCANCODE_M, Main(0x32)},
    Mapping{SDL_SCANCODE_COMMA, Main(0x33)},
    Mapping{SDL_SCANCODE_PERIOD, Main(0x34)},
    Mapping{SDL_SCANCODE_SLASH, Main(0x35)},
    Mapping{SDL_SCANCODE_RSHIFT, Main(0x36)},
    Mapping{SDL_SCANCODE_KP_MULTIPLY, Main(0x37)},
    Mapping{SDL_SCANCODE_LALT, Main(0x38)},
    Mapping{SDL_SCANCODE_SPACE, Main(0x39)},
    Mapping{SDL_SCANCODE_CAPSLOCK, Main(0x3A)},
    Mapping{SDL_SCANCODE_F1, Main(0x3B)},
    Mapping{SDL_SCANCODE_F2, Main(0x3C)},
    Mapping{SDL_SCANCODE_F3, Main(0x3D)},
    Mapping{SDL_SCANCODE_F4, Main(0x3E)},
    Mapping{SDL_SCANCODE_F5, Main(0x3F)},
    Mapping{SDL_SCANCODE_F6, Main(0x40)},
    Mapping{SDL_SCANCODE_F7, Main(0x41)},
    Mapping{SDL_SCANCODE_F8, Main(0x42)},
    Mapping{SDL_SCANCODE_F9, Main(0x43)},
    Mapping{SDL_SCANCODE_F10, Main(0x44)},
    Mapping{SDL_SCANCODE_NUMLOCKCLEAR, Main(0x45)},
    Mapping{SDL_SCANCODE_SCROLLLOCK, Main(0x46)},
    Mapping{SDL_SCANCODE_KP_7, Main(0x47)},
    Mapping{SDL_SCANCODE_KP_8, Main(0x48)},
    Mapping{SDL_SCANCODE_KP_9, Main(0x49)},
    Mapping{SDL_SCANCODE_KP_MINUS, Main(0x4A)},
    Mapping{SDL_SCANCODE_KP_4, Main(0x4B)},
    Mapping{SDL_SCANCODE_KP_5, Main(0x4C)},
    Mapping{SDL_SCANCODE_KP_6, Main(0x4D)},
    Mapping{SDL_SCANCODE_KP_PLUS, Main(0x4E)},
    Mapping{SDL_SCANCODE_KP_1, Main(0x4F)},
    Mapping{SDL_SCANCODE_KP_2, Main(0x50)},
    Mapping{SDL_SCANCODE_KP_3, Main(0x51)},
    Mapping{SDL_SCANCODE_KP_0, Main(0x52)},
    Mapping{SDL_SCANCODE_KP_PERIOD, Main(0x53)},
    Mapping{SDL_SCANCODE_NONUSBACKSLASH, Main(0x56)},
    Mapping{SDL_SCANCODE_F11, Main(0x57)},
    Mapping{SDL_SCANCODE_F12, Main(0x58)},
    Mapping{SDL_SCANCODE_KP_ENTER, Grey(0x1C)},
    Mapping{SDL_SCANCODE_RCTRL, Grey(0x1D)},
    Mapping{SDL_SCANCODE_KP_DIVIDE, Grey(0x35)},
    Mapping{SDL_SCANCODE_RALT, Grey(0x38)},
    Mapping{SDL_SCANCODE_HOME, Grey(0x47)},
    Mapping{SDL_SCANCODE_UP, kGreyUp},
    Mapping{SDL_SCANCODE_PAGEUP, Grey(0x49)},
    Mapping{SDL_SCANCODE_LEFT, kGreyLeft},
    Mapping{SDL_SCANCODE_RIGHT, kGreyRight},
    Mapping{SDL_SCANCODE_END, Grey(0x4F)},
    Mapping{SDL_SCANCODE_DOWN, kGreyDown},
    Mapping{SDL_SCANCODE_PAGEDOWN, Grey(0x51)},
    Mapping{SDL_SCANCODE_INSERT, Grey(0x52)},
    Mapping{SDL_SCANCODE_DELETE, Grey(0x53)},
    Mapping{SDL_SCANCODE_LGUI, Grey(0x5B)},
    Mapping{SDL_SCANCODE_RGUI, Grey(0x5C)},
    Mapping{SDL_SCANCODE_APPLICATION, Grey(0x5D)},
};

// The letters' places taken by the grey arrows when W, A, S and D walk.
constexpr std::array kWasdMappings = {
    Mapping{SDL_SCANCODE_W, kGreyUp},
    Mapping{SDL_SCANCODE_A, kGreyLeft},
    Mapping{SDL_SCANCODE_S, kGreyDown},
    Mapping{SDL_SCANCODE_D, kGreyRight},
};

}  // namespace

// KeyRouter translates for the press and keeps the result in held_, so that the release breaks the
// same key without asking again.
std::optional<PcKey> PcKeyFor(SDL_Scancode scancode, Wasd wasd) {
  // These rows must be tried first, or W would be found in kMappings as 0x11 and not become the up
  // arrow. W and UP then give the same PC key, which KeyRouter treats as one key held twice.
  if (wasd == Wasd::Arrows) {
    for (const Mapping& mapping : kWasdMappings) {
      if (mapping.scancode == scancode) return mapping.key;
    }
  }
  // Scancodes other than the four letters come here in either mode: with Wasd::Arrows, Q still
  // gives 0x10.
  for (const Mapping& mapping : kMappings) {
    if (mapping.scancode == scancode) return mapping.key;
  }
  // Scancodes with no row, such as PRINTSCREEN and PAUSE, end here. KeyRouter::KeyDown then
  // presses nothing, and their release finds no entry in held_, so it sends nothing either.
  return std::nullopt;
}

}  // namespace host
