#include "host/web/private/web_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/run/key_script_reader.h"
#include "tests/support/key_scripts.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> BytesOf(const KeyScript& script) {
  std::vector<std::uint8_t> bytes;
  for (const KeyScriptLine& line : script.lines) bytes.push_back(line.byte);
  return bytes;
}

class WebRunTest : public ::testing::Test {
 protected:
  // Unpaced, drawn as the program draws by default; the keys from `script`, or from the page
  // when it is empty.
  static std::unique_ptr<WebRun> Open(const std::filesystem::path& script, std::string tracePath,
                                      std::string recordPath) {
    Options options;
    options.headless = !script.empty();
    options.scriptPath = script.string();
    options.outputs.tracePath = std::move(tracePath);
    options.outputs.recordPath = std::move(recordPath);
    auto opened = WebRun::Open(options);
    if (!opened) ADD_FAILURE() << opened.failure().message;
    return opened ? std::move(*opened) : nullptr;
  }
  std::filesystem::path File(const std::string& name) const { return folder_ / name; }

  // Taps Escape until the program has ended, as a person would: it ends the walk, and then
  // is the key that leaves. Each tap is held long enough for a pass to see it.
  static void TapEscapeUntilTheEnd(WebRun& run) {
    constexpr std::chrono::milliseconds kHeld{30};
    for (int tries = 0; tries < 200 && !run.Ended(kHeld); ++tries) {
      run.KeyDown("Escape");
      std::this_thread::sleep_for(kHeld);
      run.KeyUp("Escape");
    }
  }

  const std::filesystem::path folder_ =
      std::filesystem::path(::testing::TempDir()) /
      ("mazewalk-web-" + std::to_string(getpid()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  const std::filesystem::path scripts_ = std::filesystem::path(MAZEWALK_TEST_DATA) / "scripts";

  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
};

TEST_F(WebRunTest, APlayedScriptLeavesTheRecordedTrace) {
  const auto run = Open(scripts_ / "walk.keys", File("walk.trace"), "");
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(run->KeyDown("ArrowUp"));  // the script has the keyboard
  ASSERT_TRUE(run->Start());
  EXPECT_EQ(run->Finish(), 0);
  EXPECT_EQ(ReadAll(File("walk.trace")), ReadAll(scripts_ / "walk.trace"));
}

TEST_F(WebRunTest, PageKeysAreRecordedAndTheRecordingReplaysPassForPass) {
  {
    const auto run = Open("", File("page.trace"), File("page.keys"));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->Start());
    EXPECT_FALSE(run->KeyDown("F13"));
    EXPECT_TRUE(run->KeyDown("ArrowUp"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(run->KeyUp("ArrowUp"));
    TapEscapeUntilTheEnd(*run);
    ASSERT_TRUE(run->Ended());
    EXPECT_EQ(run->Finish(), 0);
  }
  const KeyScript recording = testing_support::LoadedKeyScript(File("page.keys"));
  EXPECT_THAT(BytesOf(recording), IsSupersetOf({0xE0, 0x48, 0xC8, 0x01}));

  const auto replay = Open(File("page.keys"), File("replay.trace"), "");
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(replay->Start());
  EXPECT_EQ(replay->Finish(), 0);
  EXPECT_EQ(ReadAll(File("replay.trace")), ReadAll(File("page.trace")));
}

TEST_F(WebRunTest, KeysHeldWhenThePageLosesTheKeyboardAreLetGo) {
  const auto run = Open("", "", File("page.keys"));
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->Start());
  run->KeyDown("ArrowUp");
  run->KeyDown("ShiftLeft");
  run->ReleaseKeys();
  // The browser's late releases of those keys send nothing more.
  EXPECT_TRUE(run->KeyUp("ArrowUp"));
  EXPECT_TRUE(run->KeyUp("ShiftLeft"));
  TapEscapeUntilTheEnd(*run);
  ASSERT_EQ(run->Finish(), 0);
  const std::vector<std::uint8_t> bytes =
      BytesOf(testing_support::LoadedKeyScript(File("page.keys")));
  ASSERT_GE(bytes.size(), 7u);
  EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 7),
              ElementsAre(0xE0, 0x48, 0x2A, 0xE0, 0xC8, 0xAA, 0x01));
}

// Waits up to a few seconds for the run to reach `phase`.
bool ReachesPhase(const WebRun& run, WebRun::Phase phase) {
  for (int tries = 0; tries < 300 && run.CurrentPhase() != phase; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return run.CurrentPhase() == phase;
}

// What the page tells the walker follows the walk, and after it the page keeps the last picture
// with the rate on it rather than the blank screen the program leaves.
TEST_F(WebRunTest, ThePhasesOfAWalkAndItsLastPictureKept) {
  const auto run = Open("", "", "");
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->Start());
  EXPECT_EQ(run->CurrentPhase(), WebRun::Phase::Start);
  run->KeyDown("Space");  // the first key of any kind steps back and shows the maze
  EXPECT_TRUE(ReachesPhase(*run, WebRun::Phase::Walking));
  run->KeyUp("Space");
  run->KeyDown("Escape");
  EXPECT_TRUE(ReachesPhase(*run, WebRun::Phase::Leaving));
  run->KeyUp("Escape");
  const auto shown = run->Picture();
  const std::vector<std::uint8_t> withTheRate(shown.begin(), shown.end());
  EXPECT_EQ(run->FinishIfEnded(), std::nullopt);
  TapEscapeUntilTheEnd(*run);
  EXPECT_EQ(run->CurrentPhase(), WebRun::Phase::Ended);
  EXPECT_EQ(run->FinishIfEnded(), 0);
  const auto kept = run->Picture();
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), withTheRate.begin()));
  std::size_t lit = 0;  // pixels that are not black
  for (std::size_t at = 0; at < withTheRate.size(); at += 4) {
    lit += (withTheRate[at] | withTheRate[at + 1] | withTheRate[at + 2]) != 0 ? 1 : 0;
  }
  EXPECT_GT(lit, std::size_t{pc::kDisplayBytes / 2});
}

// The program sees one byte a pass, the last one sent: the page's key events reach it one to a
// pass, in order, however close together they come, so that a tap shorter than a pass is seen.
TEST_F(WebRunTest, EachKeyEventReachesAPassOfItsOwnInOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, bool>> events;  // code, pressed
    std::vector<std::uint8_t> bytes;                   // as recorded, in order
  };
  // A recording ends with the Escape that ends the walk: what follows it is not recorded.
  const std::vector<Case> cases = {
      {"Escape tapped", {{"Escape", true}, {"Escape", false}}, {0x01}},
      {"a tap, then Escape",
       {{"KeyQ", true}, {"KeyQ", false}, {"Escape", true}},
       {0x10, 0x90, 0x01}},
      {"a grey key's tap",
       {{"ArrowUp", true}, {"ArrowUp", false}, {"Escape", true}},
       {0xE0, 0x48, 0xE0, 0xC8, 0x01}},
      {"two keys at once",
       {{"ArrowUp", true},
        {"ArrowLeft", true},
        {"ArrowLeft", false},
        {"ArrowUp", false},
        {"Escape", true},
        {"Escape", false}},
       {0xE0, 0x48, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0xC8, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path recording = File("tap.keys");
    {
      const auto run = Open("", "", recording);
      ASSERT_NE(run, nullptr);
      ASSERT_TRUE(run->Start());
      for (const auto& [code, pressed] : c.events) {
        EXPECT_TRUE(pressed ? run->KeyDown(code) : run->KeyUp(code));
      }
      // Escape ends the walk only if its press reached a pass of its own.
      EXPECT_TRUE(ReachesPhase(*run, WebRun::Phase::Leaving));
      TapEscapeUntilTheEnd(*run);
      ASSERT_EQ(run->Finish(), 0);
    }
    const KeyScript recorded = testing_support::LoadedKeyScript(recording);
    ASSERT_EQ(recorded.lines.size(), c.bytes.size());
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at < c.bytes.size(); ++at) {
      bytes.push_back(recorded.lines[at].byte);
      // A prefix shares its pass with its code; every event has a pass of its own.
      if (at > 0 && recorded.lines[at - 1].byte != 0xE0) {
        EXPECT_LT(recorded.lines[at - 1].pass, recorded.lines[at].pass) << "byte " << at;
      }
    }
    EXPECT_EQ(bytes, c.bytes);
  }
}

// The page draws only a changed picture: a screen that holds still is given once, the one kept
// after the end included.
TEST_F(WebRunTest, ANewPictureOnlyWhenTheScreenChanged) {
  const auto run = Open("", "", "");
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->Start());
  run->KeyDown("Escape");
  ASSERT_TRUE(ReachesPhase(*run, WebRun::Phase::Leaving));
  run->KeyUp("Escape");
  const auto given = run->NewPicture();
  ASSERT_TRUE(given.has_value());
  const std::vector<std::uint8_t> withTheRate(given->begin(), given->end());
  EXPECT_FALSE(run->NewPicture().has_value());
  const auto painted = run->Picture();
  EXPECT_TRUE(std::equal(painted.begin(), painted.end(), withTheRate.begin()));
  TapEscapeUntilTheEnd(*run);
  EXPECT_EQ(run->FinishIfEnded(), 0);
  EXPECT_FALSE(run->NewPicture().has_value());
}

// The page may end a walk to play another without waiting: Stop, repeated until it has ended.
TEST_F(WebRunTest, AStoppedWalkEndsWithItsRecordingComplete) {
  const auto run = Open("", "", File("page.keys"));
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->Start());
  for (int tries = 0; tries < 300 && !run->Ended(std::chrono::milliseconds(10)); ++tries) {
    run->Stop();
  }
  EXPECT_EQ(run->FinishIfEnded(), 0);
  EXPECT_EQ(BytesOf(testing_support::LoadedKeyScript(File("page.keys"))).back(), 0x01);
}

}  // namespace
}  // namespace host
