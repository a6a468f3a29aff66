// The soak run: a key script of a million passes of random arrow keys, played by the real
// executable headless with a trace. Prints the peak memory of the run, its passes per second,
// and whether the trace holds every pass, each line whole and in order. A measurement to read,
// not a test: it fails only when the run or its trace is broken.
//
//   mazewalk_soak [PASSES] [FOLDER]   (1000000 passes; the files go to FOLDER, default /tmp)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint64_t kDefaultPasses = 1'000'000;
constexpr std::uint32_t kSeed = 20261222;
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kBreakBit = 0x80;
constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kArrows[] = {0x48, 0x50, 0x4B, 0x4D};  // Up, Down, Left, Right
constexpr int kLongestHold = 40;                              // passes
constexpr std::size_t kTraceFields = 9;

// Arrow keys pressed and let go at random, keypad or grey, held for 1 to 40 passes; then
// Escape, so that exactly `passes` passes are composed.
void WriteScript(const std::filesystem::path& path, std::uint64_t passes) {
  std::ofstream script(path);
  script << "# soak: random arrow keys\n";
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> arrow(0, 3);
  std::uniform_int_distribution<int> hold(1, kLongestHold);
  std::bernoulli_distribution grey(0.5);
  std::bernoulli_distribution release(0.5);
  std::uint64_t pass = 1;
  while (pass + 2 <= passes) {
    const bool prefixed = grey(random);
    std::uint8_t code = kArrows[arrow(random)];
    if (release(random)) code |= kBreakBit;
    if (prefixed) script << pass++ << " 0x" << std::hex << int{kExtendedPrefix} << std::dec << '\n';
    script << pass << " 0x" << std::hex << int{code} << std::dec << '\n';
    pass += static_cast<std::uint64_t>(hold(random));
  }
  script << passes + 1 << " 0x" << std::hex << std::setw(2) << std::setfill('0') << int{kEscape}
         << '\n';
}

struct Run {
  int status = -1;
  double seconds = 0.0;
  long peakKilobytes = 0;
};

Run RunHeadless(const std::filesystem::path& script, const std::filesystem::path& trace,
                const std::filesystem::path& output) {
  const std::string executable = MAZEWALK_EXECUTABLE;
  std::vector<std::string> words = {executable,      "--headless", "--script",
                                    script.string(), "--trace",    trace.string()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int wait = 0;
  rusage usage{};
  wait4(child, &wait, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

// The number of leading lines that are whole and numbered 1, 2, 3, ... in order.
std::uint64_t PassesInOrder(const std::filesystem::path& trace, bool& endsWhole) {
  std::ifstream file(trace, std::ios::binary);
  std::uint64_t lines = 0;
  std::string line;
  endsWhole = true;
  while (std::getline(file, line)) {
    if (file.eof()) endsWhole = false;  // no line feed after it
    std::size_t fields = 1;
    for (const char c : line) fields += c == ' ' ? 1 : 0;
    if (fields != kTraceFields || std::stoull(line) != lines + 1) break;
    ++lines;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t passes = argc > 1 ? std::stoull(argv[1]) : kDefaultPasses;
  const std::filesystem::path folder = argc > 2 ? argv[2] : "/tmp";
  const std::string stem = "mazewalk-soak-" + std::to_string(getpid());
  const std::filesystem::path script = folder / (stem + ".keys");
  const std::filesystem::path trace = folder / (stem + ".trace");
  const std::filesystem::path output = folder / (stem + ".out");
  WriteScript(script, passes);
  const Run run = RunHeadless(script, trace, output);
  bool endsWhole = false;
  const std::uint64_t inOrder = PassesInOrder(trace, endsWhole);
  const bool complete =
      run.status == 0 && inOrder == passes && endsWhole && std::filesystem::file_size(trace) > 0;
  std::string rate;
  std::getline(std::ifstream(output), rate);
  rate.erase(0, rate.find_first_not_of(' '));
  rate.erase(rate.find_last_not_of(" \r") + 1);
  std::printf(
      "soak: %llu passes in %.1f s: %.0f passes/s (the program reported %s); "
      "peak memory %.1f MiB; exit status %d; trace: %llu lines in order, %s\n",
      static_cast<unsigned long long>(passes), run.seconds,
      static_cast<double>(passes) / run.seconds, rate.c_str(),
      static_cast<double>(run.peakKilobytes) / 1024.0, run.status,
      static_cast<unsigned long long>(inOrder),
      complete ? "every pass, every line whole" : "INCOMPLETE");
  for (const auto& file : {script, trace, output}) std::filesystem::remove(file);
  return complete ? EXIT_SUCCESS : EXIT_FAILURE;
}
