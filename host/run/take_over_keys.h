// A walk taken over from a recording at a pass: the recording's keys for the passes up to it,
// then the keys the host types, as in a walk of the player's own. The keys the recording holds
// at that pass are let go at the next (the player holds none of them yet), and the player's keys
// reach the passes after that one, each press and release a pass of its own. A recording of such a
// run (--record) holds the played recording's lines up to that pass and then the player's keys.
#pragma once

#include <cstdint>

#include "host/run/event_keys.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"

namespace host {

class TakeOverKeys final : public KeySource {
 public:
  // The recording's keys up to pass `pass`, of which the run should make the first `pass`
  // unpaced (RunSettings::unpacedPasses) to reach the pass at once.
  TakeOverKeys(KeyScript recording, std::uint64_t pass)
      : recording_(std::move(recording)), pass_(pass) {}

  void BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) override {
    if (read <= pass_) {
      recording_.BeforeKeyboardRead(read, keyboard);
      return;
    }
    if (read == pass_ + 1) {
      recording_.ReleaseKeysHeld(keyboard);
      return;
    }
    player_.BeforeKeyboardRead(read, keyboard);
  }
  // The final key wait is the player's, as in a walk.
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override { player_.WaitForKeystroke(keyboard); }

  // Where the host types the player's keys, at any time: those typed while the run makes the
  // recording's passes wait for the passes after them.
  EventKeys& Player() { return player_; }

 private:
  ScriptedKeySource recording_;
  EventKeys player_;
  std::uint64_t pass_;
};

}  // namespace host
