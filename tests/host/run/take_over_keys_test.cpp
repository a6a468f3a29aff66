// A walk taken over from a recording at a pass: its recording holds the played one's lines up
// to that pass, the release of the keys they hold, and then the player's keys, and replays headless
// to a trace whose lines up to that pass are the played recording's.
#include "host/run/take_over_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/outputs/private/recorder.h"
#include "host/outputs/private/trace.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kTakenOverAt = 580;  // the middle of the tour

KeyScript Parsed(const std::filesystem::path& path) {
  std::ifstream text(path);
  Result<KeyScript> script = ParseKeyScript(text, path.filename().string());
  EXPECT_TRUE(script) << script.failure().message;
  return script ? std::move(script).Take() : KeyScript{};
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FirstLines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (lines.size() < count && start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The player's keys after the pass taken over, typed from the program's thread so that each
// reaches the pass after the one composed: Left held for ten passes, then Escape.
class Player final : public RunObserver {
 public:
  explicit Player(pc::KeyboardSink& keyboard) : keyboard_(keyboard) {}
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView&) override {
    if (pass.pass == kTakenOverAt + 3) keyboard_.KeyboardSend(0x4B);
    if (pass.pass == kTakenOverAt + 13) keyboard_.KeyboardSend(0xCB);
    if (pass.pass == kTakenOverAt + 20) keyboard_.KeyboardSend(0x01);
  }
  // The key wait at the end is the player's too.
  void WaitsForKeystroke(const pc::DisplayView&) override { keyboard_.KeyboardSend(0x1C); }
  void PassStarts(std::uint64_t read, std::span<const std::uint8_t>,
                  Clock::time_point at) override {
    if (read == 1) first = at;
    if (read == kTakenOverAt) takenOver = at;
    last = at;
  }
  Clock::time_point first, takenOver, last;

 private:
  pc::KeyboardSink& keyboard_;
};

TEST(TakeOverKeysTest, TheRecordingKeepsThePlayedPassesAndReplaysToTheirTrace) {
  const std::filesystem::path scripts = std::filesystem::path(MAZEWALK_TEST_DATA) / "scripts";
  const std::string folder =
      ::testing::TempDir() + "mazewalk-take-over-" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(folder);
  const KeyScript tour = Parsed(scripts / "tour.keys");
  {
    TakeOverKeys keys(tour, kTakenOverAt);
    // Held to 20 passes a second after the pass taken over, none before it.
    HostedRun run(
        keys,
        {.pace = Pace{20.0}, .console = ConsoleAt::ScreenAlone, .unpacedPasses = kTakenOverAt});
    Recorder recorder(*CreateOutputFile(folder + "taken.keys"));
    TraceWriter trace(*CreateOutputFile(folder + "taken.trace"));
    Player player(run.Keyboard());
    run.Observe(recorder);
    run.Observe(trace);
    run.Observe(player);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Join(), 0);
    // 580 passes at 20 a second would take 29 s; unpaced they take a fraction of that even
    // under an emulator (4.5 s seen under qemu on two processors). The 20 after them take at
    // least 1 s.
    EXPECT_LT(player.takenOver - player.first, std::chrono::milliseconds(14500));
    EXPECT_GE(player.last - player.takenOver, std::chrono::milliseconds(950));
  }
  const KeyScript taken = Parsed(folder + "taken.keys");
  std::vector<KeyScriptLine> played, kept;
  for (const KeyScriptLine& line : tour.lines) {
    if (line.pass <= kTakenOverAt) played.push_back(line);
  }
  for (const KeyScriptLine& line : taken.lines) {
    if (line.pass <= kTakenOverAt) kept.push_back(line);
  }
  EXPECT_EQ(kept, played);
  // The tour holds Up at the pass taken over: the next pass lets it go, and the player's Left
  // comes after.
  std::vector<KeyScriptLine> next;
  for (const KeyScriptLine& line : taken.lines) {
    if (line.pass == kTakenOverAt + 1) next.push_back(line);
  }
  EXPECT_EQ(next, (std::vector<KeyScriptLine>{{kTakenOverAt + 1, 0xC8}}));
  ASSERT_FALSE(taken.lines.empty());
  EXPECT_EQ(taken.lines.back(), (KeyScriptLine{kTakenOverAt + 21, 0x01}));
  // Replayed headless: the played recording's trace up to the pass, the taken-over walk's after.
  {
    ScriptedKeySource keys(taken);
    HostedRun run(keys, {.pace = Pace{}, .console = ConsoleAt::ScreenAlone});
    TraceWriter trace(*CreateOutputFile(folder + "replayed.trace"));
    run.Observe(trace);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Join(), 0);
  }
  const std::string replayed = Read(folder + "replayed.trace");
  EXPECT_EQ(FirstLines(replayed, kTakenOverAt),
            FirstLines(Read(scripts / "tour.trace"), kTakenOverAt));
  EXPECT_EQ(replayed, Read(folder + "taken.trace"));
  // The player's Left turned the walk away from the tour's.
  EXPECT_NE(FirstLines(replayed, kTakenOverAt + 20),
            FirstLines(Read(scripts / "tour.trace"), kTakenOverAt + 20));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace host
