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
#include "host/run/replay.h"
#include "host/web/private/canvas.h"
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

// The lines of `text` up to its `count`th.
std::vector<std::string> FirstLines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; lines.size() < count && std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// What the page's canvas shows of pass `pass` of the recording: the reference, a Replay of it.
std::vector<std::uint8_t> PictureOfPass(const std::filesystem::path& script, std::uint64_t pass) {
  Replay replay(testing_support::LoadedKeyScript(script));
  replay.Seek(pass);
  std::vector<std::uint8_t> picture(kCanvasBytes);
  PaintCanvas(replay.Display(), std::span<std::uint8_t, kCanvasBytes>(picture));
  return picture;
}

bool Shows(WebRun& run, const std::vector<std::uint8_t>& picture) {
  const auto shown = run.Picture();
  return std::equal(shown.begin(), shown.end(), picture.begin(), picture.end());
}

// from=TEXT: a pass of the recording starts the watch there, paused; anything else is refused
// before the run, saying which passes there are.
TEST_F(WebRunTest, AWatchFromAPassOfTheRecordingOnly) {
  for (const std::string text : {"0", "1160", "12x", "", "-3", " 5", "18446744073709551617"}) {
    const auto run = Open(scripts_ / "tour.keys", "", "");
    ASSERT_NE(run, nullptr);
    const Result<void> watched = run->WatchFrom(text);
    ASSERT_FALSE(watched) << text;
    EXPECT_EQ(watched.failure().status, 2);
    EXPECT_EQ(watched.failure().message,
              "from: expected a pass number from 1 to 1159 (the recording's last), found \"" +
                  text + "\"");
    EXPECT_EQ(run->Timeline(), std::nullopt);
  }
  for (const std::uint64_t pass : {1u, 580u, 1159u}) {
    const auto run = Open(scripts_ / "tour.keys", "", "");
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->WatchFrom(std::to_string(pass)));
    ASSERT_TRUE(run->Start());
    const std::optional<WatchTimeline> timeline = run->Timeline();
    ASSERT_TRUE(timeline.has_value());
    EXPECT_EQ(timeline->pass, pass);
    EXPECT_TRUE(timeline->paused);
    EXPECT_TRUE(Shows(*run, PictureOfPass(scripts_ / "tour.keys", pass))) << pass;
    EXPECT_EQ(run->Finish(), 0);
  }
}

// The page shows the watch's passes, each the recording's own, while the run goes on unseen to
// leave the recording's trace; the watch goes on after the run's end.
TEST_F(WebRunTest, AWatchedRecordingShowsItsPassesAndLeavesItsTrace) {
  const auto run = Open(scripts_ / "tour.keys", File("tour.trace"), "");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->Timeline(), std::nullopt);
  ASSERT_TRUE(run->Start());
  // The first control starts the watch at the pass the run shows.
  run->Control(WatchControl::PauseOrResume);
  ASSERT_TRUE(run->Timeline().has_value());
  EXPECT_TRUE(run->Timeline()->paused);
  EXPECT_TRUE(run->Control(WatchControl::ToStart) || run->ShownPass() == 1);
  EXPECT_EQ(run->ShownPass(), 1u);
  EXPECT_TRUE(run->Control(WatchControl::StepForward));
  EXPECT_EQ(run->ShownPass(), 2u);
  EXPECT_TRUE(Shows(*run, PictureOfPass(scripts_ / "tour.keys", 2)));
  EXPECT_TRUE(run->ShowPass(700));
  EXPECT_EQ(run->ShownPass(), 700u);
  EXPECT_TRUE(Shows(*run, PictureOfPass(scripts_ / "tour.keys", 700)));
  // Paused, no pass is due.
  EXPECT_FALSE(run->Tick());
  EXPECT_EQ(run->Finish(), 0);
  EXPECT_EQ(ReadAll(File("tour.trace")), ReadAll(scripts_ / "tour.trace"));
  EXPECT_TRUE(run->Control(WatchControl::ToEnd));
  EXPECT_EQ(run->ShownPass(), 1159u);
  EXPECT_TRUE(Shows(*run, PictureOfPass(scripts_ / "tour.keys", 1159)));
}

TEST_F(WebRunTest, AWalkOfThePagesKeysHasNoWatch) {
  const auto run = Open("", "", "");
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->Start());
  EXPECT_FALSE(run->Control(WatchControl::PauseOrResume));
  EXPECT_FALSE(run->ShowPass(10));
  EXPECT_EQ(run->Timeline(), std::nullopt);
  TapEscapeUntilTheEnd(*run);
  EXPECT_EQ(run->Finish(), 0);
}

// A walk taken over at a pass: the recording's passes up to it, made at once (the page showing
// the recording's picture of that pass meanwhile), then the page's keys, which wait for them
// even when pressed at the start; its recording replays headless to a trace whose first lines
// are the played recording's.
TEST_F(WebRunTest, AWalkTakenOverKeepsTheRecordingsPassesThenThePagesKeys) {
  constexpr std::uint64_t kTakenOverAt = 580;
  {
    Options options;
    options.pace = 200.0;
    options.outputs.recordPath = File("taken.keys").string();
    auto opened = WebRun::TakeOver(
        options, testing_support::LoadedKeyScript(scripts_ / "tour.keys"), kTakenOverAt);
    ASSERT_TRUE(opened) << opened.failure().message;
    WebRun& run = **opened;
    EXPECT_TRUE(Shows(run, PictureOfPass(scripts_ / "tour.keys", kTakenOverAt)));
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run.KeyDown("ArrowLeft"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(run.KeyUp("ArrowLeft"));
    TapEscapeUntilTheEnd(run);
    EXPECT_EQ(run.Finish(), 0);
  }
  // The recording's lines up to the pass taken over, then (after the pass where the keys it
  // holds are let go) the page's Left, pressed before that pass.
  const auto upTo = [](const KeyScript& script, std::uint64_t pass) {
    std::vector<KeyScriptLine> lines;
    for (const KeyScriptLine& line : script.lines) {
      if (line.pass <= pass) lines.push_back(line);
    }
    return lines;
  };
  const KeyScript recorded = testing_support::LoadedKeyScript(File("taken.keys"));
  EXPECT_EQ(upTo(recorded, kTakenOverAt),
            upTo(testing_support::LoadedKeyScript(scripts_ / "tour.keys"), kTakenOverAt));
  EXPECT_TRUE(std::any_of(recorded.lines.begin(), recorded.lines.end(), [](const auto& line) {
    return line.pass > kTakenOverAt + 1 && line.byte == 0x4B;
  }));

  const auto replay = Open(File("taken.keys"), File("taken.trace"), "");
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(replay->Start());
  EXPECT_EQ(replay->Finish(), 0);
  EXPECT_EQ(FirstLines(ReadAll(File("taken.trace")), kTakenOverAt),
            FirstLines(ReadAll(scripts_ / "tour.trace"), kTakenOverAt));
}

}  // namespace
}  // namespace host
