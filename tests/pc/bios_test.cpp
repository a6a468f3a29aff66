/*
 * Checks the emulated BIOS: its keyboard handling, its video mode changes, the default palette and
 * the font. The keyboard tests feed scan codes byte by byte to KeyboardInterrupt, which keeps its
 * state in the machine's BIOS data area, and then read back what TakeKeystroke delivers. The video
 * tests spoil the display memory first, switch mode, and look at memory and colours through the
 * machine. The palette and font tests need no machine.
 */
#include "pc/bios.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <set>
#include <vector>

#include "pc/font.h"
#include "pc/machine.h"
#include "pc/private/default_palette.h"
#include "tests/support/test_names.h"

namespace pc {
namespace {

using bios_data::kBufferHead;
using bios_data::kBufferStart;
using bios_data::kBufferTail;
using bios_data::kShiftFlags;

// Every test gets a fresh Machine, so shift state, locks and waiting keystrokes do not carry over
// from one test to the next.
class KeyboardBufferTest : public ::testing::Test {
 protected:
  void Send(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) bios::KeyboardInterrupt(machine, byte);
  }

  // Empties the buffer as it reads, so a second call sees only keystrokes sent since the first.
  // Each word holds the scan code in its high byte and the character in its low byte: 0x1E61 is
  // key 0x1E giving 'a'.
  std::vector<std::uint16_t> TakeAll() {
    std::vector<std::uint16_t> keystrokes;
    while (const auto keystroke = bios::TakeKeystroke(machine)) keystrokes.push_back(*keystroke);
    return keystrokes;
  }

  // What the program does to empty the buffer: one byte read, one byte written.
  void CopyHeadLowByteToTail() {
    // Copying the low byte is enough only because head and tail have the same high byte. Equal
    // pointers mean an empty buffer.
    machine.Poke(kBiosDataSegment, kBufferTail, machine.Peek(kBiosDataSegment, kBufferHead));
  }

  Machine machine;
};

TEST_F(KeyboardBufferTest, PowerOnLeavesAnEmptyBufferAndTextMode) {
  EXPECT_EQ(machine.PeekWord(kBiosDataSegment, kBufferHead), kBufferStart);
  EXPECT_EQ(machine.PeekWord(kBiosDataSegment, kBufferTail), kBufferStart);
  EXPECT_EQ(machine.Peek(kBiosDataSegment, kShiftFlags), 0);
  EXPECT_EQ(machine.Peek(kBiosDataSegment, bios_data::kVideoMode), kTextMode);
  EXPECT_FALSE(bios::TakeKeystroke(machine));
}

TEST_F(KeyboardBufferTest, KeystrokesComeOutInOrder) {
  Send({0x1E, 0x9E, 0x30, 0xB0, 0x2E, 0xAE});  // a, b, c pressed and released
  EXPECT_EQ(TakeAll(), (std::vector<std::uint16_t>{0x1E61, 0x3062, 0x2E63}));
}

TEST_F(KeyboardBufferTest, FullBufferDropsFurtherKeystrokes) {
  // Equal head and tail mean empty, so one slot of the ring has to stay free, and the buffer is
  // full at 15 keystrokes. Repeated make codes without a release each count as a keystroke, as
  // when a key is held down.
  for (std::uint8_t i = 0; i < 15; ++i) Send({0x02});  // '1'
  Send({0x03});                                        // '2' finds the buffer full
  const std::vector<std::uint16_t> keystrokes = TakeAll();
  EXPECT_EQ(keystrokes, std::vector<std::uint16_t>(15, 0x0231));
  // Draining the buffer makes room again, so the same key is now accepted.
  Send({0x03});
  EXPECT_EQ(TakeAll(), (std::vector<std::uint16_t>{0x0332}));
}

TEST_F(KeyboardBufferTest, CopyingTheHeadLowByteIntoTheTailEmptiesTheBuffer) {
  // Walk the head round the ring first, so that the copy is tested after a wrap too.
  for (int round = 0; round < 3; ++round) {
    Send({0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E});
    ASSERT_TRUE(bios::TakeKeystroke(machine));
    // Six of the seven keystrokes are still waiting here; the copy discards them by moving the
    // tail back to the head.
    CopyHeadLowByteToTail();
    EXPECT_FALSE(bios::TakeKeystroke(machine)) << round;
  }
  // The buffer must go on working after being emptied this way, with none of the discarded
  // keystrokes coming back.
  Send({0x30});
  EXPECT_EQ(TakeAll(), (std::vector<std::uint16_t>{0x3062}));
}

struct TranslationCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint16_t> keystrokes;
  // Makes GoogleTest print the case by its description instead of a dump of its bytes.
  friend void PrintTo(const TranslationCase& c, std::ostream* out) { *out << c.what; }
};

class KeyTranslationTest : public KeyboardBufferTest,
                           public ::testing::WithParamInterface<TranslationCase> {};

TEST_P(KeyTranslationTest, GivesTheKeystrokesOfAnEnhancedBios) {
  for (const std::uint8_t byte : GetParam().bytes) bios::KeyboardInterrupt(machine, byte);
  EXPECT_EQ(TakeAll(), GetParam().keystrokes) << GetParam().what;
}

// Caps lock turns 'a' into 'A' but leaves '1' alone, and shift then reverses it back to 'a'. Shift
// reverses num lock on the keypad in the same way. Digits typed on the keypad with Alt held build
// a decimal code, delivered when Alt goes up: 6 and 5 make 65, which is 0x0041, with no scan code.
// The pause sequence contains 0x1D, the Ctrl code; the 'a' after it must be 0x1E61 and not 0x1E01,
// so Ctrl was not taken as pressed.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslationTest,
    ::testing::Values(
        TranslationCase{"shift alone", {0x2A, 0xAA, 0x36, 0xB6}, {}},
        TranslationCase{
            "ctrl, alt and locks alone", {0x1D, 0x9D, 0x38, 0xB8, 0x3A, 0xBA, 0x45, 0xC5}, {}},
        TranslationCase{"shift a", {0x2A, 0x1E, 0x9E, 0xAA, 0x1E}, {0x1E41, 0x1E61}},
        TranslationCase{
            "caps lock", {0x3A, 0xBA, 0x1E, 0x02, 0x2A, 0x1E}, {0x1E41, 0x0231, 0x1E61}},
        TranslationCase{
            "ctrl and alt", {0x1D, 0x1E, 0x9D, 0x38, 0x1E, 0x3B}, {0x1E01, 0x1E00, 0x6800}},
        TranslationCase{"keypad without num lock", {0x48, 0xC8}, {0x4800}},
        TranslationCase{"keypad with num lock", {0x45, 0xC5, 0x48, 0x2A, 0x48}, {0x4838, 0x4800}},
        TranslationCase{"grey arrow", {0xE0, 0x48, 0xE0, 0xC8}, {0x48E0}},
        TranslationCase{"grey arrow ignores num lock", {0x45, 0xC5, 0xE0, 0x4B}, {0x4BE0}},
        TranslationCase{
            "ctrl grey right", {0xE0, 0x1D, 0xE0, 0x4D, 0xE0, 0x9D, 0xE0, 0x4D}, {0x74E0, 0x4DE0}},
        TranslationCase{"ctrl break", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}, {0x0000}},
        TranslationCase{"ctrl scroll lock is break", {0x1D, 0x46}, {0x0000}},
        TranslationCase{"shift tab and F12", {0x2A, 0x0F, 0xAA, 0x58}, {0x0F00, 0x8600}},
        TranslationCase{"F1 and alt F11", {0x3B, 0x38, 0x57}, {0x3B00, 0x8B00}},
        TranslationCase{"alt keypad 6 5", {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, {0x0041}},
        TranslationCase{"pause is swallowed", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {0x1E61}},
        TranslationCase{"break codes alone", {0x9E, 0xC8, 0xAA}, {}}),
    testing_support::NameEachCaseBy([](const TranslationCase& c) { return std::string(c.what); }));

TEST_F(KeyboardBufferTest, LockKeysToggleOnTheirMakeCodeOnly) {
  Send({0x45});
  EXPECT_EQ(machine.Peek(kBiosDataSegment, kShiftFlags) & bios_data::kNumLockFlag,
            bios_data::kNumLockFlag);
  Send({0x45, 0xC5});  // a typematic repeat and the release keep it on
  EXPECT_EQ(machine.Peek(kBiosDataSegment, kShiftFlags) & bios_data::kNumLockFlag,
            bios_data::kNumLockFlag);
  // The key was released in the step before, so this make code is a new press and turns the lock
  // off.
  Send({0x45, 0xC5});
  EXPECT_EQ(machine.Peek(kBiosDataSegment, kShiftFlags) & bios_data::kNumLockFlag, 0);
}

// The same byte 0x50 means the grey arrow behind the prefix and the keypad key without it, so a
// prefix that stayed noted would turn the second keystroke into 0x50E0 as well.
TEST_F(KeyboardBufferTest, GreyPrefixIsNotedUntilTheNextByte) {
  Send({0xE0});
  EXPECT_EQ(machine.Peek(kBiosDataSegment, bios_data::kKeyboardStatus3) & 0x02, 0x02);
  Send({0x50});
  EXPECT_EQ(machine.Peek(kBiosDataSegment, bios_data::kKeyboardStatus3) & 0x02, 0);
  Send({0x50});  // the keypad key this time
  EXPECT_EQ(TakeAll(), (std::vector<std::uint16_t>{0x50E0, 0x5000}));
}

TEST(VideoModeTest, GraphicsModeClearsDisplayMemoryAndLoadsTheDefaultColours) {
  Machine machine;
  // The counter is wider than an offset because a 16-bit one would wrap to 0 and never reach
  // 0x10000. The fill is not zero, so the clearing can be seen.
  for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
    machine.Poke(kDisplaySegment, static_cast<std::uint16_t>(offset), 0x5A);
  }
  machine.Out(static_cast<std::uint16_t>(Port::DacWriteIndex), 0);
  // 256 colours of three components make 768 writes. The DAC moves on to the next colour by
  // itself, so the index is set only once.
  for (int i = 0; i < 768; ++i) machine.Out(static_cast<std::uint16_t>(Port::DacData), 33);

  bios::SetVideoMode(machine, kGraphicsMode);
  for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
    // Stops at the first wrong byte, where a check that goes on could print 65,536 failures.
    ASSERT_EQ(machine.Peek(kDisplaySegment, static_cast<std::uint16_t>(offset)), 0) << offset;
  }
  const auto palette = DefaultPalette();
  for (std::uint32_t index = 0; index < pc::kDacEntries; ++index) {
    EXPECT_EQ(machine.Colour(index), palette[index]) << index;
  }
  EXPECT_EQ(machine.VideoMode(), kGraphicsMode);
  EXPECT_EQ(machine.Peek(kBiosDataSegment, bios_data::kVideoMode), kGraphicsMode);
}

TEST(VideoModeTest, TextModeFillsTheScreenWithBlanks) {
  Machine machine;
  bios::SetVideoMode(machine, kGraphicsMode);
  // Offset 160 is the start of the second row, as a row takes 80 cells of two bytes. This leaves
  // an 'A' for the mode change to wipe out.
  machine.PokeWord(kTextSegment, 160, 0x1F41);
  bios::SetVideoMode(machine, kTextMode);
  for (std::uint16_t offset = 0; offset < 80 * 25 * 2; offset += 2) {
    // A blank cell is a space, 0x20, in the low byte and attribute 7, light grey on black, in the
    // high byte.
    ASSERT_EQ(machine.PeekWord(kTextSegment, offset), 0x0720) << offset;
  }
  EXPECT_EQ(machine.VideoMode(), kTextMode);
  EXPECT_EQ(machine.Peek(kBiosDataSegment, bios_data::kVideoMode), kTextMode);
  EXPECT_EQ(machine.Colour(7), (DacColour{42, 42, 42}));
}

TEST(DefaultPaletteTest, HoldsTheTextColoursGreysHueWheelsAndBlacks) {
  struct Entry {
    std::size_t index;
    DacColour colour;
  };
  const auto palette = DefaultPalette();
  // From index 32 on there are nine wheels of 24 hues, ending at 32 + 9 x 24 = 248. Three wheels
  // of falling saturation start at 32, 56 and 80, and the darker sets of three begin 72 entries
  // apart, at 104 and 176. Within a wheel a main hue comes every four entries: blue at 32, magenta
  // at 36, red at 40. Index 224 is the palest wheel of the darkest set.
  for (const Entry& entry :
       {Entry{0, {0, 0, 0}}, Entry{1, {0, 0, 42}}, Entry{6, {42, 21, 0}}, Entry{7, {42, 42, 42}},
        Entry{8, {21, 21, 21}}, Entry{12, {63, 21, 21}}, Entry{14, {63, 63, 21}},
        Entry{15, {63, 63, 63}}, Entry{16, {0, 0, 0}}, Entry{23, {24, 24, 24}},
        Entry{31, {63, 63, 63}},
        // The first wheel: blue, magenta, red, yellow, green, cyan, and back towards blue.
        Entry{32, {0, 0, 63}}, Entry{35, {47, 0, 63}}, Entry{36, {63, 0, 63}},
        Entry{39, {63, 0, 16}}, Entry{40, {63, 0, 0}}, Entry{44, {63, 63, 0}},
        Entry{48, {0, 63, 0}}, Entry{52, {0, 63, 63}}, Entry{55, {0, 16, 63}},
        Entry{56, {31, 31, 63}}, Entry{80, {45, 45, 63}}, Entry{104, {0, 0, 28}},
        Entry{176, {0, 0, 16}}, Entry{224, {11, 11, 16}}, Entry{247, {11, 12, 16}}}) {
    EXPECT_EQ(palette[entry.index], entry.colour) << entry.index;
  }
  // The wheels end at 247, and the last eight entries stay black.
  for (std::size_t index = 248; index < 256; ++index)
    EXPECT_EQ(palette[index], DacColour{}) << index;
}

TEST(FontTest, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
  // Inserting into the set fails for a glyph already there, which shows two characters that look
  // the same.
  std::set<Glyph> seen;
  // Starts after the space, 0x20, whose glyph is meant to be empty and is checked on its own
  // below.
  for (unsigned char character = 0x21; character <= 0x7E; ++character) {
    const Glyph& glyph = GlyphOf(character);
    EXPECT_NE(glyph, Glyph{}) << character;
    EXPECT_TRUE(seen.insert(glyph).second) << character;
  }
  EXPECT_EQ(GlyphOf(' '), Glyph{});
  EXPECT_NE(GlyphOf(0x7F), Glyph{});  // shown as a box rather than nothing
}

}  // namespace
}  // namespace pc
