/*
 * Checks how game controllers turn into PC key bytes, from the single mapping up to a whole
 * device. The button table and the stick's thresholds are tested alone, without a device. The
 * fixture then plugs in an SDL virtual joystick, changes its state and pumps SDL's events through
 * Gamepads into a KeyRouter, whose bytes are compared. Both objects live across the pumps of a
 * test, so what one step leaves held matters to the next. Where SDL offers no virtual joystick the
 * device tests are skipped, not failed.
 */
#include "host/window/private/gamepads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ButtonCase {
  SDL_GameControllerButton button;
  // Empty for a button that must send nothing to the program.
  std::optional<PcKey> key;
};

class GamepadButtonTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(GamepadButtonTest, IsAnArrowOrEscapeOrNothing) {
  EXPECT_EQ(PcKeyForButton(GetParam().button), GetParam().key);
}

// The flag in PcKey marks an extended key, sent with 0xE0 before its code. Start and B both give
// Escape (0x01), which has no prefix.
INSTANTIATE_TEST_SUITE_P(
    Buttons, GamepadButtonTest,
    ::testing::Values(ButtonCase{SDL_CONTROLLER_BUTTON_DPAD_UP, PcKey{0x48, true}},
                      ButtonCase{SDL_CONTROLLER_BUTTON_DPAD_DOWN, PcKey{0x50, true}},
                      ButtonCase{SDL_CONTROLLER_BUTTON_DPAD_LEFT, PcKey{0x4B, true}},
                      ButtonCase{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PcKey{0x4D, true}},
                      ButtonCase{SDL_CONTROLLER_BUTTON_START, PcKey{0x01, false}},
                      ButtonCase{SDL_CONTROLLER_BUTTON_B, PcKey{0x01, false}},
                      ButtonCase{SDL_CONTROLLER_BUTTON_A, std::nullopt},
                      ButtonCase{SDL_CONTROLLER_BUTTON_BACK, std::nullopt},
                      ButtonCase{SDL_CONTROLLER_BUTTON_GUIDE, std::nullopt}),
    testing_support::NameEachCaseBy([](const ButtonCase& c) {
      return std::string(SDL_GameControllerGetStringForButton(c.button));
    }));

// One axis takes all the moves, so the order of the rows matters. A direction is taken at 16384
// and kept down to 12288: 13000 still counts as Positive after 16384, while -13000 coming from
// Positive gives Centre, being too weak to start the other way. The gap between the two limits
// keeps a stick that trembles near half way from pressing and releasing over and over.
TEST(StickAxisTest, PressesFromHalfWayAndLetsGoWithAMargin) {
  using Held = StickAxis::Held;
  StickAxis axis;
  const std::vector<std::pair<std::int16_t, Held>> moves = {
      {0, Held::Centre},        {16383, Held::Centre},    {16384, Held::Positive},
      {13000, Held::Positive},  {12288, Held::Positive},  {12287, Held::Centre},
      {-32768, Held::Negative}, {-12288, Held::Negative}, {32767, Held::Positive},
      {-13000, Held::Centre},   {-16384, Held::Negative}, {0, Held::Centre}};
  for (const auto& [value, held] : moves) EXPECT_EQ(axis.Moved(value), held) << value;
}

// A controller made by SDL itself (its virtual joystick), plugged in, pressed and pulled out
// while the window's loop takes SDL's events.
class VirtualControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
      GTEST_SKIP() << "no game controller support: " << SDL_GetError();
    }
  }
  // Runs after a skipped SetUp too; SDL_Quit may be called whether or not SDL_Init succeeded.
  void TearDown() override { SDL_Quit(); }

  // Plugs the controller in; its index, or -1.
  int Attach() {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With as many axes and buttons as SDL's controller enums have, a test can use a controller
    // constant as the joystick's own axis or button number.
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = "mazewalk's test controller";
    return SDL_JoystickAttachVirtualEx(&description);
  }

  // The window's loop, once: every event waiting goes through the controllers.
  std::vector<std::uint8_t> Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (gamepads_->Handle(event, *router_, now_) == WindowAction::EndPlayback)
        endedPlayback_ = true;
    }
    return router_->TakeBytes();
  }

  // Optional so that a test can put in a router for a playback, or destroy the controllers before
  // SDL is shut down.
  std::optional<KeyRouter> router_{std::in_place, Wasd::Arrows, KeysFor::Program};
  std::optional<Gamepads> gamepads_{std::in_place};
  // Time stands still, so no held button comes due for a repeat and the bytes are those of presses
  // and releases alone.
  const KeyRouter::Clock::time_point now_{};
  bool endedPlayback_ = false;
};

TEST_F(VirtualControllerTest, WalksWithTheDpadAndTheStickAndLetsGoWhenPulledOut) {
  const int index = Attach();
  if (index < 0) GTEST_SKIP() << "no virtual joystick here: " << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  // The first pump takes in the news of the device itself: it must register the controller without
  // typing anything.
  EXPECT_THAT(Pump(), IsEmpty());
  EXPECT_TRUE(gamepads_->AnyConnected());

  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0x48));
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_RELEASED);
  // Letting go sends the same code with its top bit set: 0x48 becomes 0xC8, again after 0xE0.
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0xC8));

  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0x4B));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0xCB));
  // Forward on the stick is up, whose axis value is negative.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -30000);
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0x48));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0xC8));

  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
  EXPECT_THAT(Pump(), ElementsAre(0x01));
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, SDL_RELEASED);
  EXPECT_THAT(Pump(), ElementsAre(0x81));

  // Pulled out with Right held: Right is let go.
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0x4D));
  SDL_JoystickClose(joystick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  // No release was set on the joystick, so 0xCD can come only from the handling of the removal.
  // Without it the program would go on seeing Right held.
  EXPECT_THAT(Pump(), ElementsAre(0xE0, 0xCD));
  EXPECT_FALSE(gamepads_->AnyConnected());

  // And plugged in again.
  const int again = Attach();
  ASSERT_GE(again, 0) << SDL_GetError();
  joystick = SDL_JoystickOpen(again);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  // Its bytes are not looked at; the pump is needed so that the new device is known before B is
  // pressed.
  Pump();
  EXPECT_TRUE(gamepads_->AnyConnected());
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
  EXPECT_THAT(Pump(), ElementsAre(0x01));
  SDL_JoystickClose(joystick);
  // Destroyed here because the fixture's members outlive TearDown, and would otherwise be cleaned
  // up after SDL_Quit.
  gamepads_.reset();
}

TEST_F(VirtualControllerTest, StartEndsAPlayback) {
  // Replaced before the first event, so that every press below meets a router that plays back.
  router_.emplace(Wasd::Arrows, KeysFor::Playback);
  const int index = Attach();
  if (index < 0) GTEST_SKIP() << "no virtual joystick here: " << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  Pump();
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
  // The d-pad is swallowed in a playback and does not end it; Start ends it, also without a byte.
  EXPECT_THAT(Pump(), IsEmpty());
  EXPECT_FALSE(endedPlayback_);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
  EXPECT_THAT(Pump(), IsEmpty());
  EXPECT_TRUE(endedPlayback_);
  SDL_JoystickClose(joystick);
  gamepads_.reset();
}

}  // namespace
}  // namespace host
