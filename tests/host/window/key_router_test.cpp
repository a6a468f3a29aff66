/*
 * Checks which keys reach the program as PC scancode bytes, which ones the window keeps as
 * actions, and which ones steer a watched playback. The table feeds a list of presses and releases
 * to a new KeyRouter and compares all the bytes and actions at the end. Separate tests cover the
 * repeat of a held key and inputs known by number instead of by scancode. The last one goes
 * through every SDL scancode to see that the watch's keys leave the window's keys alone.
 */
#include "host/window/private/key_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Clock = KeyRouter::Clock;

// A key pressed (with Alt counted as down by the window system, or not) or let go.
struct Step {
  // AltDown is a press for which the window system reports Alt as held. That report is given to
  // KeyDown separately from any press of the Alt key itself, so a case for Alt+Enter has both.
  enum Kind { Down, AltDown, Up } kind;
  SDL_Scancode scancode;
};

struct RouteCase {
  const char* name;
  Wasd wasd;
  KeysFor keysFor;
  std::vector<Step> steps;
  // Everything sent over the whole case, in order. A press is the key's code and a release the
  // same code plus 0x80, each after 0xE0 for an extended key.
  std::vector<std::uint8_t> bytes;
  std::vector<WindowAction> actions;  // of the presses that did something besides typing
};

class KeyRouterTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(KeyRouterTest, SendsTheProgramItsBytesAndTheWindowItsKeys) {
  const RouteCase& c = GetParam();
  KeyRouter router(c.wasd, c.keysFor);
  std::vector<WindowAction> actions;
  // One moment for every step, so that no repeat falls due and the bytes come from the steps
  // alone.
  const Clock::time_point now{};
  for (const Step& step : c.steps) {
    if (step.kind == Step::Up) {
      // A release gives no action back; the window's keys act when they are pressed.
      router.KeyUp(step.scancode);
      continue;
    }
    const WindowAction action = router.KeyDown(step.scancode, step.kind == Step::AltDown, now);
    if (action != WindowAction::Nothing) actions.push_back(action);
  }
  // Taken once, after the last step, so bytes sent too early, too late or twice all show up as a
  // difference.
  EXPECT_EQ(router.TakeBytes(), c.bytes);
  EXPECT_EQ(actions, c.actions);
  // Typed must be true just when something was sent to the program. It is asked after the bytes
  // were taken, so it has to remember this and cannot go by what is still waiting.
  EXPECT_EQ(router.Typed(), !c.bytes.empty());
}

constexpr auto kUp = SDL_SCANCODE_UP;
constexpr auto kW = SDL_SCANCODE_W;
constexpr auto kAlt = SDL_SCANCODE_LALT;
constexpr auto kEnter = SDL_SCANCODE_RETURN;
constexpr auto kF12 = SDL_SCANCODE_F12;
constexpr auto kEscape = SDL_SCANCODE_ESCAPE;

// Alt is the delicate one. Alt+Enter must leave no byte of either key, yet Alt with X must give
// 0x38 before X's 0x2D, and Alt alone its press and release. So whether Alt's press is sent
// depends on what comes after it. When W and Up are held together the program sees one key: 0xE0
// 0x48 for the first press, nothing for the second, and 0xE0 0xC8 only when both are up. F9
// follows F10 and F11 in their case to show that a neighbouring function key still gets through as
// 0x43 and 0xC3.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyRouterTest,
    ::testing::Values(
        RouteCase{"W walks as Up",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, kW}, {Step::Up, kW}},
                  {0xE0, 0x48, 0xE0, 0xC8},
                  {}},
        RouteCase{"W as a letter",
                  Wasd::Letters,
                  KeysFor::Program,
                  {{Step::Down, kW}, {Step::Up, kW}},
                  {0x11, 0x91},
                  {}},
        // Up goes up with the last of the two keys that hold it.
        RouteCase{"W and Up held together",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, kUp}, {Step::Down, kW}, {Step::Up, kUp}, {Step::Up, kW}},
                  {0xE0, 0x48, 0xE0, 0xC8},
                  {}},
        RouteCase{
            "Alt+Enter reaches nobody",
            Wasd::Arrows,
            KeysFor::Program,
            {{Step::Down, kAlt}, {Step::AltDown, kEnter}, {Step::Up, kEnter}, {Step::Up, kAlt}},
            {},
            {WindowAction::ToggleFullscreen}},
        RouteCase{"Alt+Enter twice with Alt held",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, kAlt},
                   {Step::AltDown, kEnter},
                   {Step::Up, kEnter},
                   {Step::AltDown, kEnter},
                   {Step::Up, kEnter},
                   {Step::Up, kAlt}},
                  {},
                  {WindowAction::ToggleFullscreen, WindowAction::ToggleFullscreen}},
        RouteCase{"Alt with another key",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, kAlt},
                   {Step::AltDown, SDL_SCANCODE_X},
                   {Step::Up, SDL_SCANCODE_X},
                   {Step::Up, kAlt}},
                  {0x38, 0x2D, 0xAD, 0xB8},
                  {}},
        RouteCase{"Alt alone",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, kAlt}, {Step::Up, kAlt}},
                  {0x38, 0xB8},
                  {}},
        RouteCase{"the right Alt alone",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, SDL_SCANCODE_RALT}, {Step::Up, SDL_SCANCODE_RALT}},
                  {0xE0, 0x38, 0xE0, 0xB8},
                  {}},
        RouteCase{"F12 reaches nobody",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, kF12}, {Step::Up, kF12}},
                  {},
                  {WindowAction::Screenshot}},
        // F10 is a PC key the program would see, but the window's now.
        RouteCase{"F10 and F11 reach nobody",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, SDL_SCANCODE_F10},
                   {Step::Up, SDL_SCANCODE_F10},
                   {Step::Down, SDL_SCANCODE_F11},
                   {Step::Up, SDL_SCANCODE_F11},
                   {Step::Down, SDL_SCANCODE_F9},
                   {Step::Up, SDL_SCANCODE_F9}},
                  {0x43, 0xC3},
                  {WindowAction::StepWindowSize, WindowAction::NextScaling}},
        RouteCase{"Escape",
                  Wasd::Arrows,
                  KeysFor::Program,
                  {{Step::Down, kEscape}, {Step::Up, kEscape}},
                  {0x01, 0x81},
                  {}},
        RouteCase{"a playback takes no keys",
                  Wasd::Arrows,
                  KeysFor::Playback,
                  {{Step::Down, kUp},
                   {Step::Up, kUp},
                   {Step::Down, kW},
                   {Step::Down, kAlt},
                   {Step::Up, kAlt}},
                  {},
                  {}},
        RouteCase{"a playback ends with Escape",
                  Wasd::Arrows,
                  KeysFor::Playback,
                  {{Step::Down, kEscape}},
                  {},
                  {WindowAction::EndPlayback}},
        RouteCase{"a playback keeps the window's keys",
                  Wasd::Arrows,
                  KeysFor::Playback,
                  {{Step::Down, kF12},
                   {Step::Down, kAlt},
                   {Step::AltDown, kEnter},
                   {Step::Down, SDL_SCANCODE_F10},
                   {Step::Down, SDL_SCANCODE_F11}},
                  {},
                  {WindowAction::Screenshot, WindowAction::ToggleFullscreen,
                   WindowAction::StepWindowSize, WindowAction::NextScaling}}),
    testing_support::NameEachCaseBy([](const RouteCase& c) { return std::string(c.name); }));

TEST(KeyRouterTest, TheLastKeyPressedRepeatsWhileHeld) {
  using namespace std::chrono_literals;
  KeyRouter router(Wasd::Arrows, KeysFor::Program);
  const Clock::time_point start{};
  // D walks as Right here, so the repeats must be those of the extended key 0x4D, prefix included.
  router.KeyDown(SDL_SCANCODE_D, false, start);
  EXPECT_THAT(router.TakeBytes(), ElementsAre(0xE0, 0x4D));
  // The first repeat waits for kDelay; the ones after it are kInterval apart.
  ASSERT_EQ(router.NextRepeat(), start + Typematic::kDelay);
  router.Repeat(start + Typematic::kDelay);
  router.Repeat(start + Typematic::kDelay + Typematic::kInterval);
  // A repeat sends the press again with no release in between, as a PC keyboard does, so the
  // program sees one key held down.
  EXPECT_THAT(router.TakeBytes(), ElementsAre(0xE0, 0x4D, 0xE0, 0x4D));
  router.KeyUp(SDL_SCANCODE_D);
  EXPECT_THAT(router.TakeBytes(), ElementsAre(0xE0, 0xCD));
  // With the key let go nothing is due any more, so a loop that sleeps until the next repeat has
  // no time to wait for.
  EXPECT_EQ(router.NextRepeat(), std::nullopt);
}

// Press and Release take a number that stands for the input, so that things other than keyboard
// keys can hold a PC key. A range of numbers can be let go in one call.
TEST(KeyRouterTest, HeldInputsOfOneRangeAreLetGoTogether) {
  KeyRouter router(Wasd::Arrows, KeysFor::Program);
  const Clock::time_point now{};
  router.Press(100, PcKey{0x48, true}, now);
  router.Press(101, PcKey{0x4B, true}, now);
  router.Press(200, PcKey{0x50, true}, now);
  // Drops the bytes of the three presses, so that only releases are compared from here on.
  router.TakeBytes();
  router.ReleaseInputs(100, 199);
  // Inputs 100 and 101 lie in the range and are released in that order; 200 lies outside it and
  // stays held until its own release.
  EXPECT_THAT(router.TakeBytes(), ElementsAre(0xE0, 0xC8, 0xE0, 0xCB));
  router.Release(200);
  EXPECT_THAT(router.TakeBytes(), ElementsAre(0xE0, 0xD0));
  // Letting go of an input that is no longer held must send nothing, or the program would get a
  // release without a press.
  router.Release(200);
  EXPECT_THAT(router.TakeBytes(), IsEmpty());
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Every control has a key, and none is one of the window's own keys, Escape (which ends the
// playback) or Enter (kept for taking over the walk).
TEST(WatchKeysTest, EveryControlHasAKeyThatClashesWithNoOther) {
  // A set, so several keys for the same control count once.
  std::set<WatchControl> reached;
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    if (const auto control = WatchControlOf(static_cast<SDL_Scancode>(code))) {
      reached.insert(*control);
    }
  }
  // This count relies on ToEnd being the last control and on the values running from 0 without
  // gaps. A control added after ToEnd has to take its place here.
  EXPECT_EQ(reached.size(), static_cast<std::size_t>(WatchControl::ToEnd) + 1);
  // These must give no control, or one press would both steer the playback and do its other work.
  // Both Enter keys and both Alt keys are listed, since SDL has a scancode for each.
  for (const SDL_Scancode taken :
       {SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12, SDL_SCANCODE_RETURN,
        SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}) {
    EXPECT_FALSE(WatchControlOf(taken)) << static_cast<int>(taken);
  }
  // The count shows that each control can be reached but not by which key, so a few pairs are
  // checked by name.
  EXPECT_EQ(WatchControlOf(SDL_SCANCODE_SPACE), WatchControl::PauseOrResume);
  EXPECT_EQ(WatchControlOf(SDL_SCANCODE_COMMA), WatchControl::StepBack);
  EXPECT_EQ(WatchControlOf(SDL_SCANCODE_HOME), WatchControl::ToStart);
}

}  // namespace
}  // namespace host
