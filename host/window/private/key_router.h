// Where the window's inputs go: the keys that belong to the window (F12, Alt+Enter, F10, F11), and
// the PC keyboard's bytes for the rest, from the keyboard and game controllers alike. While a
// script plays, nothing reaches the program and Escape ends the playback.
#pragma once

#include <SDL_scancode.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "host/run/pc_keyboard.h"
#include "host/run/watch.h"
#include "host/window/private/keyboard_translation.h"

namespace host {

enum class WindowAction {
  Nothing,
  Screenshot,
  ToggleFullscreen,
  StepWindowSize,
  NextScaling,
  EndPlayback,
};

// Who the window's keys are for: the program, or nobody while a script plays.
enum class KeysFor { Program, Playback };

// The control a key asks for while a recording is watched (the arrows are free then: the
// recording walks): Space pauses and resumes; . and , step a pass while paused; - and + go
// slower and faster; Left and Right seek 3 seconds, Down or Page Down and Up or Page Up 10;
// Home and End go to the first and the last pass. None for any other key.
std::optional<WatchControl> WatchControlOf(SDL_Scancode scancode);
// Whether the key takes a watched recording over (Enter, without Alt): the player walks on
// from the pass shown.
bool TakesOver(SDL_Scancode scancode);

// One key or button that can be held: a keyboard scancode, or an input of one game controller
// (GamepadInput). Several may hold the same PC key at once (W and Up, the d-pad and the stick).
using HeldInput = std::uint64_t;

constexpr HeldInput KeyboardInput(SDL_Scancode scancode) {
  return static_cast<HeldInput>(scancode);
}

class KeyRouter {
 public:
  using Clock = std::chrono::steady_clock;

  KeyRouter(Wasd wasd, KeysFor keysFor) : wasd_(wasd), keysFor_(keysFor) {}
  // From now on the keys are the program's (a playback taken over).
  void HandToProgram() { keysFor_ = KeysFor::Program; }

  // `altHeld`: the window system counts an Alt key as down (SDL's modifier state).
  WindowAction KeyDown(SDL_Scancode scancode, bool altHeld, Clock::time_point now);
  void KeyUp(SDL_Scancode scancode);

  // A held input that stands for `key`: the key goes down with the first input that holds it
  // and up with the last, as one key.
  WindowAction Press(HeldInput input, PcKey key, Clock::time_point now);
  void Release(HeldInput input);
  // Lets go of every input from `first` to `last` (a game controller pulled out).
  void ReleaseInputs(HeldInput first, HeldInput last);

  // The keyboard's own repeat: adds the make codes that fell due.
  void Repeat(Clock::time_point now);
  std::optional<Clock::time_point> NextRepeat() const { return typematic_.NextDue(); }

  // The bytes for the program since the last call, in order, a press or a release to an event.
  std::vector<std::vector<std::uint8_t>> TakeEvents();
  // The same, one after the other.
  std::vector<std::uint8_t> TakeBytes();
  // Whether any key has reached the program.
  bool Typed() const { return typed_; }

 private:
  void Send(const std::vector<std::uint8_t>& bytes);
  void SendPendingAlt(Clock::time_point now);

  const Wasd wasd_;
  KeysFor keysFor_;
  std::map<HeldInput, PcKey> held_;
  Typematic typematic_;
  std::vector<std::vector<std::uint8_t>> events_;
  bool typed_ = false;
  // The press and release of the window's own keys (F12, F10, F11, Enter of Alt+Enter) reach
  // nobody.
  std::set<SDL_Scancode> windowKeys_;
  // An Alt press waits for the next key: with Enter it was the window's, and the program
  // never sees it; with any other key, or let go alone, it is sent as it came.
  std::optional<SDL_Scancode> pendingAlt_;
  Clock::time_point pendingAltAt_{};
};

}  // namespace host
