/*
 * Checks the mapping from SDL scancodes to PC keyboard codes against byte sequences written out by
 * hand. PcKeyFor looks up an optional key, and MakeBytes and BreakBytes turn that key into the
 * bytes for press and release. A parameterised test covers chosen keys, a sweep over the scancode
 * range looks for clashes in the table, and the last test compares the two Wasd modes with the
 * plain lookup.
 */
#include "host/window/private/keyboard_translation.h"

#include <SDL_keyboard.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "tests/support/test_names.h"

namespace host {
namespace {

using ::testing::ElementsAre;

struct KeyCase {
  SDL_Scancode scancode;
  std::vector<std::uint8_t> make;
  std::vector<std::uint8_t> release;
};

class PcKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PcKeyTest, SendsSetOneMakeAndBreakCodes) {
  const auto key = PcKeyFor(GetParam().scancode);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(MakeBytes(*key), GetParam().make);
  // A release is the make code with bit 7 set, behind the same prefix if there is one: 0x1E
  // becomes 0x9E, and 0xE0 0x48 becomes 0xE0 0xC8.
  EXPECT_EQ(BreakBytes(*key), GetParam().release);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PcKeyTest,
    ::testing::Values(
        KeyCase{SDL_SCANCODE_ESCAPE, {0x01}, {0x81}}, KeyCase{SDL_SCANCODE_A, {0x1E}, {0x9E}},
        KeyCase{SDL_SCANCODE_0, {0x0B}, {0x8B}}, KeyCase{SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        KeyCase{SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}}, KeyCase{SDL_SCANCODE_F12, {0x58}, {0xD8}},
        KeyCase{SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
        // The grey keys: the keypad's codes behind the 0xE0 prefix.
        KeyCase{SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        KeyCase{SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
        KeyCase{SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
        KeyCase{SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
        KeyCase{SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        KeyCase{SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}}),
    testing_support::NameEachCaseBy([](const KeyCase& c) {
      return std::string(SDL_GetScancodeName(c.scancode));
    }));

TEST(PcKeyTest, EveryKeyHasItsOwnCode) {
  // A slip in the table shows as two host keys sending the same code.
  std::map<std::pair<bool, std::uint8_t>, int> seen;
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    const auto scancode = static_cast<SDL_Scancode>(code);
    if (scancode == SDL_SCANCODE_NONUSHASH) continue;  // the ISO key in the backslash position
    if (const auto key = PcKeyFor(scancode)) {
      // Bit 7 marks a release, so a make code with that bit set would read as a key going up.
      EXPECT_EQ(key->make & 0x80, 0) << code;
      // The prefix is part of a key's identity: keypad 8 and the Up arrow share 0x48 and differ
      // only in extended. A failed emplace keeps the earlier entry, so the message can name both
      // scancodes.
      EXPECT_TRUE(seen.emplace(std::pair{key->extended, key->make}, code).second)
          << "scancodes " << seen[{key->extended, key->make}] << " and " << code;
    }
  }
  // Without a lower bound the loop would also pass if PcKeyFor found no key at all.
  EXPECT_GE(seen.size(), 100u);
  EXPECT_FALSE(PcKeyFor(SDL_SCANCODE_F13).has_value());
}

TEST(PcKeyTest, WasdSendTheArrowsOrTheirOwnLetters) {
  const std::pair<SDL_Scancode, SDL_Scancode> places[] = {{SDL_SCANCODE_W, SDL_SCANCODE_UP},
                                                          {SDL_SCANCODE_A, SDL_SCANCODE_LEFT},
                                                          {SDL_SCANCODE_S, SDL_SCANCODE_DOWN},
                                                          {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}};
  for (const auto& [letter, arrow] : places) {
    EXPECT_EQ(PcKeyFor(letter, Wasd::Arrows), PcKeyFor(arrow)) << SDL_GetScancodeName(letter);
    EXPECT_EQ(PcKeyFor(letter, Wasd::Letters), PcKeyFor(letter)) << SDL_GetScancodeName(letter);
    EXPECT_FALSE(PcKeyFor(letter)->extended);
  }
  // Only those four move.
  EXPECT_EQ(PcKeyFor(SDL_SCANCODE_Q, Wasd::Arrows), PcKeyFor(SDL_SCANCODE_Q));
}

}  // namespace
}  // namespace host
