#include "host/run/scripted_key_source.h"

#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "runtime/session.h"

namespace host {
namespace {

// A key wait that this many repeats of the held Escape did not satisfy would wait for ever.
constexpr int kMostKeystrokeWaits = 16;

// Left Shift, right Shift, Ctrl and Alt (the grey right Ctrl and Alt are these behind 0xE0).
constexpr std::uint8_t kModifiers[] = {0x2A, 0x36, 0x1D, 0x38};

}  // namespace

void ScriptedKeySource::BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) {
  // A fault in a line read as the run reaches it ends the run on the program's thread, where
  // the only way out is the run-time layer's unwinding: its line is reported here.
  if (const Result<void> typed = TypeLinesOf(read, keyboard); !typed) {
    throw runtime::ProgramEnded(Report(typed.failure()));
  }
}

Result<void> ScriptedKeySource::TypeLinesOf(std::uint64_t read, pc::KeyboardSink& keyboard) {
  // A line's byte goes through the keyboard interrupt once, like a real key; the port then
  // keeps showing it until the next line.
  while (true) {
    const KeyScriptLine* line = MAZEWALK_TRY(Upcoming());
    if (line == nullptr || line->pass != read) return {};
    Type(line->byte, keyboard);
    upcoming_.reset();
  }
}

Result<const KeyScriptLine*> ScriptedKeySource::Upcoming() {
  if (!upcoming_ && !over_) {
    upcoming_ = MAZEWALK_TRY(lines_->Next());
    over_ = !upcoming_;
  }
  return upcoming_ ? &*upcoming_ : nullptr;
}

void ScriptedKeySource::Type(std::uint8_t byte, pc::KeyboardSink& keyboard) {
  using namespace pc::keyboard;
  keyboard.KeyboardSend(byte);
  if (byte == kExtendedPrefix) {
    prefixed_ = true;
    return;
  }
  held_[(prefixed_ ? kScanCodeMask + 1 : 0) + (byte & kScanCodeMask)] = (byte & kBreakBit) == 0;
  prefixed_ = false;
}

void ScriptedKeySource::WaitForKeystroke(pc::KeyboardSink& keyboard) {
  if (++keystrokeWaits_ > kMostKeystrokeWaits) {
    Report("the program still waits for a key after the script ended");
    throw runtime::ProgramEnded(exit_status::kInternalFailure);
  }
  if (keystrokeWaits_ == 1) ReleaseHeldKeysButEscape(keyboard);
  // The held Escape repeats (a script's last line sends it): its make code again puts a
  // keystroke into the BIOS buffer.
  keyboard.KeyboardSend(pc::keyboard::kEscapeMakeCode);
}

void ScriptedKeySource::ReleaseKeysHeld(pc::KeyboardSink& keyboard) {
  Release(true, keyboard);
}

void ScriptedKeySource::ReleaseHeldKeysButEscape(pc::KeyboardSink& keyboard) {
  using namespace pc::keyboard;
  // The modifiers are let go whatever the script's lines say: a break code that the keyboard
  // routine swallowed (inside a Pause sequence, say) leaves it still counting the key as held.
  for (const std::uint8_t modifier : kModifiers)
    held_[modifier] = held_[kScanCodeMask + 1 + modifier] = true;
  Release(false, keyboard);
}

void ScriptedKeySource::Release(bool escapeToo, pc::KeyboardSink& keyboard) {
  using namespace pc::keyboard;
  for (std::size_t key = 0; key < held_.size(); ++key) {
    const auto code = static_cast<std::uint8_t>(key & kScanCodeMask);
    const bool grey = key > kScanCodeMask;
    if (!held_[key] || (!escapeToo && !grey && code == kEscapeMakeCode)) continue;
    if (grey) keyboard.KeyboardSend(kExtendedPrefix);
    keyboard.KeyboardSend(static_cast<std::uint8_t>(code | kBreakBit));
    held_[key] = false;
  }
}

}  // namespace host
