/*
 * Drives the keyboard poll against a machine whose port bytes are scripted. A test queues what the
 * keyboard sends, calls Poll, and then reads the turn and move requests, the key table and the
 * BIOS buffer pointers. The key table and the requests live in the fixture and carry over from one
 * poll to the next, so a sequence of polls acts like successive passes of the program. The poll
 * returns true only for Escape in these tests.
 */
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "runtime/run_time.h"
#include "tests/support/fake_host.h"

namespace {

namespace bios_data = pc::bios_data;

constexpr std::uint16_t kBufferStart = bios_data::kBufferStart;
constexpr std::int16_t kUntouched = 7;  // a request value no poll ever computes

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() : session_(machine_, host_, {}) {}

  // Pretends the BIOS holds keystrokes: the tail two entries past the head.
  void FillBiosBuffer() {
    machine_.PokeWord(pc::kBiosDataSegment, bios_data::kBufferHead, kBufferStart);
    machine_.PokeWord(pc::kBiosDataSegment, bios_data::kBufferTail, kBufferStart + 4);
  }
  // The buffer counts as empty when head and tail are equal, wherever in the ring they stand.
  bool BiosBufferEmpty() {
    return machine_.PeekWord(pc::kBiosDataSegment, bios_data::kBufferHead) ==
           machine_.PeekWord(pc::kBiosDataSegment, bios_data::kBufferTail);
  }

  // One poll after the keyboard has sent `bytes`; the composition's segment is selected first.
  bool Poll(std::vector<std::uint8_t> bytes) {
    // Queues one group for one port read. Only the last byte of a group can still be seen by the
    // read, so a quick press and release leaves just the break code.
    host_.bytesPerPortRead.emplace_back(bytes.begin(), bytes.end());
    rt_.SetByteSegment(pc::kDisplaySegment);
    return input::PollKeyboard(rt_, keys_, firstPass_, turn_, move_);
  }

  // The order of these members matters: the host is built on the machine, the session on both, and
  // the services reference comes out of the session.
  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  input::KeyTable keys_;
  std::int16_t firstPass_ = 0;
  std::int16_t turn_ = kUntouched;
  std::int16_t move_ = kUntouched;
};

TEST_F(KeyboardTest, PrepareEmptiesTheBufferAndClearsOnlyNumLock) {
  FillBiosBuffer();
  machine_.Poke(pc::kBiosDataSegment, bios_data::kShiftFlags, 0x20 | 0x40 | 0x03);
  input::PrepareKeyboard(rt_);
  EXPECT_TRUE(BiosBufferEmpty());
  // Of the flags 0x63 just the bit 0x20 goes, leaving 0x43, so the other lock and shift bits
  // survive.
  EXPECT_EQ(machine_.Peek(pc::kBiosDataSegment, bios_data::kShiftFlags), 0x40 | 0x03);
}

// With nothing sent yet the port reads zero. The poll must then leave early: the requests keep
// their marker values and the BIOS buffer keeps its keystrokes.
TEST_F(KeyboardTest, ZeroByteChangesNothing) {
  FillBiosBuffer();
  keys_[input::ScanCode::Right] = 1;
  EXPECT_FALSE(Poll({}));
  EXPECT_EQ(turn_, kUntouched);
  EXPECT_EQ(move_, kUntouched);
  EXPECT_EQ(keys_[input::ScanCode::Right], 1);
  EXPECT_FALSE(BiosBufferEmpty());
}

TEST_F(KeyboardTest, EscapeIsSeenAfterTheBufferIsEmptied) {
  EXPECT_FALSE(Poll({0x48}));
  FillBiosBuffer();
  // The poll above has written both requests, so the markers are put back to show whether the
  // Escape poll touches them.
  turn_ = move_ = kUntouched;
  EXPECT_TRUE(Poll({0x01}));
  EXPECT_TRUE(BiosBufferEmpty());
  EXPECT_EQ(turn_, kUntouched);  // not recomputed on the pass that sees Escape
  EXPECT_EQ(move_, kUntouched);
  // Poll selected the display segment beforehand. A write to the tail without first switching to
  // the BIOS data segment would land here, in display memory.
  EXPECT_EQ(machine_.Peek(pc::kDisplaySegment, bios_data::kBufferTail), 0);
}

TEST_F(KeyboardTest, AnyNonzeroByteEmptiesTheBuffer) {
  FillBiosBuffer();
  EXPECT_FALSE(Poll({0x9C}));  // a key's break code that nothing reads
  EXPECT_TRUE(BiosBufferEmpty());
  // Unlike a zero byte, an unused code does recompute the requests, so the markers become 0.
  EXPECT_EQ(turn_, 0);
  EXPECT_EQ(move_, 0);
}

struct PassExpectation {
  std::vector<std::uint8_t> sent;  // bytes the keyboard sends before this pass's read
  std::int16_t turn;
  std::int16_t move;
};

struct SequenceCase {
  std::string name;
  std::int16_t firstPass;
  std::vector<PassExpectation> passes;
};

void PrintTo(const SequenceCase& sequence, std::ostream* out) {
  *out << sequence.name;
}

// KeyboardTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class KeySequenceTest : public KeyboardTest, public ::testing::WithParamInterface<SequenceCase> {};

// Up asks for -1 and Down for +1, and they cancel when held together. With firstPass set the
// result is one higher: Up alone gives 0 and both give 1. For turning the latest byte decides:
// Right after Left gives 1 though Left was not released, and a lone 0xE0 after Right takes the
// turn back to 0.
TEST_P(KeySequenceTest, GiveTheRequestsOfEveryPass) {
  firstPass_ = GetParam().firstPass;
  int pass = 1;
  for (const PassExpectation& expected : GetParam().passes) {
    // No pass may report Escape. Even the group 0x01, 0x81 gives false, because the read finds
    // only 0x81.
    EXPECT_FALSE(Poll(expected.sent)) << "pass " << pass;
    EXPECT_EQ(turn_, expected.turn) << "pass " << pass;
    EXPECT_EQ(move_, expected.move) << "pass " << pass;
    ++pass;
  }
}

// An empty `sent` means the port still holds the byte of the pass before.
INSTANTIATE_TEST_SUITE_P(
    Table, KeySequenceTest,
    ::testing::Values(
        SequenceCase{"RightHeldThenReleased",
                     0,
                     {{{0x4D}, 1, 0}, {{}, 1, 0}, {{0x4D}, 1, 0}, {{0xCD}, 0, 0}, {{}, 0, 0}}},
        SequenceCase{"UpHeldWhileRightIsTapped",
                     0,
                     {{{0x48}, 0, -1}, {{0x4D}, 1, -1}, {{}, 1, -1}, {{0xCD}, 0, -1}, {{}, 0, -1}}},
        SequenceCase{"LastTurnKeyPressedTurns", 0, {{{0x4B}, -1, 0}, {{0x4D}, 1, 0}}},
        SequenceCase{"UpAndDownTogetherBeforeTheFirstStep",
                     1,
                     {{{0x48}, 0, 0}, {{0x50}, 0, 1}, {{0xD0}, 0, 0}}},
        SequenceCase{"UpAndDownTogetherAfterTheFirstStep", 0, {{{0x48}, 0, -1}, {{0x50}, 0, 0}}},
        SequenceCase{"DownHeldBeforeTheFirstStep", 1, {{{0x50}, 0, 2}}},
        SequenceCase{"TapBetweenReadsLeavesOnlyItsBreakCode",
                     0,
                     {{{0x4D, 0xCD}, 0, 0}, {{0x01, 0x81}, 0, 0}}},
        SequenceCase{"GreyArrowActsLikeTheKeypadArrow",
                     0,
                     {{{0xE0, 0x4D}, 1, 0}, {{0xE0}, 0, 0}, {{0xE0, 0xCD}, 0, 0}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& testInfo) { return testInfo.param.name; });

}  // namespace
