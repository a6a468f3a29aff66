// The keyboard of a headless run: the bytes of a key script, pass by pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "host/run/hosted_run.h"
#include "host/run/key_script.h"

namespace host {

// The keys of a key script, pass by pass. When the script is over, the program's final key
// wait is answered by the script's last byte, a held Escape, repeating.
class ScriptKeys final : public KeySource {
 public:
  explicit ScriptKeys(KeyScript script) : script_(std::move(script)) {}

  void BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) override;
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override;

 private:
  // Break codes for every key but Escape that the script left held down: a held Alt or Ctrl
  // would otherwise turn every repeat of Escape into a combination that gives no keystroke.
  void ReleaseHeldKeys(pc::KeyboardSink& keyboard) const;

  KeyScript script_;
  std::size_t nextLine_ = 0;
  int keystrokeWaits_ = 0;
};

}  // namespace host
