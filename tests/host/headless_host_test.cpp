/*
 * Runs a HeadlessHost on a bare machine, with a key script in place of a keyboard. Reads of the
 * keyboard port move the script on, and its bytes also arrive as BIOS keystrokes. Waits for a key
 * are called directly, to check the picture kept and the way a run ends.
 */
#include "host/headless_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/bios.h"
#include "runtime/run_time.h"

namespace host {
namespace {

using ::testing::ElementsAre;

constexpr auto kKeyboardPort = static_cast<std::uint16_t>(runtime::Port::KeyboardData);

class HeadlessHostTest : public ::testing::Test {
 protected:
  HeadlessHostTest() { machine_.AttachHost(&host_); }

  runtime::Machine machine_;
  // Pass number and scan code: up arrow pressed at pass 3, released at 5 (0x48 with the top bit
  // set), Escape at 6.
  HeadlessHost host_{KeyScript{{{3, 0x48}, {5, 0xC8}, {6, 0x01}}}, Pace{}};
};

TEST_F(HeadlessHostTest, PortHoldsEachLinesByteFromItsPassOn) {
  std::vector<std::uint8_t> reads;
  // One read stands for one pass; between script lines the last byte stays, so pass 4 reads 0x48
  // again.
  for (int pass = 1; pass <= 7; ++pass) reads.push_back(machine_.In(kKeyboardPort));
  EXPECT_THAT(reads, ElementsAre(0, 0, 0x48, 0x48, 0xC8, 0x01, 0x01));
}

TEST_F(HeadlessHostTest, ScriptBytesGoThroughTheKeyboardInterrupt) {
  for (int pass = 1; pass <= 3; ++pass) machine_.In(kKeyboardPort);
  const auto keystroke = runtime::bios::TakeKeystroke(machine_);
  ASSERT_TRUE(keystroke.has_value());
  EXPECT_EQ(*keystroke >> 8, 0x48);
  EXPECT_FALSE(runtime::bios::TakeKeystroke(machine_).has_value());  // sent once, not per pass
}

TEST_F(HeadlessHostTest, KeyWaitKeepsThePictureOfTheFirstWaitAndRepeatsEscape) {
  std::uint8_t* display = machine_.SegmentBase(runtime::kDisplaySegment);
  // First and last byte, so a picture cut short would show.
  display[0] = 15;
  display[runtime::kDisplayBytes - 1] = 200;
  machine_.Out(static_cast<std::uint16_t>(runtime::Port::DacWriteIndex), 15);
  for (const int intensity : {31, 32, 33}) {
    machine_.Out(static_cast<std::uint16_t>(runtime::Port::DacData),
                 static_cast<std::uint8_t>(intensity));
  }
  ASSERT_EQ(host_.FinalPicture(), nullptr);
  host_.WaitForKeystroke(machine_);
  display[0] = 0;  // what the end of the program does to the screen later is not kept
  host_.WaitForKeystroke(machine_);

  const DisplaySnapshot* picture = host_.FinalPicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixels[0], 15);
  EXPECT_EQ(picture->pixels[runtime::kDisplayBytes - 1], 200);
  EXPECT_EQ(picture->colours[15], (runtime::DacColour{31, 32, 33}));

  // Lets a key press still pending as an interrupt reach the keystroke buffer.
  machine_.TakeInterrupts();
  const auto keystroke = runtime::bios::TakeKeystroke(machine_);
  ASSERT_TRUE(keystroke.has_value());
  EXPECT_EQ(*keystroke >> 8, 0x01);
}

TEST_F(HeadlessHostTest, AKeyWaitThatNothingSatisfiesEndsTheRun) {
  // The bound keeps a host that never gives up from hanging the test.
  EXPECT_THROW(for (int wait = 0; wait < 1000; ++wait) host_.WaitForKeystroke(machine_),
               runtime::ProgramEnded);
}

}  // namespace
}  // namespace host
