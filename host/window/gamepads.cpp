/*
 * Turns game controllers into PC keys held through the router. Handle() takes the SDL events: a
 * device added or removed opens or closes its handle in controllers_, while buttons and the left
 * stick press and release keys under an input number made from the controller and the button or
 * direction. A release names that number and not the key, so a d-pad button and the stick stay
 * distinct when both stand for the same arrow. The lookups for watching and taking over are
 * separate, and Handle() does not consult them.
 */
#include "host/window/private/gamepads.h"

#include "pc/facts.h"

namespace host {
namespace {

constexpr PcKey kEscape{pc::keyboard::kEscapeMakeCode, false};

// Controllers' inputs are numbered from 2^32 up, which keeps them apart from any input numbered in
// 32 bits.
constexpr HeldInput kFirstGamepadInput = HeldInput{1} << 32;
// Each controller has a block of 256 numbers. The buttons and the four stick directions must stay
// below that, or they would run into the next controller's block.
constexpr int kInputsPerController = 256;
// The stick's four directions, after the buttons' numbers.
constexpr int kStickLeft = SDL_CONTROLLER_BUTTON_MAX;
constexpr int kStickRight = kStickLeft + 1;
constexpr int kStickUp = kStickLeft + 2;
constexpr int kStickDown = kStickLeft + 3;

}  // namespace

std::optional<PcKey> PcKeyForButton(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return kGreyUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return kGreyDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return kGreyLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return kGreyRight;
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_B:
      return kEscape;
    default:
      return std::nullopt;
  }
}

// The d-pad that walks in PcKeyForButton() seeks here, so one press has a meaning in both tables
// and the caller must choose between them.
std::optional<WatchControl> WatchControlOfButton(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return WatchControl::PauseOrResume;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return WatchControl::BackShort;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return WatchControl::ForwardShort;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return WatchControl::BackLong;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return WatchControl::ForwardLong;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return WatchControl::StepBack;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return WatchControl::StepForward;
    default:
      return std::nullopt;
  }
}

bool TakesOverButton(SDL_GameControllerButton button) {
  return button == SDL_CONTROLLER_BUTTON_Y;
}

StickAxis::Held StickAxis::Moved(std::int16_t value) {
  // An int, because 32768, the magnitude of the lowest value, does not fit in 16 bits.
  const int magnitude = value < 0 ? -value : value;
  const Held towards = value < 0 ? Held::Negative : Held::Positive;
  // Two thresholds keep a stick resting near one of them from flickering: between them it keeps
  // the direction it held. Between them on the opposite side, the old direction is let go but the
  // new one is not yet pressed.
  if (magnitude >= kPressedFrom) {
    held_ = towards;
  } else if (magnitude < kReleasedBelow || held_ != towards) {
    held_ = Held::Centre;
  }
  return held_;
}

// Controller 2 with input 3 gives 2^32 + 2 * 256 + 3 = 4294967811. The step through uint32_t keeps
// a negative id from being sign-extended.
HeldInput GamepadInput(SDL_JoystickID controller, int input) {
  return kFirstGamepadInput +
         static_cast<HeldInput>(static_cast<std::uint32_t>(controller)) * kInputsPerController +
         static_cast<HeldInput>(input);
}

Gamepads::~Gamepads() {
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller.handle);
}

WindowAction Gamepads::Handle(const SDL_Event& event, KeyRouter& router, Clock::time_point now) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, which may change as controllers come and go; in the events
      // below it is the instance id, the key of controllers_.
      Added(event.cdevice.which);
      return WindowAction::Nothing;
    case SDL_CONTROLLERDEVICEREMOVED:
      Removed(event.cdevice.which, router);
      return WindowAction::Nothing;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // A controller that was not opened, or is already removed, presses nothing.
      if (controllers_.count(event.cbutton.which) == 0) return WindowAction::Nothing;
      const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
      const std::optional<PcKey> key = PcKeyForButton(button);
      if (!key) return WindowAction::Nothing;
      const HeldInput input = GamepadInput(event.cbutton.which, button);
      if (event.type == SDL_CONTROLLERBUTTONUP) {
        router.Release(input);
        return WindowAction::Nothing;
      }
      return router.Press(input, *key, now);
    }
    case SDL_CONTROLLERAXISMOTION:
      return StickMoved(event.caxis.which, event.caxis, router, now);
    default:
      return WindowAction::Nothing;
  }
}

void Gamepads::Added(int deviceIndex) {
  SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
  if (handle == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
  // One controller is opened once, however often it is announced.
  if (controllers_.count(id) > 0) {
    // SDL counts the openings of a controller, so this gives back the extra one and the first
    // handle stays good.
    SDL_GameControllerClose(handle);
    return;
  }
  controllers_[id].handle = handle;
}

void Gamepads::Removed(SDL_JoystickID id, KeyRouter& router) {
  const auto found = controllers_.find(id);
  if (found == controllers_.end()) return;
  // Its whole block of inputs, 0 to 255, is let go, so that no key stays down for a controller
  // that is gone.
  router.ReleaseInputs(GamepadInput(id, 0), GamepadInput(id, kInputsPerController - 1));
  SDL_GameControllerClose(found->second.handle);
  controllers_.erase(found);
}

// Each direction of the stick is an input of its own, holding its arrow like a d-pad button.
WindowAction Gamepads::StickMoved(SDL_JoystickID id, const SDL_ControllerAxisEvent& axis,
                                  KeyRouter& router, Clock::time_point now) {
  struct Directions {
    int negative;
    int positive;
    PcKey negativeKey;
    PcKey positiveKey;
  };
  const auto found = controllers_.find(id);
  if (found == controllers_.end()) return WindowAction::Nothing;
  StickAxis* stick = nullptr;
  Directions directions{};
  if (axis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
    stick = &found->second.across;
    directions = {kStickLeft, kStickRight, kGreyLeft, kGreyRight};
  } else if (axis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
    stick = &found->second.down;
    directions = {kStickUp, kStickDown, kGreyUp, kGreyDown};  // SDL's y axis grows downward
  } else {
    return WindowAction::Nothing;
  }
  const StickAxis::Held held = stick->Moved(axis.value);
  const HeldInput negative = GamepadInput(id, directions.negative);
  const HeldInput positive = GamepadInput(id, directions.positive);
  // Releases come before the press: when the stick swings straight from left to right, the left
  // arrow is let go before the right one is pressed. These calls repeat on each motion event of
  // the axis, even when the direction has not changed.
  if (held != StickAxis::Held::Negative) router.Release(negative);
  if (held != StickAxis::Held::Positive) router.Release(positive);
  if (held == StickAxis::Held::Negative) return router.Press(negative, directions.negativeKey, now);
  if (held == StickAxis::Held::Positive) return router.Press(positive, directions.positiveKey, now);
  return WindowAction::Nothing;
}

}  // namespace host
