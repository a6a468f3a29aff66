// The keyboard of a headless run: the bytes of a key script, pass by pass.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "host/common/failure.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "pc/facts.h"

namespace host {

// The keys of a key script, pass by pass, its lines read as the passes reach them. When the
// script is over, the program's final key wait is answered by a held Escape, repeating. A fault
// in a line read during the run ends it with its message (status 2).
class ScriptedKeySource final : public KeySource {
 public:
  explicit ScriptedKeySource(KeyScript script) : ScriptedKeySource(LinesOf(std::move(script))) {}
  explicit ScriptedKeySource(std::unique_ptr<KeyScriptLines> lines) : lines_(std::move(lines)) {}

  void BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) override;
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override;
  void Interrupt() override { lines_->Interrupt(); }
  // Break codes for every key the lines typed so far leave held down, for a player who takes
  // over from here and holds none of them.
  void ReleaseKeysHeld(pc::KeyboardSink& keyboard);

 private:
  // Types the lines of pass `read`.
  Result<void> TypeLinesOf(std::uint64_t read, pc::KeyboardSink& keyboard);
  // The next line not yet typed, read when first asked for; none when the script is over.
  Result<const KeyScriptLine*> Upcoming();
  // Sends a line's byte and keeps count of the keys it leaves held.
  void Type(std::uint8_t byte, pc::KeyboardSink& keyboard);
  // Break codes for every key but Escape that the script left held down, and for the modifiers:
  // a held Alt or Ctrl would otherwise turn every repeat of Escape into a combination that
  // gives no keystroke.
  void ReleaseHeldKeysButEscape(pc::KeyboardSink& keyboard);
  void Release(bool escapeToo, pc::KeyboardSink& keyboard);

  std::unique_ptr<KeyScriptLines> lines_;
  std::optional<KeyScriptLine> upcoming_;
  bool over_ = false;
  // Indexed by scan code, plain keys first and then the grey keys behind the prefix.
  std::array<bool, 2 * (pc::keyboard::kScanCodeMask + 1)> held_{};
  bool prefixed_ = false;
  int keystrokeWaits_ = 0;
};

}  // namespace host
