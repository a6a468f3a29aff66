// Game controllers as the arrows and Escape: the d-pad and the left stick walk and turn, Start
// or B is Escape; while a recording is watched, the buttons are its controls. Each is opened as it
// is plugged in (those present at the start included) and let go of as it is pulled out.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "host/run/pc_keyboard.h"
#include "host/window/private/key_router.h"

namespace host {

// The PC key of a controller's button, if it has one.
std::optional<PcKey> PcKeyForButton(SDL_GameControllerButton button);

// While a recording is watched, as the keyboard's keys: A pauses and plays, the d-pad seeks (left
// and right 3 s, down and up 10 s), the shoulder buttons step a pass back and on. None for the
// others (Start and B still end the playback).
std::optional<WatchControl> WatchControlOfButton(SDL_GameControllerButton button);
// Whether the button takes a watched recording over, as Enter does (Y).
bool TakesOverButton(SDL_GameControllerButton button);

// One axis of the stick as two held directions, with a margin between pressing and letting go
// so that a stick resting near the threshold does not chatter.
class StickAxis {
 public:
  static constexpr int kPressedFrom = 16384;  // half way
  static constexpr int kReleasedBelow = 12288;

  enum class Held { Centre, Negative, Positive };
  // The direction held after the axis moved to `value`.
  Held Moved(std::int16_t value);

 private:
  Held held_ = Held::Centre;
};

// The controller input numbers of KeyRouter's held inputs: above every scancode, one block
// per controller.
HeldInput GamepadInput(SDL_JoystickID controller, int input);

class Gamepads {
 public:
  using Clock = std::chrono::steady_clock;

  Gamepads() = default;
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Takes the controller events among SDL's events (others are left alone) to `router`.
  WindowAction Handle(const SDL_Event& event, KeyRouter& router, Clock::time_point now);
  bool AnyConnected() const { return !controllers_.empty(); }

 private:
  struct Controller {
    SDL_GameController* handle = nullptr;
    StickAxis across;
    StickAxis down;
  };

  void Added(int deviceIndex);
  void Removed(SDL_JoystickID id, KeyRouter& router);
  WindowAction StickMoved(SDL_JoystickID id, const SDL_ControllerAxisEvent& axis, KeyRouter& router,
                          Clock::time_point now);

  std::map<SDL_JoystickID, Controller> controllers_;
};

}  // namespace host
