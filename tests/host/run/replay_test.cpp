// A seek to any pass, forward or back, leaves the picture and the state that a headless run of
// the recording shows at that pass.
#include "host/run/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/fnv1a.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"

namespace host {
namespace {

// Display memory and the colour table: all a screenshot is made of.
struct Picture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(pc::kDisplayBytes);
  std::array<pc::DacColour, pc::kDacEntries> colours{};
  friend bool operator==(const Picture&, const Picture&) = default;
};

Picture PictureOf(const pc::DisplayView& display) {
  Picture picture;
  display.CopyPixelsHeldStill(std::span<std::uint8_t, pc::kDisplayBytes>(picture.pixels));
  for (std::uint32_t index = 0; index < pc::kDacEntries; ++index) {
    picture.colours[index] = display.Colour(index);
  }
  return picture;
}

std::uint64_t DigestOf(const Picture& picture) {
  std::vector<std::uint8_t> colours;
  for (const pc::DacColour& colour : picture.colours) {
    colours.insert(colours.end(), {colour.red, colour.green, colour.blue});
  }
  return base::Fnv1a64Continued(base::Fnv1a64(picture.pixels), colours);
}

// Each pass of a headless run: its report and picture's digest, and the whole picture of the
// passes asked for.
class HeadlessPasses final : public RunObserver {
 public:
  explicit HeadlessPasses(std::set<std::uint64_t> kept) : kept_(std::move(kept)) {}
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override {
    Picture picture = PictureOf(display);
    reports.push_back(pass);
    digests.push_back(DigestOf(picture));
    if (kept_.contains(pass.pass)) pictures[pass.pass] = std::move(picture);
  }
  std::vector<runtime::PassReport> reports;
  std::vector<std::uint64_t> digests;
  std::map<std::uint64_t, Picture> pictures;

 private:
  std::set<std::uint64_t> kept_;
};

// As `mazewalk --headless --script` runs it.
HeadlessPasses Headless(const KeyScript& script, std::set<std::uint64_t> kept) {
  HeadlessPasses passes(std::move(kept));
  ScriptedKeySource keys(script);
  HostedRun run(keys, {.pace = Pace{},
                       .console = ConsoleAt::ScreenAlone,
                       .displayReaders = DisplayReaders::Observers});
  run.Observe(passes);
  EXPECT_TRUE(run.Start());
  EXPECT_EQ(run.Join(), 0);
  return passes;
}

KeyScript Tour() {
  std::ifstream text(MAZEWALK_TEST_DATA "/scripts/tour.keys");
  Result<KeyScript> script = ParseKeyScript(text, "tour.keys");
  EXPECT_TRUE(script) << script.failure().message;
  return std::move(script).Take();
}

void ExpectSameReport(const runtime::PassReport& seen, const runtime::PassReport& headless) {
  EXPECT_EQ(seen.pass, headless.pass);
  EXPECT_EQ(seen.port, headless.port);
  EXPECT_EQ(seen.turn, headless.turn);
  EXPECT_EQ(seen.move, headless.move);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(seen.x), std::bit_cast<std::uint32_t>(headless.x));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(seen.y), std::bit_cast<std::uint32_t>(headless.y));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(seen.angle), std::bit_cast<std::uint32_t>(headless.angle));
  EXPECT_EQ(seen.bobPhase, headless.bobPhase);
}

// Seeks in this order, on each path the renderer has: the first passes, the middle, the last,
// and back from the end to the first.
TEST(ReplayTest, EachSeekShowsTheHeadlessPictureOfItsPass) {
  const KeyScript tour = Tour();
  const std::vector<std::uint64_t> seeks = {1, 2, 580, 1159, 1, 1159, 2};
  const HeadlessPasses headless = Headless(tour, {seeks.begin(), seeks.end()});
  ASSERT_EQ(headless.reports.size(), 1159u);
  const render::RenderSettings paths[] = {
      {.path = render::RenderPath::Reference},
      {.path = render::RenderPath::Fast, .threads = 1},
      {.path = render::RenderPath::Fast, .threads = 4},  // a replay still draws on one
  };
  for (const render::RenderSettings& path : paths) {
    Replay replay(tour, path);
    EXPECT_EQ(replay.Passes(), 1159u);
    EXPECT_EQ(replay.Shown(), 0u);
    for (const std::uint64_t pass : seeks) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", " + std::to_string(path.threads) +
                   " threads");
      replay.Seek(pass);
      EXPECT_EQ(replay.Shown(), pass);
      EXPECT_TRUE(PictureOf(replay.Display()) == headless.pictures.at(pass));
      ExpectSameReport(replay.Report(), headless.reports[pass - 1]);
    }
  }
}

// Every pass one step after the other, and back from the end in long strides: the passes made
// without a picture end where the headless run's did, however many are skipped.
TEST(ReplayTest, StepsAndStridesBothWaysMatchEveryPass) {
  const KeyScript tour = Tour();
  const HeadlessPasses headless = Headless(tour, {});
  Replay replay(tour);
  for (std::uint64_t pass = 1; pass <= replay.Passes(); ++pass) {
    replay.Seek(pass);
    ASSERT_EQ(DigestOf(PictureOf(replay.Display())), headless.digests[pass - 1]) << pass;
  }
  for (std::uint64_t pass = replay.Passes(); pass >= 1; pass -= std::min<std::uint64_t>(pass, 97)) {
    replay.Seek(pass);
    ASSERT_EQ(DigestOf(PictureOf(replay.Display())), headless.digests[pass - 1]) << pass;
    ExpectSameReport(replay.Report(), headless.reports[pass - 1]);
  }
}

// A seek outside the recording stops at its first or last pass; a recording whose first pass
// sees Escape shows nothing.
TEST(ReplayTest, SeeksAreHeldToTheRecordingsPasses) {
  Replay replay(KeyScript{{{3, 0x48}, {9, 0xC8}, {12, 0x01}}});
  ASSERT_EQ(replay.Passes(), 11u);
  const struct {
    std::uint64_t asked, shown;
  } cases[] = {{0, 1}, {11, 11}, {12, 11}, {1'000'000, 11}, {5, 5}};
  for (const auto& seek : cases) {
    replay.Seek(seek.asked);
    EXPECT_EQ(replay.Shown(), seek.shown) << seek.asked;
  }
  Replay none(KeyScript{{{1, 0x01}}});
  EXPECT_EQ(none.Passes(), 0u);
  none.Seek(1);
  EXPECT_EQ(none.Shown(), 0u);
}

}  // namespace
}  // namespace host
