/*
 * Sorts each key press into an action for the window or bytes for the program. KeyDown takes the
 * window's own keys first, then holds Alt back, and hands the rest to Press; KeyUp undoes this
 * through Release. Press and Release share held_, which maps each physical input to its PC key so
 * that several inputs can act as one key. The bytes gather in events_ until TakeEvents or
 * TakeBytes empties it.
 */
#include "host/window/private/key_router.h"

#include "pc/facts.h"

namespace host {
namespace {

bool IsAlt(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}

bool IsEnter(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

bool IsEscape(PcKey key) {
  return !key.extended && key.make == pc::keyboard::kEscapeMakeCode;
}

// The window's keys that stand alone. F10 is a PC key, but the program takes no function keys
// (any key starts the walk, and F10 no longer does).
WindowAction WindowKey(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_F12:
      return WindowAction::Screenshot;
    case SDL_SCANCODE_F10:
      return WindowAction::StepWindowSize;
    case SDL_SCANCODE_F11:
      return WindowAction::NextScaling;
    default:
      return WindowAction::Nothing;
  }
}

}  // namespace

std::optional<WatchControl> WatchControlOf(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_SPACE:
      return WatchControl::PauseOrResume;
    case SDL_SCANCODE_PERIOD:
      return WatchControl::StepForward;
    case SDL_SCANCODE_COMMA:
      return WatchControl::StepBack;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS:
      return WatchControl::Slower;
    case SDL_SCANCODE_EQUALS:  // the key of + on most layouts
    case SDL_SCANCODE_KP_PLUS:
      return WatchControl::Faster;
    case SDL_SCANCODE_LEFT:
      return WatchControl::BackShort;
    case SDL_SCANCODE_RIGHT:
      return WatchControl::ForwardShort;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_PAGEDOWN:
      return WatchControl::BackLong;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_PAGEUP:
      return WatchControl::ForwardLong;
    case SDL_SCANCODE_HOME:
      return WatchControl::ToStart;
    case SDL_SCANCODE_END:
      return WatchControl::ToEnd;
    default:
      return std::nullopt;
  }
}

bool TakesOver(SDL_Scancode scancode) {
  return IsEnter(scancode);
}

WindowAction KeyRouter::KeyDown(SDL_Scancode scancode, bool altHeld, Clock::time_point now) {
  if (const WindowAction action = WindowKey(scancode); action != WindowAction::Nothing) {
    windowKeys_.insert(scancode);
    return action;
  }
  // The Enter is remembered so that KeyUp swallows its release too. An Alt already sent on is no
  // longer in pendingAlt_, so its release still gives the program the break code.
  if (IsEnter(scancode) && (altHeld || pendingAlt_)) {
    windowKeys_.insert(scancode);
    // The Alt of Alt+Enter: its release goes nowhere either.
    if (pendingAlt_) windowKeys_.insert(*pendingAlt_);
    pendingAlt_.reset();
    return WindowAction::ToggleFullscreen;
  }
  // The make code waits until the next key shows whose Alt it is. A second Alt first sends the
  // earlier one on, as only one can wait.
  if (keysFor_ == KeysFor::Program && IsAlt(scancode)) {
    SendPendingAlt(now);
    pendingAlt_ = scancode;
    pendingAltAt_ = now;
    return WindowAction::Nothing;
  }
  const std::optional<PcKey> key = PcKeyFor(scancode, wasd_);
  if (!key) return WindowAction::Nothing;
  return Press(KeyboardInput(scancode), *key, now);
}

void KeyRouter::KeyUp(SDL_Scancode scancode) {
  if (windowKeys_.erase(scancode) > 0) return;
  // An Alt tapped alone is pressed only now, with its original time, so that Release finds it in
  // held_ and the break follows the make.
  if (pendingAlt_ == scancode) SendPendingAlt(pendingAltAt_);
  Release(KeyboardInput(scancode));
}

WindowAction KeyRouter::Press(HeldInput input, PcKey key, Clock::time_point now) {
  if (keysFor_ == KeysFor::Playback) {
    return IsEscape(key) ? WindowAction::EndPlayback : WindowAction::Nothing;
  }
  SendPendingAlt(now);
  bool alreadyDown = false;
  for (const auto& [other, otherKey] : held_) alreadyDown = alreadyDown || otherKey == key;
  // The input is recorded even when another already holds the key, or Release could not tell when
  // the last one lets go. A failed emplace means the same input was pressed again, which sends no
  // second make code.
  if (!held_.emplace(input, key).second || alreadyDown) return WindowAction::Nothing;
  Send(MakeBytes(key));
  typematic_.Pressed(key, now);
  return WindowAction::Nothing;
}

void KeyRouter::Release(HeldInput input) {
  const auto found = held_.find(input);
  if (found == held_.end()) return;
  const PcKey key = found->second;
  held_.erase(found);
  // With W and Up both held as the grey up arrow, letting go of W finds Up here and sends nothing;
  // letting go of Up then sends the break.
  for (const auto& [other, otherKey] : held_) {
    if (otherKey == key) return;
  }
  typematic_.Released(key);
  Send(BreakBytes(key));
}

void KeyRouter::ReleaseInputs(HeldInput first, HeldInput last) {
  // Copied first, since Release erases from held_ and would invalidate the iterator of this walk.
  std::vector<HeldInput> inputs;
  for (auto at = held_.lower_bound(first); at != held_.end() && at->first <= last; ++at)
    inputs.push_back(at->first);
  for (const HeldInput input : inputs) Release(input);
}

void KeyRouter::Repeat(Clock::time_point now) {
  while (const auto key = typematic_.Due(now)) Send(MakeBytes(*key));
}

std::vector<std::vector<std::uint8_t>> KeyRouter::TakeEvents() {
  std::vector<std::vector<std::uint8_t>> events;
  events.swap(events_);
  return events;
}

std::vector<std::uint8_t> KeyRouter::TakeBytes() {
  std::vector<std::uint8_t> bytes;
  for (const std::vector<std::uint8_t>& event : TakeEvents())
    bytes.insert(bytes.end(), event.begin(), event.end());
  return bytes;
}

void KeyRouter::Send(const std::vector<std::uint8_t>& bytes) {
  events_.push_back(bytes);
  typed_ = true;
}

void KeyRouter::SendPendingAlt(Clock::time_point now) {
  if (!pendingAlt_) return;
  const SDL_Scancode alt = *pendingAlt_;
  // Cleared before Press, which calls this method again and would otherwise recurse without end.
  pendingAlt_.reset();
  if (const std::optional<PcKey> key = PcKeyFor(alt)) Press(KeyboardInput(alt), *key, now);
}

}  // namespace host
