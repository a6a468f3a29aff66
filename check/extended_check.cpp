// The differential checker of the software extended format: every operation of the numeric
// model on operands drawn by class, computed by the software format and by the x87, compared
// bit for bit. Exit status 0 only when every result agrees.
//
//   mazewalk_extended_check [--rounds N] [--seed S]
//
// Each round checks every operation `weight` times (see operations.cpp); the test suite runs a
// few seconds' worth, --rounds 10000000 runs for hours.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check/operations.h"

namespace {

constexpr int kShownDifferences = 5;

struct Options {
  std::uint64_t rounds = 20000;
  std::uint64_t seed = 20240601;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[i + 1], &end, 10);
    if (*end != '\0') return false;
    if (name == "--rounds") {
      options.rounds = value;
    } else if (name == "--seed") {
      options.seed = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

struct Tally {
  std::uint64_t checked = 0;
  std::uint64_t differences = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--seed S]\n", argv[0]);
    return 2;
  }
  check::SetX87ArithmeticMode();
  const auto operations = check::Operations();
  std::vector<Tally> tallies(operations.size());
  check::OperandSource source(options.seed);
  const auto start = std::chrono::steady_clock::now();
  std::string difference;
  for (std::uint64_t round = 0; round < options.rounds; ++round) {
    for (std::size_t i = 0; i < operations.size(); ++i) {
      for (int draw = 0; draw < operations[i].weight; ++draw) {
        ++tallies[i].checked;
        if (operations[i].check(source, difference)) continue;
        if (++tallies[i].differences <= kShownDifferences) {
          std::printf("DIFFERENT %.*s: %s\n", static_cast<int>(operations[i].name.size()),
                      operations[i].name.data(), difference.c_str());
        }
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::uint64_t checked = 0;
  std::uint64_t differences = 0;
  std::printf("%-32s %14s %11s\n", "operation", "operand sets", "different");
  for (std::size_t i = 0; i < operations.size(); ++i) {
    std::printf("%-32.*s %14llu %11llu\n", static_cast<int>(operations[i].name.size()),
                operations[i].name.data(), static_cast<unsigned long long>(tallies[i].checked),
                static_cast<unsigned long long>(tallies[i].differences));
    checked += tallies[i].checked;
    differences += tallies[i].differences;
  }
  std::printf(
      "%zu operations, %llu operand sets checked against the x87 in %.1f s (seed %llu): "
      "%llu different\n",
      operations.size(), static_cast<unsigned long long>(checked), seconds,
      static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(differences));
  return differences == 0 ? 0 : 1;
}
