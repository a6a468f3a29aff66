/*
 * Tests what a run leaves behind: a screenshot, timing figures, a recording of its keys, and the
 * output files as a set. The smaller parts are driven by hand, with calls such as PassStarts,
 * PassComposed and RunEnded made in the order of a run. The later tests go through
 * CreateRunOutputs; one attaches the outputs to whole headless runs and compares the trace of a
 * scripted run with that of its replay. File names hold the process id, so test processes running
 * together do not share them.
 */
#include "host/outputs/run_outputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/outputs/output_file.h"
#include "host/outputs/private/recorder.h"
#include "host/outputs/run_statistics.h"
#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"
#include "pc/machine.h"
#include "tests/support/key_scripts.h"

namespace host {
namespace {

std::filesystem::path TemporaryPath(const std::string& name) {
  return ::testing::TempDir() + "mazewalk-" + std::to_string(getpid()) + "-" + name;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Gives each test a machine whose colour 15 is set to a known value and a pointer to its display
// memory. A test draws by writing bytes through display_, which points into machine_ and is valid
// only as long as it.
class ScreenshotTest : public ::testing::Test {
 protected:
  ScreenshotTest() {
    display_ = machine_.SegmentBase(pc::kDisplaySegment);
    // The index is written once and the three intensities follow as red, green and blue. They
    // differ from each other, so channels in the wrong order would show in the comparison.
    machine_.Out(static_cast<std::uint16_t>(pc::Port::DacWriteIndex), 15);
    for (const int intensity : {31, 32, 33}) {
      machine_.Out(static_cast<std::uint16_t>(pc::Port::DacData),
                   static_cast<std::uint8_t>(intensity));
    }
  }
  runtime::PassReport Pass(std::uint64_t number) {
    runtime::PassReport pass;
    pass.pass = number;
    return pass;
  }

  pc::Machine machine_;
  std::uint8_t* display_;
};

TEST_F(ScreenshotTest, KeepsThePictureOfTheFirstKeyWait) {
  // With no pass number given, composing a pass keeps nothing: Picture stays null until the first
  // key wait.
  Screenshot screenshot(std::nullopt);
  display_[0] = 15;
  display_[pc::kDisplayBytes - 1] = 200;
  screenshot.PassComposed(Pass(1), machine_.Display());
  ASSERT_EQ(screenshot.Picture(), nullptr);
  screenshot.WaitsForKeystroke(machine_.Display());
  display_[0] = 0;  // what the end of the program does to the screen later is not kept
  screenshot.WaitsForKeystroke(machine_.Display());

  const DisplaySnapshot* picture = screenshot.Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixels[0], 15);
  EXPECT_EQ(picture->pixels[pc::kDisplayBytes - 1], 200);
  EXPECT_EQ(picture->colours[15], (pc::DacColour{31, 32, 33}));
}

TEST_F(ScreenshotTest, AtAPassKeepsThatPassesPictureAndNotTheLast) {
  // Each pass draws its own number in the first pixel, so the kept picture tells which pass it
  // came from: 2, not 1 or 3.
  Screenshot screenshot(std::uint64_t{2});
  for (std::uint64_t pass = 1; pass <= 3; ++pass) {
    display_[0] = static_cast<std::uint8_t>(pass);
    screenshot.PassComposed(Pass(pass), machine_.Display());
  }
  // The screen shows pass 3 by now; a key wait must not replace the picture already kept.
  screenshot.WaitsForKeystroke(machine_.Display());
  ASSERT_NE(screenshot.Picture(), nullptr);
  EXPECT_EQ(screenshot.Picture()->pixels[0], 2);
}

PassTimeSummary SummaryOf(const std::vector<float>& times) {
  PassTimes counted;
  for (const float time : times) counted.Add(time);
  return counted.Summary();
}

TEST(RunStatisticsTest, NearestRankPercentiles) {
  std::vector<float> times;
  // Added from 100 down to 1, so the figures cannot depend on the times arriving sorted. With 100
  // times the rank equals the percentage: the 95th percentile is the 95th smallest, 95.
  for (int i = 100; i >= 1; --i) times.push_back(static_cast<float>(i));
  const PassTimeSummary summary = SummaryOf(times);
  EXPECT_EQ(summary.minimum, 1.0);
  EXPECT_EQ(summary.median, 50.0);
  EXPECT_EQ(summary.percentile95, 95.0);
  EXPECT_EQ(summary.percentile99, 99.0);
  EXPECT_EQ(summary.maximum, 100.0);
  // No times at all give zeros, and a single time is its own value at every percentile.
  EXPECT_EQ(SummaryOf({}).maximum, 0.0);
  EXPECT_EQ(SummaryOf({7.0f}).percentile99, 7.0);
}

// The counted percentiles against the exact nearest-rank ones of the same times, from well
// under a microsecond to minutes: never above, less than 2^-10 below; the ends exact.
TEST(RunStatisticsTest, PercentilesAreTheExactOnesToTenBitsOfMantissa) {
  // A fixed seed draws the same times on each run of the test, so a failure can be repeated.
  std::mt19937_64 random(7);
  // The median is e^4, about 55, and the wide spread gives long tails on both sides of it.
  std::lognormal_distribution<float> spread(4.0f, 2.5f);
  for (const std::size_t passes :
       {std::size_t{1}, std::size_t{2}, std::size_t{999}, std::size_t{100'001}}) {
    std::vector<float> times(passes);
    for (float& time : times) time = spread(random);
    const PassTimeSummary counted = SummaryOf(times);
    std::sort(times.begin(), times.end());
    // The rank is the fraction of the count rounded up, counted from 1. For 999 times and 0.95
    // that is 949.05, so rank 950 at index 949; for a single time 0.5 rounds up to rank 1.
    const auto exact = [&times](double fraction) {
      const auto rank =
          static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(times.size())));
      return static_cast<double>(times[std::clamp<std::size_t>(rank, 1, times.size()) - 1]);
    };
    EXPECT_EQ(counted.minimum, times.front()) << passes;
    EXPECT_EQ(counted.maximum, times.back()) << passes;
    for (const auto& [fraction, value] :
         {std::pair{0.5, counted.median}, std::pair{0.95, counted.percentile95},
          std::pair{0.99, counted.percentile99}}) {
      EXPECT_LE(value, exact(fraction)) << passes << " passes, " << fraction;
      // For an exact value of 1000 this accepts anything above about 999.02, and the check before
      // it nothing above 1000.
      EXPECT_GT(value, exact(fraction) * (1.0 - 1.0 / 1024)) << passes << " passes, " << fraction;
    }
  }
}

// A long run's figures take no more memory than a short run's (they took four bytes a pass).
TEST(RunStatisticsTest, MemoryStaysTheSameHoweverManyPasses) {
  // Both figures are needed: glibc serves large blocks by mapping them, and those are counted in
  // hblkhd and not in uordblks.
  const auto heap = [] {
    const struct mallinfo2 use = mallinfo2();
    return use.uordblks + use.hblkhd;  // small blocks and mapped ones
  };
  const pc::Machine machine;
  RunStatistics statistics;
  // One pass goes through before the first measurement, so memory taken on first use is not
  // mistaken for growth.
  statistics.PassStarts(1, {}, {});
  statistics.PassComposed({}, machine.Display());
  const std::size_t before = heap();
  for (std::uint64_t pass = 2; pass <= 1'000'000; ++pass) {
    statistics.PassStarts(pass, {}, {});
    statistics.PassComposed({}, machine.Display());
  }
  const std::size_t after = heap();
  statistics.RunEnded(1'000'000);
  // Four bytes a pass would add about 4,000,000 bytes here, forty times what is allowed.
  EXPECT_LT(after, before + 100'000);
  EXPECT_EQ(statistics.Figures().timedPasses, 1'000'000u);
}

TEST(RunStatisticsTest, JsonHoldsEveryFigure) {
  RunFigures figures;
  figures.passes = 110;
  figures.loopSeconds = 3.125;
  figures.passesPerSecond = 34.88;
  figures.timedPasses = 109;
  // In the order minimum, median, 95th and 99th percentile, maximum. All five differ, so two
  // swapped keys in the JSON would be noticed.
  figures.passTime = {40.5, 60.25, 88.0, 120.0, 130.5};
  const nlohmann::json json = nlohmann::json::parse(FormatFiguresAsJson(figures));
  EXPECT_EQ(json["passes"], 110);
  EXPECT_EQ(json["frame_loop_seconds"], 3.125);
  EXPECT_EQ(json["passes_per_second"], 34.88);
  EXPECT_EQ(json["composed_passes"], 109);
  EXPECT_EQ(json["pass_microseconds"]["min"], 40.5);
  EXPECT_EQ(json["pass_microseconds"]["median"], 60.25);
  EXPECT_EQ(json["pass_microseconds"]["p95"], 88.0);
  EXPECT_EQ(json["pass_microseconds"]["p99"], 120.0);
  EXPECT_EQ(json["pass_microseconds"]["max"], 130.5);
  EXPECT_THAT(FormatFigures(figures), ::testing::HasSubstr("passes per second: 34.880\n"));
}

// The recording of a run is a key script whose replay makes the same passes.
TEST(RecorderTest, RecordsEveryPassesBytesAndReadsBackAsTheSameScript) {
  const std::filesystem::path path = TemporaryPath("walk.keys");
  {
    Recorder recorder(*CreateOutputFile(path));
    const std::uint8_t grey[] = {0xE0, 0x48};
    const std::uint8_t tap[] = {0x39, 0xB9};
    const std::uint8_t escape[] = {0x01};
    // A pass without bytes leaves no line in the script; the passes that follow still keep their
    // own numbers.
    recorder.PassStarts(1, {}, {});
    recorder.PassStarts(2, grey, {});
    recorder.PassStarts(5, tap, {});
    recorder.PassStarts(9, escape, {});
    recorder.RunEnded(9);
    ASSERT_TRUE(recorder.Close());
  }
  EXPECT_THAT(
      testing_support::LoadedKeyScript(path).lines,
      ::testing::ElementsAre(KeyScriptLine{2, 0xE0}, KeyScriptLine{2, 0x48}, KeyScriptLine{5, 0x39},
                             KeyScriptLine{5, 0xB9}, KeyScriptLine{9, 0x01}));
  std::filesystem::remove(path);
}

TEST(RecorderTest, AWalkEndedWithoutEscapeGetsOneOnThePassAfterItsLast) {
  const std::filesystem::path path = TemporaryPath("cut.keys");
  {
    Recorder recorder(*CreateOutputFile(path));
    const std::uint8_t up[] = {0x48};
    recorder.PassStarts(3, up, {});
    // Close is not called: leaving the scope has to finish the file, which is read back right
    // after. The last byte was not Escape, so 0x01 is added on pass 40 + 1 = 41.
    recorder.RunEnded(40);  // closed, or a signal, after 40 reads
  }
  EXPECT_THAT(testing_support::LoadedKeyScript(path).lines,
              ::testing::ElementsAre(KeyScriptLine{3, 0x48}, KeyScriptLine{41, 0x01}));
  EXPECT_THAT(Contents(path), ::testing::HasSubstr("# the walk ended here without Escape\n"));
  std::filesystem::remove(path);
}

// A whole headless run with every output: the recording replays to the same trace.
TEST(RunOutputsTest, RecordingOfAScriptedRunReplaysToTheSameTrace) {
  const std::filesystem::path trace = TemporaryPath("first.trace");
  const std::filesystem::path record = TemporaryPath("first.keys");
  const std::filesystem::path again = TemporaryPath("again.trace");
  OutputOptions options;
  options.tracePath = trace.string();
  options.recordPath = record.string();
  {
    // Ends with Escape (0x01) on pass 44, so the recording needs no ending added to it.
    ScriptedKeySource keys(KeyScript{
        {{2, 0xE0}, {2, 0x48}, {30, 0xE0}, {30, 0xC8}, {31, 0x4D}, {40, 0xCD}, {44, 0x01}}});
    HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
    const Result<std::unique_ptr<RunOutputs>> outputs = CreateRunOutputs(options, Pace{});
    ASSERT_TRUE(outputs);
    (*outputs)->AttachTo(run);
    ASSERT_TRUE(run.Start());
    // Join comes first, so the outputs are finished with the run's result and its final display
    // once the run is over.
    ASSERT_EQ((*outputs)->Finish(run.Join(), run.Display()), 0);
  }
  OutputOptions replay;
  replay.tracePath = again.string();
  {
    // The keys now come from the recording just written; the first scope has closed, and with it
    // the first run and its outputs.
    ScriptedKeySource keys(testing_support::LoadedKeyScript(record));
    HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
    const Result<std::unique_ptr<RunOutputs>> outputs = CreateRunOutputs(replay, Pace{});
    ASSERT_TRUE(outputs);
    (*outputs)->AttachTo(run);
    ASSERT_TRUE(run.Start());
    ASSERT_EQ((*outputs)->Finish(run.Join(), run.Display()), 0);
  }
  // Two empty traces would also compare equal, so the first must hold something.
  EXPECT_EQ(Contents(trace).size() > 0, true);
  EXPECT_EQ(Contents(again), Contents(trace));
  for (const auto& path : {trace, record, again}) std::filesystem::remove(path);
}

// Refused with the file's name, a video capture as any other.
TEST(RunOutputsTest, AnOutputThatCannotBeCreatedIsRefusedBeforeTheRun) {
  // The plus turns each lambda into a plain function pointer; without it the lambdas would have
  // different types and could not share one list.
  for (const auto set : {+[](OutputOptions& o) { o.recordPath = "/nonexistent/dir/r.keys"; },
                         +[](OutputOptions& o) { o.capturePath = "/nonexistent/dir/c.gif"; },
                         +[](OutputOptions& o) { o.capturePath = "/nonexistent/dir/c.mp4"; },
                         +[](OutputOptions& o) { o.statsPath = "/nonexistent/dir/s.txt"; },
                         +[](OutputOptions& o) { o.statsJsonPath = "/nonexistent/dir/s.json"; }}) {
    OutputOptions options;
    set(options);
    // Just one of the four is set in each case, so joining them gives that one path, whichever
    // option it belongs to.
    const std::string path = options.recordPath + options.capturePath +
                             options.statsPath.value_or("") + options.statsJsonPath;
    const Result<std::unique_ptr<RunOutputs>> refused = CreateRunOutputs(options, Pace{});
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.failure().message, path + ": cannot create: No such file or directory");
    EXPECT_EQ(refused.failure().status, exit_status::kOutputFailed);
  }
}

// A second run on an output the first still writes is refused at its start, and changes
// nothing: not the first run's file, nor a file of its own that it would have made.
TEST(RunOutputsTest, AnOutputInUseByAnotherRunIsRefusedAsItIs) {
  using Setter = void (*)(OutputOptions&, const std::string&);
  struct Case {
    const char* option;
    Setter set;
  };
  const std::filesystem::path shared = TemporaryPath("shared");
  const std::filesystem::path own = TemporaryPath("own.trace");
  for (const Case& c : {
           Case{"--record", [](OutputOptions&o, const std::string&p) { o.recordPath = p; }},
           Case{"--capture", [](OutputOptions&o, const std::string&p) { o.capturePath = p; }},
           Case{"--stats", [](OutputOptions&o, const std::string&p) { o.statsPath = p; }},
           Case{"--stats-json", [](OutputOptions&o, const std::string&p) { o.statsJsonPath = p; }},
           Case{"--trace", [](OutputOptions&o, const std::string&p) { o.tracePath = p; }},
       }) {
    OutputOptions first;
    c.set(first, shared.string() + ".gif");
    // Stays alive to the end of the loop body and so keeps the file in use while the second run is
    // tried. It is released before the next option takes the same name.
    const Result<std::unique_ptr<RunOutputs>> running = CreateRunOutputs(first, Pace{});
    ASSERT_TRUE(running) << c.option;
    // Gives the file contents that a second run would destroy by truncating it; the comparison
    // with written would then fail.
    std::ofstream(shared.string() + ".gif", std::ios::app) << "the first run's own";
    const std::string written = Contents(shared.string() + ".gif");
    OutputOptions second;
    c.set(second, shared.string() + ".gif");
    // The second run also asks for a trace of its own, which must not appear when it is refused.
    // Where the trace is itself the shared file, there is no other to ask for.
    if (std::string(c.option) != "--trace") second.tracePath = own.string();
    const Result<std::unique_ptr<RunOutputs>> refused = CreateRunOutputs(second, Pace{});
    ASSERT_FALSE(refused) << c.option;
    EXPECT_EQ(refused.failure().status, exit_status::kOutputFailed);
    EXPECT_EQ(refused.failure().message,
              shared.string() + ".gif: in use by another run, which holds it locked");
    EXPECT_EQ(Contents(shared.string() + ".gif"), written) << c.option;
    EXPECT_FALSE(std::filesystem::exists(own)) << c.option;
  }
  std::filesystem::remove(shared.string() + ".gif");
}

}  // namespace
}  // namespace host
