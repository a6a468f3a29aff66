#include "input/keyboard.h"

#include "pc/facts.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"

namespace input {

namespace {

constexpr std::int16_t kNoByte = 0;
constexpr std::int16_t kNumLockOffMask = 0xFF & ~pc::bios_data::kNumLockFlag;

// With the BIOS data segment selected: head and tail equal is the BIOS's empty buffer. Only the
// low bytes are copied; the standard buffer lies in the segment's first 256 bytes, so both high
// bytes are 0.
void EmptyBiosKeyboardBuffer(runtime::RunTime& rt) {
  rt.WriteByteAt(pc::bios_data::kBufferTail, rt.ReadByteAt(pc::bios_data::kBufferHead));
}

void RecordScanByte(KeyTable& keys, std::int16_t byte) {
  const bool isBreak = (byte & pc::keyboard::kBreakBit) != 0;
  keys.down[static_cast<std::size_t>(byte & pc::keyboard::kScanCodeMask)] = isBreak ? 0 : 1;
}

// The turn flags are used up each time they are read, so a turn lasts only while the turn
// key's make code is the byte in the port (the keyboard repeats the last key pressed).
std::int16_t TakeTurnRequest(KeyTable& keys) {
  const std::int16_t turn = runtime::Wrap16(keys[ScanCode::Right] - keys[ScanCode::Left]);
  keys[ScanCode::Right] = 0;
  keys[ScanCode::Left] = 0;
  return turn;
}

}  // namespace

void PrepareKeyboard(runtime::RunTime& rt) {
  rt.SetByteSegment(pc::kBiosDataSegment);
  EmptyBiosKeyboardBuffer(rt);
  const std::int16_t shiftFlags = rt.ReadByteAt(pc::bios_data::kShiftFlags);
  rt.WriteByteAt(pc::bios_data::kShiftFlags, shiftFlags & kNumLockOffMask);
}

bool PollKeyboard(runtime::RunTime& rt, KeyTable& keys, std::int16_t firstPass, std::int16_t& turn,
                  std::int16_t& move) {
  const std::int16_t byte = rt.ReadPort(static_cast<std::uint16_t>(pc::Port::KeyboardData));
  if (byte == kNoByte) return false;  // the last requests stand
  RecordScanByte(keys, byte);
  // Emptied before the Escape test, so the Escape keystroke never reaches the final key wait.
  // The display segment may be selected from the last composition.
  rt.SetByteSegment(pc::kBiosDataSegment);
  EmptyBiosKeyboardBuffer(rt);
  if (keys[ScanCode::Escape] != 0) return true;
  turn = TakeTurnRequest(keys);
  // firstPass makes the first nonzero byte a motion step even with no arrow key held.
  move = runtime::Wrap16(keys[ScanCode::Down] - keys[ScanCode::Up] + firstPass);
  return false;
}

}  // namespace input
