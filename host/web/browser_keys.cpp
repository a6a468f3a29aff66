/*
 * Turns the browser's key codes into PC keys by searching fixed tables. The main table pairs each
 * code with a scan code and a flag that sets the grey keys apart; a second, smaller table gives W,
 * A, S and D the grey arrows instead. PcKeyForCode tries the smaller table first when the caller
 * asks for arrows, then the main one. The tables are compile-time constants, so lookups share no
 * changing state.
 */
#include "host/web/private/browser_keys.h"

#include <array>
#include <cstdint>

namespace host {
namespace {

// The false flag marks a key whose scan code stands alone, the number pad's digits among them.
constexpr BrowserKey Main(std::string_view code, std::uint8_t make) {
  return {code, {make, false}};
}
// The true flag is what tells keys with the same number apart: Numpad7 and Home are both 0x47,
// Enter and NumpadEnter both 0x1C. On the PC keyboard the grey ones send an E0 prefix before the
// code.
constexpr BrowserKey Grey(std::string_view code, std::uint8_t make) {
  return {code, {make, true}};
}

// The US layout's positions, as the window's table has them.
constexpr std::array kBrowserKeys = {
    Main("Escape", 0x01),
    Main("Digit1", 0x02),
    Main("Digit2", 0x03),
    Main("Digit3", 0x04),
    Main("Digit4", 0x05),
    Main("Digit5", 0x06),
    Main("Digit6", 0x07),
    Main("Digit7", 0x08),
    Main("Digit8", 0x09),
    Main("Digit9", 0x0A),
    Main("Digit0", 0x0B),
    Main("Minus", 0x0C),
    Main("Equal", 0x0D),
    Main("Backspace", 0x0E),
    Main("Tab", 0x0F),
    Main("KeyQ", 0x10),
    Main("KeyW", 0x11),
    Main("KeyE", 0x12),
    Main("KeyR", 0x13),
    Main("KeyT", 0x14),
    Main("KeyY", 0x15),
    Main("KeyU", 0x16),
    Main("KeyI", 0x17),
    Main("KeyO", 0x18),
    Main("KeyP", 0x19),
    Main("BracketLeft", 0x1A),
    Main("BracketRight", 0x1B),
    Main("Enter", 0x1C),
    Main("ControlLeft", 0x1D),
    Main("KeyA", 0x1E),
    Main("KeyS", 0x1F),
    Main("KeyD", 0x20),
    Main("KeyF", 0x21),
    Main("KeyG", 0x22),
    Main("KeyH", 0x23),
    Main("KeyJ", 0x24),
    Main("KeyK", 0x25),
    Main("KeyL", 0x26),
    Main("Semicolon", 0x27),
    Main("Quote", 0x28),
    Main("Backquote", 0x29),
    Main("ShiftLeft", 0x2A),
    Main("Backslash", 0x2B),  // also the ISO key beside Enter
    Main("KeyZ", 0x2C),
    Main("KeyX", 0x2D),
    Main("KeyC", 0x2E),
    Main("KeyV", 0x2F),
    Main("KeyB", 0x30),
    Main("KeyN", 0x31),
    Main("KeyM", 0x32),
    Main("Comma", 0x33),
    Main("Period", 0x34),
    Main("Slash", 0x35),
    Main("ShiftRight", 0x36),
    Main("NumpadMultiply", 0x37),
    Main("AltLeft", 0x38),
    Main("Space", 0x39),
    Main("CapsLock", 0x3A),
    Main("F1", 0x3B),
    Main("F2", 0x3C),
    Main("F3", 0x3D),
    Main("F4", 0x3E),
    Main("F5", 0x3F),
    Main("F6", 0x40),
    Main("F7", 0x41),
    Main("F8", 0x42),
    Main("F9", 0x43),
    Main("F10", 0x44),
    Main("NumLock", 0x45),
    Main("ScrollLock", 0x46),
    Main("Numpad7", 0x47),
    Main("Numpad8", 0x48),
    Main("Numpad9", 0x49),
    Main("NumpadSubtract", 0x4A),
    Main("Numpad4", 0x4B),
    Main("Numpad5", 0x4C),
    Main("Numpad6", 0x4D),
    Main("NumpadAdd", 0x4E),
    Main("Numpad1", 0x4F),
    Main("Numpad2", 0x50),
    Main("Numpad3", 0x51),
    Main("Numpad0", 0x52),
    Main("NumpadDecimal", 0x53),
    Main("IntlBackslash", 0x56),
    Main("F11", 0x57),
    Main("F12", 0x58),
    Grey("NumpadEnter", 0x1C),
    Grey("ControlRight", 0x1D),
    Grey("NumpadDivide", 0x35),
    Grey("AltRight", 0x38),
    Grey("Home", 0x47),
    Grey("ArrowUp", 0x48),
    Grey("PageUp", 0x49),
    Grey("ArrowLeft", 0x4B),
    Grey("ArrowRight", 0x4D),
    Grey("End", 0x4F),
    Grey("ArrowDown", 0x50),
    Grey("PageDown", 0x51),
    Grey("Insert", 0x52),
    Grey("Delete", 0x53),
    Grey("MetaLeft", 0x5B),
    Grey("MetaRight", 0x5C),
    Grey("OSLeft", 0x5B),  // the older names of the two Meta keys
    Grey("OSRight", 0x5C),
    Grey("ContextMenu", 0x5D),
};

// The letters' places taken by the grey arrows when W, A, S and D walk, as in the window.
constexpr std::array kWasdKeys = {
    BrowserKey{"KeyW", kGreyUp},
    BrowserKey{"KeyA", kGreyLeft},
    BrowserKey{"KeyS", kGreyDown},
    BrowserKey{"KeyD", kGreyRight},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run. One PC key can appear under
// two codes, as MetaLeft and OSLeft do, and W, A, S and D are listed here with their own scan
// codes whatever WasdKeys says.
std::span<const BrowserKey> BrowserKeys() {
  return kBrowserKeys;
}

std::optional<PcKey> PcKeyForCode(std::string_view code, WasdKeys wasd) {
  // This search must come first, for the main table holds the four letters too: with Arrows, KeyW
  // gives kGreyUp, and with Letters it gives 0x11. Other codes, such as KeyQ, fall through to the
  // main table, and ArrowUp keeps working beside KeyW.
  if (wasd == WasdKeys::Arrows) {
    for (const BrowserKey& key : kWasdKeys) {
      if (key.code == code) return key.key;
    }
  }
  for (const BrowserKey& key : kBrowserKeys) {
    // The match is exact, case included. No code is listed twice, so the order of the entries does
    // not affect the result.
    if (key.code == code) return key.key;
  }
  // A code in neither table, such as F13, ends here, and the caller has to handle the missing
  // value.
  return std::nullopt;
}

}  // namespace host
