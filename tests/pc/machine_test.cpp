/*
 * Checks that a machine's display write count moves for each listed action that could change the
 * picture, and stays put for the others. Each table entry pairs an action with the expected
 * answer, and one parameterised test body runs it on a fresh machine, comparing the count before
 * and after. Handing out a pointer counts as a touch even when nothing is written, since later
 * writes through it would go unnoticed.
 */
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/bios.h"
#include "tests/support/test_names.h"

namespace pc {
namespace {

// What a reused frame rests on: the count moves on at everything that can change what display
// memory, the colour table or the video mode hold, and at nothing the keyboard's pass does.
struct DisplayTouch {
  // Becomes the test's name through the suite's name generator, so it must differ from every other
  // entry's.
  std::string name;
  std::function<void(Machine&)> touch;
  bool counted;
};

class DisplayWritesTest : public ::testing::TestWithParam<DisplayTouch> {};

TEST_P(DisplayWritesTest, CountEveryWayIntoTheDisplay) {
  Machine machine;
  // Taken after construction, so anything the constructor counted does not matter.
  const std::uint64_t before = machine.DisplayWrites();
  GetParam().touch(machine);
  // Only whether the count moved is compared, not by how much, so an action may count several
  // times.
  EXPECT_EQ(machine.DisplayWrites() != before, GetParam().counted);
}

constexpr auto kDac = static_cast<std::uint16_t>(Port::DacWriteIndex);
constexpr auto kDacData = static_cast<std::uint16_t>(Port::DacData);
constexpr auto kKeyboard = static_cast<std::uint16_t>(Port::KeyboardData);

// The edge cases follow from segment x 16 + offset: 0x9001:0xFFF0 is 0xA0000, the first pixel,
// while 0x9000:0xFFFF is 0x9FFFF, one byte short. Segment 0xAF9F starts at 0xAF9F0, 16 bytes
// before the 64000-byte frame ends at 0xAFA00, where segment 0xAFA0 starts.
INSTANTIATE_TEST_SUITE_P(
    Touches, DisplayWritesTest,
    ::testing::Values(
        DisplayTouch{"poke the first pixel", [](Machine& m) { m.Poke(kDisplaySegment, 0, 1); },
                     true},
        DisplayTouch{"poke the last pixel",
                     [](Machine& m) { m.Poke(kDisplaySegment, kDisplayBytes - 1, 1); }, true},
        // Segments below and above whose 64 KiB reach the frame, or just miss it.
        DisplayTouch{"reach it from below", [](Machine& m) { m.Poke(0x9001, 0xFFF0, 1); }, true},
        DisplayTouch{"end just below it", [](Machine& m) { m.Poke(0x9000, 0xFFFF, 1); }, false},
        DisplayTouch{"start on its last paragraph", [](Machine& m) { m.SegmentBase(0xAF9F); },
                     true},
        DisplayTouch{"start just past it", [](Machine& m) { m.SegmentBase(0xAFA0); }, false},
        DisplayTouch{"a pointer into it", [](Machine& m) { m.SegmentBase(kDisplaySegment); }, true},
        DisplayTouch{"a colour written",
                     [](Machine& m) {
                       m.Out(kDac, 9);
                       // One data byte is enough to count; the index-only entry below shows that
                       // the write before it does not.
                       m.Out(kDacData, 1);
                     },
                     true},
        DisplayTouch{"the colour index alone", [](Machine& m) { m.Out(kDac, 9); }, false},
        DisplayTouch{"the colour table loaded", [](Machine& m) { m.LoadColours({}); }, true},
        DisplayTouch{"the mode set", [](Machine& m) { bios::SetVideoMode(m, kGraphicsMode); },
                     true},
        DisplayTouch{"the mode register", [](Machine& m) { m.SetVideoModeRegister(kTextMode); },
                     true},
        DisplayTouch{"the text screen poked", [](Machine& m) { m.PokeWord(kTextSegment, 0, 1); },
                     false},
        DisplayTouch{"a key taken into the buffer",
                     [](Machine& m) {
                       m.KeyboardSend(0x1E);
                       m.In(kKeyboard);
                       bios::TakeKeystroke(m);
                     },
                     false},
        DisplayTouch{"the BIOS data read and written",
                     [](Machine& m) {
                       // Writes back the value just read, so this checks that a poke outside the
                       // display goes uncounted.
                       m.Poke(kBiosDataSegment, bios_data::kShiftFlags,
                              m.Peek(kBiosDataSegment, bios_data::kShiftFlags));
                     },
                     false}),
    testing_support::NameEachCaseBy([](const DisplayTouch& touch) { return touch.name; }));

}  // namespace
}  // namespace pc
