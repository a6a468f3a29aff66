/*
 * Checks how a browser's key code names become PC keyboard bytes, first for chosen keys and then
 * for the whole table. Listed cases pin exact make and break bytes, and names without a PC key
 * must give no key. The remaining tests hold the page's table against the window's SDL one, so a
 * key added to one side alone fails here. No state is shared, so the order of the tests is free.
 */
#include "host/web/private/browser_keys.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/window/private/keyboard_translation.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

// A release sets the top bit of the code and leaves any prefix alone: 0x1E becomes 0x9E, and 0xE0
// 0x48 becomes 0xE0 0xC8.
struct KeyCase {
  std::string code;
  std::vector<std::uint8_t> make;
  std::vector<std::uint8_t> release;
};

class BrowserKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BrowserKeyTest, SendsSetOneMakeAndBreakCodes) {
  const auto key = PcKeyForCode(GetParam().code);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(MakeBytes(*key), GetParam().make);
  EXPECT_EQ(BreakBytes(*key), GetParam().release);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeyTest,
    ::testing::Values(KeyCase{"Escape", {0x01}, {0x81}}, KeyCase{"KeyA", {0x1E}, {0x9E}},
                      KeyCase{"Digit0", {0x0B}, {0x8B}}, KeyCase{"Enter", {0x1C}, {0x9C}},
                      KeyCase{"ShiftLeft", {0x2A}, {0xAA}}, KeyCase{"Space", {0x39}, {0xB9}},
                      KeyCase{"F12", {0x58}, {0xD8}}, KeyCase{"Numpad8", {0x48}, {0xC8}},
                      // The grey keys: the keypad's codes behind the 0xE0 prefix.
                      KeyCase{"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
                      KeyCase{"ArrowLeft", {0xE0, 0x4B}, {0xE0, 0xCB}},
                      KeyCase{"ArrowRight", {0xE0, 0x4D}, {0xE0, 0xCD}},
                      KeyCase{"ArrowDown", {0xE0, 0x50}, {0xE0, 0xD0}},
                      KeyCase{"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
                      KeyCase{"ControlRight", {0xE0, 0x1D}, {0xE0, 0x9D}}),
    testing_support::NameEachCaseBy([](const KeyCase& c) { return c.code; }));

TEST(BrowserKeyTest, KeysThePcKeyboardLacksSendNothing) {
  // "arrowup" beside the valid "ArrowUp" shows that names match by exact case.
  for (const char* code : {"", "F13", "Lang1", "MediaPlayPause", "arrowup", "Unidentified"}) {
    EXPECT_FALSE(PcKeyForCode(code).has_value()) << code;
  }
}

// W, A, S and D: the arrows by default, their own codes with --no-wasd, as the window sends them;
// every other key the same either way.
TEST(BrowserKeyTest, WasdAsTheWindowHasIt) {
  const std::vector<std::pair<std::string, SDL_Scancode>> keys = {
      {"KeyW", SDL_SCANCODE_W},      {"KeyA", SDL_SCANCODE_A},        {"KeyS", SDL_SCANCODE_S},
      {"KeyD", SDL_SCANCODE_D},      {"ArrowUp", SDL_SCANCODE_UP},    {"KeyQ", SDL_SCANCODE_Q},
      {"Space", SDL_SCANCODE_SPACE}, {"Escape", SDL_SCANCODE_ESCAPE},
  };
  for (const auto& [code, scancode] : keys) {
    EXPECT_EQ(PcKeyForCode(code, WasdKeys::Arrows), PcKeyFor(scancode, Wasd::Arrows)) << code;
    EXPECT_EQ(PcKeyForCode(code, WasdKeys::Letters), PcKeyFor(scancode, Wasd::Letters)) << code;
  }
  // The loop only proves that both tables agree, so these fixed values catch the same mistake made
  // in both.
  EXPECT_EQ(PcKeyForCode("KeyW", WasdKeys::Arrows), kGreyUp);
  EXPECT_EQ(PcKeyForCode("KeyD", WasdKeys::Arrows), kGreyRight);
  EXPECT_EQ(PcKeyForCode("KeyA", WasdKeys::Letters), (PcKey{0x1E, false}));
}

// The window and the page type the same keyboard: any slip in either table shows here.
TEST(BrowserKeyTest, ReachesExactlyTheKeysOfTheWindow) {
  using Key = std::pair<bool, std::uint8_t>;
  // The prefix flag is part of the identity: Numpad8 and ArrowUp share make code 0x48 and would
  // otherwise merge. Scancodes that give the same key collapse into one entry.
  std::set<Key> window;
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    if (const auto key = PcKeyFor(static_cast<SDL_Scancode>(scancode))) {
      window.emplace(key->extended, key->make);
    }
  }
  std::set<Key> page;
  std::set<std::string_view> codes;
  for (const BrowserKey& key : BrowserKeys()) {
    // The set of keys would hide a repeated name, so names are checked for duplicates separately.
    EXPECT_TRUE(codes.insert(key.code).second) << key.code << " twice";
    page.emplace(key.key.extended, key.key.make);
  }
  EXPECT_EQ(page, window);
}

}  // namespace
}  // namespace host
