#include "pc/bios.h"

#include "pc/private/default_palette.h"
#include "pc/private/keyboard_layout.h"

namespace pc::bios {
namespace {

using namespace bios_data;

// Bits of the shift-state byte at 0x40:0x17.
namespace shift_state {
constexpr std::uint8_t kRightShift = 0x01;
constexpr std::uint8_t kLeftShift = 0x02;
constexpr std::uint8_t kControl = 0x04;  // either Ctrl key down
constexpr std::uint8_t kAlt = 0x08;      // either Alt key down
constexpr std::uint8_t kScrollLock = 0x10;
constexpr std::uint8_t kNumLock = kNumLockFlag;
constexpr std::uint8_t kCapsLock = 0x40;
constexpr std::uint8_t kInsert = 0x80;
constexpr std::uint8_t kShifts = kRightShift | kLeftShift;
}  // namespace shift_state

// Bits of 0x40:0x18, the keys held down.
namespace held {
constexpr std::uint8_t kLeftControl = 0x01;
constexpr std::uint8_t kLeftAlt = 0x02;
constexpr std::uint8_t kScrollLock = 0x10;
constexpr std::uint8_t kNumLock = 0x20;
constexpr std::uint8_t kCapsLock = 0x40;
constexpr std::uint8_t kInsert = 0x80;
}  // namespace held

// Bits of 0x40:0x96.
namespace status3 {
constexpr std::uint8_t kPauseSequence = 0x01;  // inside the bytes that follow 0xE1
constexpr std::uint8_t kGreyPrefix = 0x02;     // the last byte was 0xE0
constexpr std::uint8_t kRightControl = 0x04;
constexpr std::uint8_t kRightAlt = 0x08;
constexpr std::uint8_t kEnhancedKeyboard = 0x10;
}  // namespace status3

constexpr std::uint16_t kAltKeypadEntry = 0x19;  // the character code typed with Alt + keypad
constexpr std::uint16_t kVideoColumns = 0x4A;
constexpr std::uint16_t kBreakFlag = 0x71;
constexpr std::uint8_t kBreakPressed = 0x80;

constexpr std::uint8_t kPausePrefixByte = 0xE1;
constexpr std::uint8_t kControlScanCode = 0x1D;  // the Pause sequence repeats it
constexpr std::uint8_t kInsertScanCode = 0x52;
constexpr std::uint8_t kDecimalBase = 10;

constexpr std::uint16_t kTextBlank = 0x0720;  // a blank in light grey on black
constexpr std::uint32_t kTextMemoryBytes = 0x8000;
constexpr std::uint32_t kGraphicsMemoryBytes = 0x10000;
constexpr std::uint8_t kTextColumns = 80;
constexpr std::uint8_t kGraphicsColumns = 40;

std::uint8_t Data(Machine& machine, std::uint16_t offset) {
  return machine.Peek(kBiosDataSegment, offset);
}

void SetData(Machine& machine, std::uint16_t offset, std::uint8_t value) {
  machine.Poke(kBiosDataSegment, offset, value);
}

bool HasFlag(Machine& machine, std::uint16_t offset, std::uint8_t mask) {
  return (Data(machine, offset) & mask) != 0;
}

void SetFlag(Machine& machine, std::uint16_t offset, std::uint8_t mask, bool on) {
  const std::uint8_t value = Data(machine, offset);
  SetData(machine, offset, static_cast<std::uint8_t>(on ? value | mask : value & ~mask));
}

// --- the keyboard buffer ----------------------------------------------------------------------

std::uint16_t NextSlot(std::uint16_t slot) {
  const auto next = static_cast<std::uint16_t>(slot + 2);
  return next >= kBufferEnd ? kBufferStart : next;
}

// The buffer is full when one more keystroke would make the tail catch up with the head; the
// keystroke is then lost, as on the real machine.
void StoreKeystroke(Machine& machine, std::uint16_t keystroke) {
  const std::uint16_t tail = machine.PeekWord(kBiosDataSegment, kBufferTail);
  const std::uint16_t next = NextSlot(tail);
  if (next == machine.PeekWord(kBiosDataSegment, kBufferHead)) return;
  machine.PokeWord(kBiosDataSegment, tail, keystroke);
  machine.PokeWord(kBiosDataSegment, kBufferTail, next);
}

void StoreStroke(Machine& machine, const Stroke& stroke) {
  if (stroke.present) StoreKeystroke(machine, stroke.Word());
}

void ControlBreak(Machine& machine) {
  SetFlag(machine, kBreakFlag, kBreakPressed, true);
  StoreKeystroke(machine, keyboard::kControlBreakKeystroke);
}

// --- shift states -----------------------------------------------------------------------------

void UpdateControlAndAlt(Machine& machine) {
  const bool control = HasFlag(machine, kShiftFlags2, held::kLeftControl) ||
                       HasFlag(machine, kKeyboardStatus3, status3::kRightControl);
  const bool alt = HasFlag(machine, kShiftFlags2, held::kLeftAlt) ||
                   HasFlag(machine, kKeyboardStatus3, status3::kRightAlt);
  SetFlag(machine, kShiftFlags, shift_state::kControl, control);
  SetFlag(machine, kShiftFlags, shift_state::kAlt, alt);
}

// Releasing the last Alt key types the character whose code was entered on the keypad.
void FinishAltEntry(Machine& machine) {
  if (HasFlag(machine, kShiftFlags, shift_state::kAlt)) return;
  const std::uint8_t code = Data(machine, kAltKeypadEntry);
  if (code == 0) return;
  SetData(machine, kAltKeypadEntry, 0);
  StoreKeystroke(machine, code);
}

void EnterAltDigit(Machine& machine, std::uint8_t digit) {
  const std::uint8_t code = Data(machine, kAltKeypadEntry);
  SetData(machine, kAltKeypadEntry, static_cast<std::uint8_t>(code * kDecimalBase + digit));
}

// A lock key toggles its state when it goes down, not on the typematic repeats while held.
void LockKey(Machine& machine, std::uint8_t heldBit, std::uint8_t stateBit, bool released) {
  if (!released && !HasFlag(machine, kShiftFlags2, heldBit)) {
    SetData(machine, kShiftFlags, static_cast<std::uint8_t>(Data(machine, kShiftFlags) ^ stateBit));
  }
  SetFlag(machine, kShiftFlags2, heldBit, !released);
}

void InsertKey(Machine& machine, bool released) {
  LockKey(machine, held::kInsert, shift_state::kInsert, released);
}

// --- keys ---------------------------------------------------------------------------------------

// Shift, Ctrl, Alt and the locks change the shift state and type nothing. True when the key
// was one of them.
bool HandleModifier(Machine& machine, const KeyLayout& key, bool released) {
  const bool down = !released;
  switch (key.kind) {
    case KeyKind::LeftShift:
      SetFlag(machine, kShiftFlags, shift_state::kLeftShift, down);
      return true;
    case KeyKind::RightShift:
      SetFlag(machine, kShiftFlags, shift_state::kRightShift, down);
      return true;
    case KeyKind::Control:
      SetFlag(machine, kShiftFlags2, held::kLeftControl, down);
      UpdateControlAndAlt(machine);
      return true;
    case KeyKind::Alt:
      SetFlag(machine, kShiftFlags2, held::kLeftAlt, down);
      UpdateControlAndAlt(machine);
      if (released) FinishAltEntry(machine);
      return true;
    case KeyKind::CapsLock:
      LockKey(machine, held::kCapsLock, shift_state::kCapsLock, released);
      return true;
    case KeyKind::NumLock:
      LockKey(machine, held::kNumLock, shift_state::kNumLock, released);
      return true;
    case KeyKind::ScrollLock:
      // On the 84-key layout Ctrl + Scroll Lock is the Break key.
      if (down && HasFlag(machine, kShiftFlags, shift_state::kControl)) {
        ControlBreak(machine);
        return true;
      }
      LockKey(machine, held::kScrollLock, shift_state::kScrollLock, released);
      return true;
    default:
      return false;
  }
}

// Alt before Ctrl before Shift, as the BIOS has it; Caps Lock swaps the shift of letters only,
// Num Lock that of the keypad.
void PressKey(Machine& machine, std::uint8_t scanCode, const KeyLayout& key) {
  const std::uint8_t flags = Data(machine, kShiftFlags);
  if (flags & shift_state::kAlt) {
    if (key.kind == KeyKind::Keypad && key.keypadDigit != kNoKeypadDigit) {
      EnterAltDigit(machine, key.keypadDigit);
    } else {
      StoreStroke(machine, key.alternate);
    }
    return;
  }
  if (flags & shift_state::kControl) {
    StoreStroke(machine, key.control);
    return;
  }
  bool shifted = (flags & shift_state::kShifts) != 0;
  if (key.kind == KeyKind::Letter && (flags & shift_state::kCapsLock)) shifted = !shifted;
  if (key.kind == KeyKind::Keypad) {
    shifted = shifted != ((flags & shift_state::kNumLock) != 0);
    if (!shifted && scanCode == kInsertScanCode) InsertKey(machine, false);
  }
  StoreStroke(machine, shifted ? key.shifted : key.normal);
}

void HandleKey(Machine& machine, std::uint8_t scanCode, bool released) {
  const KeyLayout& key = LayoutOf(scanCode);
  if (key.kind == KeyKind::Unused || HandleModifier(machine, key, released)) return;
  if (released) {
    if (scanCode == kInsertScanCode) SetFlag(machine, kShiftFlags2, held::kInsert, false);
    return;
  }
  PressKey(machine, scanCode, key);
}

bool HandleGreyModifier(Machine& machine, const GreyLayout& key, bool released) {
  switch (key.kind) {
    case GreyKind::RightControl:
      SetFlag(machine, kKeyboardStatus3, status3::kRightControl, !released);
      UpdateControlAndAlt(machine);
      return true;
    case GreyKind::RightAlt:
      SetFlag(machine, kKeyboardStatus3, status3::kRightAlt, !released);
      UpdateControlAndAlt(machine);
      if (released) FinishAltEntry(machine);
      return true;
    case GreyKind::Break:
      if (!released && HasFlag(machine, kShiftFlags, shift_state::kControl)) ControlBreak(machine);
      return true;
    default:
      return false;
  }
}

// A grey key after 0xE0. The keyboard's own shift bytes around them (E0 2A, E0 AA, E0 36, ...)
// and keys this BIOS does not serve (Print Screen, the system keys) find no layout.
void HandleGreyKey(Machine& machine, std::uint8_t scanCode, bool released) {
  const GreyLayout& key = GreyLayoutOf(scanCode);
  if (key.kind == GreyKind::Unused || HandleGreyModifier(machine, key, released)) return;
  if (released) {
    if (scanCode == kInsertScanCode) SetFlag(machine, kShiftFlags2, held::kInsert, false);
    return;
  }
  const std::uint8_t flags = Data(machine, kShiftFlags);
  if (flags & shift_state::kAlt) {
    StoreStroke(machine, key.alternate);
  } else if (flags & shift_state::kControl) {
    StoreStroke(machine, key.control);
  } else {
    if (scanCode == kInsertScanCode) InsertKey(machine, false);
    StoreStroke(machine, key.normal);
  }
}

// --- video --------------------------------------------------------------------------------------

void ClearGraphicsMemory(Machine& machine) {
  std::uint8_t* display = machine.SegmentBase(kDisplaySegment);
  for (std::uint32_t offset = 0; offset < kGraphicsMemoryBytes; ++offset) {
    Machine::StoreByte(display + offset, 0);
  }
}

void ClearTextMemory(Machine& machine) {
  for (std::uint32_t offset = 0; offset < kTextMemoryBytes; offset += 2) {
    machine.PokeWord(kTextSegment, static_cast<std::uint16_t>(offset), kTextBlank);
  }
}

}  // namespace

void PowerOn(Machine& machine) {
  machine.PokeWord(kBiosDataSegment, kBufferHead, kBufferStart);
  machine.PokeWord(kBiosDataSegment, kBufferTail, kBufferStart);
  SetData(machine, kShiftFlags, 0);
  SetData(machine, kShiftFlags2, 0);
  SetData(machine, kAltKeypadEntry, 0);
  SetData(machine, kKeyboardStatus3, status3::kEnhancedKeyboard);
  SetData(machine, kVideoMode, kTextMode);
  SetData(machine, kVideoColumns, kTextColumns);
}

void KeyboardInterrupt(Machine& machine, std::uint8_t byte) {
  // Pause sends E1 1D 45 and E1 9D C5; the BIOS swallows the whole sequence.
  if (byte == kPausePrefixByte) {
    SetFlag(machine, kKeyboardStatus3, status3::kPauseSequence, true);
    return;
  }
  if (HasFlag(machine, kKeyboardStatus3, status3::kPauseSequence)) {
    if ((byte & keyboard::kScanCodeMask) != kControlScanCode) {
      SetFlag(machine, kKeyboardStatus3, status3::kPauseSequence, false);
    }
    return;
  }
  if (byte == keyboard::kExtendedPrefix) {
    SetFlag(machine, kKeyboardStatus3, status3::kGreyPrefix, true);
    return;
  }
  const bool grey = HasFlag(machine, kKeyboardStatus3, status3::kGreyPrefix);
  SetFlag(machine, kKeyboardStatus3, status3::kGreyPrefix, false);
  const bool released = (byte & keyboard::kBreakBit) != 0;
  const auto scanCode = static_cast<std::uint8_t>(byte & keyboard::kScanCodeMask);
  if (grey) {
    HandleGreyKey(machine, scanCode, released);
  } else {
    HandleKey(machine, scanCode, released);
  }
}

std::optional<std::uint16_t> TakeKeystroke(Machine& machine) {
  const std::uint16_t head = machine.PeekWord(kBiosDataSegment, kBufferHead);
  if (head == machine.PeekWord(kBiosDataSegment, kBufferTail)) return std::nullopt;
  const std::uint16_t keystroke = machine.PeekWord(kBiosDataSegment, head);
  machine.PokeWord(kBiosDataSegment, kBufferHead, NextSlot(head));
  return keystroke;
}

// Both modes load the same table: its first sixteen entries are the text colours, which is all
// that text mode shows.
void SetVideoMode(Machine& machine, std::uint8_t mode) {
  const bool graphics = mode == kGraphicsMode;
  if (graphics) {
    ClearGraphicsMemory(machine);
  } else {
    ClearTextMemory(machine);
  }
  machine.LoadColours(DefaultPalette());
  SetData(machine, kVideoMode, mode);
  SetData(machine, kVideoColumns, graphics ? kGraphicsColumns : kTextColumns);
  machine.SetVideoModeRegister(mode);
}

}  // namespace pc::bios
