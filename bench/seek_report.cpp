// Prints how long a seek takes in a long recording, as a person watching it would make one:
// from its last pass to its first and from its first to its last, and the play-through that
// learns its length, and the passes an unpaced watch makes, each composed, one after the other.
// The recording is the benchmark's walk (laps of the outer corridor, Up held, every corner turned
// while walking, so that the viewer moves on every pass) made long enough for 80,000 passes or
// the number of passes given. A replay draws on the program's thread alone, however many
// processors there are; each figure is the median and the slowest of seven rounds.
// `taskset -c N` gives the figures of one processor.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "host/run/key_script_reader.h"
#include "host/run/replay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kDefaultPasses = 80'000;
constexpr int kRounds = 7;
constexpr std::uint64_t kStepped = 2'000;  // passes an unpaced watch makes in a round
constexpr std::uint64_t kSide = 143;       // passes along a side, as scripts/make-benchmark-walk
constexpr std::uint64_t kFirst = 12;       // the pass the laps start at
constexpr double kTurnStep = 0.1;          // radians a pass turns

// scripts/make-benchmark-walk's walk with as many laps as `passes` needs.
host::KeyScript BenchmarkWalk(std::uint64_t passes) {
  const std::uint64_t corners = std::max<std::uint64_t>(4, (passes - kFirst + kSide - 1) / kSide);
  host::KeyScript script;
  script.lines = {{3, 0x48}, {10, 0xC8}, {12, 0x48}};
  std::uint64_t turned = 0;
  for (std::uint64_t corner = 1; corner < corners; ++corner) {
    const std::uint64_t pass = kFirst + kSide * corner;
    const auto total = static_cast<std::uint64_t>(
        std::floor(static_cast<double>(corner) * std::numbers::pi / 2 / kTurnStep + 0.5));
    script.lines.push_back({pass, 0x4D});
    script.lines.push_back({pass + total - turned, 0xCD});
    turned = total;
  }
  const std::uint64_t end = kFirst + kSide * corners;
  script.lines.push_back({end, 0xC8});
  script.lines.push_back({end + 5, 0x01});
  return script;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Print(const char* what, std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  constexpr double kMilliseconds = 1000;
  std::printf("  %-30s %8.2f ms median, %8.2f ms slowest\n", what,
              seconds[seconds.size() / 2] * kMilliseconds, seconds.back() * kMilliseconds);
}

// The passes a second of `seconds` for `passes` passes: the median and the slowest round.
void PrintRate(const char* what, std::uint64_t passes, std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const auto rate = [passes](double taken) { return static_cast<double>(passes) / taken; };
  std::printf("  %-30s %8.0f passes/s median, %8.0f slowest\n", what,
              rate(seconds[seconds.size() / 2]), rate(seconds.back()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t passes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : kDefaultPasses;
  const host::KeyScript walk = BenchmarkWalk(passes);
  std::vector<double> playThrough, back, forward, stepped;
  std::uint64_t shown = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    host::Replay replay(walk, {.path = render::RenderPath::Fast});
    playThrough.push_back(SecondsSince(start));
    replay.Seek(replay.Passes());
    shown = replay.Shown();
    start = Clock::now();
    replay.Seek(1);
    back.push_back(SecondsSince(start));
    start = Clock::now();
    replay.Seek(replay.Passes());
    forward.push_back(SecondsSince(start));
    replay.Seek(1);
    start = Clock::now();
    for (std::uint64_t pass = 2; pass <= kStepped + 1; ++pass) replay.Seek(pass);
    stepped.push_back(SecondsSince(start));
  }
  std::printf("Seeks in a recording of %llu passes:\n", static_cast<unsigned long long>(shown));
  Print("play-through (its length)", playThrough);
  Print("last pass to the first", back);
  Print("first pass to the last", forward);
  PrintRate("passes stepped, each composed", kStepped, stepped);
  return 0;
}
