#include "host/run/script_keys.h"

#include <array>

#include "host/run/exit_status.h"
#include "host/run/failure.h"
#include "pc/facts.h"
#include "runtime/session.h"

namespace host {
namespace {

// A key wait that this many repeats of the held Escape did not satisfy would wait for ever.
constexpr int kMostKeystrokeWaits = 16;

}  // namespace

void ScriptKeys::BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) {
  // A line's byte goes through the keyboard interrupt once, like a real key; the port then
  // keeps showing it until the next line.
  while (nextLine_ < script_.lines.size() && script_.lines[nextLine_].pass == read) {
    keyboard.KeyboardSend(script_.lines[nextLine_].byte);
    ++nextLine_;
  }
}

void ScriptKeys::WaitForKeystroke(pc::KeyboardSink& keyboard) {
  if (++keystrokeWaits_ > kMostKeystrokeWaits) {
    Report("the program still waits for a key after the script ended");
    throw runtime::ProgramEnded(exit_status::kInternalFailure);
  }
  if (keystrokeWaits_ == 1) ReleaseHeldKeys(keyboard);
  // The held Escape repeats: its make code again puts a keystroke into the BIOS buffer.
  keyboard.KeyboardSend(script_.lines.back().byte);
}

namespace {

// Left Shift, right Shift, Ctrl and Alt (the grey right Ctrl and Alt are these behind 0xE0).
constexpr std::uint8_t kModifiers[] = {0x2A, 0x36, 0x1D, 0x38};

}  // namespace

void ScriptKeys::ReleaseHeldKeys(pc::KeyboardSink& keyboard) const {
  using namespace pc::keyboard;
  // Indexed by scan code, plain keys first and then the grey keys behind the prefix.
  std::array<bool, 2 * (kScanCodeMask + 1)> held{};
  bool prefixed = false;
  for (std::size_t line = 0; line < nextLine_; ++line) {
    const std::uint8_t byte = script_.lines[line].byte;
    if (byte == kExtendedPrefix) {
      prefixed = true;
      continue;
    }
    held[(prefixed ? kScanCodeMask + 1 : 0) + (byte & kScanCodeMask)] = (byte & kBreakBit) == 0;
    prefixed = false;
  }
  // The modifiers are let go whatever the script's lines say: a break code that the keyboard
  // routine swallowed (inside a Pause sequence, say) leaves it still counting the key as held.
  for (const std::uint8_t modifier : kModifiers)
    held[modifier] = held[kScanCodeMask + 1 + modifier] = true;
  for (std::size_t key = 0; key < held.size(); ++key) {
    const auto code = static_cast<std::uint8_t>(key & kScanCodeMask);
    const bool grey = key > kScanCodeMask;
    if (!held[key] || (!grey && code == kEscapeMakeCode)) continue;
    if (grey) keyboard.KeyboardSend(kExtendedPrefix);
    keyboard.KeyboardSend(static_cast<std::uint8_t>(code | kBreakBit));
  }
}

}  // namespace host
