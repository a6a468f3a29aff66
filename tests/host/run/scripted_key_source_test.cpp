#include "host/run/scripted_key_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace host {
namespace {

using ::testing::ElementsAre;

constexpr auto kKeyboardPort = static_cast<std::uint16_t>(pc::Port::KeyboardData);

class ScriptedKeySourceTest : public ::testing::Test {
 protected:
  // The port byte of each of the first `reads` reads, the script typing before each one.
  std::vector<std::uint8_t> ReadPort(int reads) {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t read = 1; read <= static_cast<std::uint64_t>(reads); ++read) {
      keys_.BeforeKeyboardRead(read, machine_);
      bytes.push_back(machine_.In(kKeyboardPort));
    }
    return bytes;
  }
  std::optional<std::uint8_t> NextKeystrokeScanCode() {
    machine_.TakeInterrupts();
    const auto keystroke = pc::bios::TakeKeystroke(machine_);
    if (!keystroke) return std::nullopt;
    return static_cast<std::uint8_t>(*keystroke >> 8);
  }

  pc::Machine machine_;
  ScriptedKeySource keys_{KeyScript{{{3, 0x48}, {5, 0xC8}, {6, 0x01}}}};
};

TEST_F(ScriptedKeySourceTest, PortHoldsEachLinesByteFromItsPassOn) {
  EXPECT_THAT(ReadPort(7), ElementsAre(0, 0, 0x48, 0x48, 0xC8, 0x01, 0x01));
}

TEST_F(ScriptedKeySourceTest, ScriptBytesGoThroughTheKeyboardInterruptOnce) {
  ReadPort(4);
  EXPECT_EQ(NextKeystrokeScanCode(), 0x48);
  EXPECT_EQ(NextKeystrokeScanCode(), std::nullopt);  // sent once, not per pass
}

// A grey arrow's prefix and make code, and a tap's make and break, in one pass each: the BIOS
// sees every byte in order and the port shows the last.
TEST(ScriptedKeySourcePassTest, SeveralBytesOfOnePassReachTheKeyboardInOrder) {
  pc::Machine machine;
  ScriptedKeySource keys(KeyScript{{{1, 0xE0}, {1, 0x48}, {2, 0x39}, {2, 0xB9}, {3, 0x01}}});
  keys.BeforeKeyboardRead(1, machine);
  EXPECT_EQ(machine.In(kKeyboardPort), 0x48);
  keys.BeforeKeyboardRead(2, machine);
  EXPECT_EQ(machine.In(kKeyboardPort), 0xB9);
  const auto greyUp = pc::bios::TakeKeystroke(machine);
  const auto space = pc::bios::TakeKeystroke(machine);
  ASSERT_TRUE(greyUp && space);
  EXPECT_EQ(*greyUp, 0x48E0);  // the grey key's keystroke: its scan code and the prefix
  EXPECT_EQ(*space, 0x3920);
  EXPECT_FALSE(pc::bios::TakeKeystroke(machine).has_value());
}

TEST_F(ScriptedKeySourceTest, KeyWaitIsAnsweredByTheHeldEscapeRepeating) {
  ReadPort(6);
  while (NextKeystrokeScanCode()) {
  }
  keys_.WaitForKeystroke(machine_);
  EXPECT_EQ(NextKeystrokeScanCode(), 0x01);
}

TEST_F(ScriptedKeySourceTest, AKeyWaitThatNothingSatisfiesEndsTheRun) {
  EXPECT_THROW(for (int wait = 0; wait < 1000; ++wait) keys_.WaitForKeystroke(machine_),
               runtime::ProgramEnded);
}

// Escape pressed while Alt (or Ctrl, or a grey key) is still down gives no keystroke; the
// keys left held are let go when the script is over, so the repeating Escape answers.
TEST(ScriptedKeySourceReleaseTest, KeysLeftHeldAreReleasedBeforeEscapeRepeats) {
  struct Case {
    const char* what;
    KeyScript script;
  };
  for (const Case& c :
       {Case{"alt", {{{1, 0x38}, {2, 0x01}}}},
        Case{"ctrl and grey up", {{{1, 0x1D}, {2, 0xE0}, {3, 0x48}, {4, 0x01}}}},
        Case{"grey alt", {{{1, 0xE0}, {2, 0x38}, {3, 0x01}}}},
        // Alt's break falls inside a Pause sequence, which swallows it.
        Case{"alt released inside pause", {{{20, 0x38}, {40, 0xE1}, {43, 0xB8}, {51, 0x01}}}}}) {
    pc::Machine machine;
    ScriptedKeySource keys(c.script);
    for (std::uint64_t read = 1; read <= c.script.lines.back().pass; ++read) {
      keys.BeforeKeyboardRead(read, machine);
      machine.In(kKeyboardPort);
    }
    while (pc::bios::TakeKeystroke(machine)) {
    }
    keys.WaitForKeystroke(machine);
    machine.TakeInterrupts();
    const auto keystroke = pc::bios::TakeKeystroke(machine);
    ASSERT_TRUE(keystroke.has_value()) << c.what;
    EXPECT_EQ(*keystroke >> 8, 0x01) << c.what;
  }
}

}  // namespace
}  // namespace host
