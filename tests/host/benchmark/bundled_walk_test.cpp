/*
 * Checks the search for the walk that the benchmark plays: an ordered list of places is tried, and
 * the first one with something in it decides the outcome. A missing file lets the search go on,
 * while an unsuitable one ends it with a failure. The fixture builds a folder of its own for each
 * test with both parent directories but no walk, and the tests then fill one place or both.
 * Failures are compared by their full message and by status 70.
 */
#include "host/benchmark/private/bundled_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fifo_ends.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

// A folder standing for the program's: the walk's two places in it, the first one what the
// case puts there.
class BundledWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder; the removal below clears what an interrupted run with the same id may have
    // left.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("mazewalk-bundled-walk-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "data");
    // The order here is the order of the search: share comes before data.
    places_ = {folder_ / "share" / "benchmark.keys", folder_ / "data" / "benchmark.keys"};
    std::filesystem::create_directories(places_[0].parent_path());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::vector<std::filesystem::path> places_;
};

TEST_F(BundledWalkTest, TheFirstPlaceThatHoldsItGivesTheWalkAndItsHash) {
  // The stream is a temporary, so the file is closed and its text written out by the end of the
  // statement, before the load reads it.
  std::ofstream(places_[1]) << "# a walk\n1 0x48\n3 0x01\n";
  const Result<BundledWalk> walk = LoadBundledWalk(places_);
  ASSERT_TRUE(walk) << walk.failure().message;
  // The comment line gives no entry; the other two become a number and a key byte each.
  EXPECT_EQ(walk->script.lines, (std::vector<KeyScriptLine>{{1, 0x48}, {3, 0x01}}));
  EXPECT_EQ(walk->hash.size(), 16u);

  // The second place still holds its walk, so a different script and hash show that the first
  // place wins when both are filled.
  std::ofstream(places_[0]) << "2 0x01\n";
  const Result<BundledWalk> first = LoadBundledWalk(places_);
  ASSERT_TRUE(first) << first.failure().message;
  EXPECT_EQ(first->script.lines, (std::vector<KeyScriptLine>{{2, 0x01}}));
  EXPECT_NE(first->hash, walk->hash);
}

TEST_F(BundledWalkTest, NoWalkSaysWhereItLooked) {
  const Result<BundledWalk> walk = LoadBundledWalk(places_);
  ASSERT_FALSE(walk);
  EXPECT_EQ(walk.failure().message, "--benchmark: the walk it plays is not installed (looked for " +
                                        places_[0].string() + ", " + places_[1].string() + ")");
  EXPECT_EQ(walk.failure().status, 70);
}

// The walk is a regular file of a bounded size: anything else in its place is refused, named,
// unread (a FIFO would hold the benchmark until someone wrote to it, a device such as /dev/zero
// would be read without end), and not passed over for the next place.
struct BadPlaceCase {
  const char* name;
  // A plain function pointer, so the lambdas given for it cannot capture anything; what they need
  // comes in through the place.
  void (*make)(const std::filesystem::path& place);
  const char* refusal;
};

class BundledWalkBadPlaceTest : public BundledWalkTest,
                                public ::testing::WithParamInterface<BadPlaceCase> {};

TEST_P(BundledWalkBadPlaceTest, IsRefusedUnread) {
  // A good walk waits in the second place. Were the bad first place merely skipped, the load would
  // succeed and the test would fail.
  std::ofstream(places_[1]) << "1 0x01\n";
  GetParam().make(places_[0]);
  // Made once the place exists, and kept until the end of the test so that it spans the load.
  const testing_support::FifoEnds ends(places_[0]);
  const Result<BundledWalk> walk = LoadBundledWalk(places_);
  ASSERT_FALSE(walk);
  EXPECT_EQ(walk.failure().message, "--benchmark: " + places_[0].string() + GetParam().refusal);
  EXPECT_EQ(walk.failure().status, 70);
}

INSTANTIATE_TEST_SUITE_P(
    Places, BundledWalkBadPlaceTest,
    ::testing::Values(BadPlaceCase{"a directory",
                                   [](const std::filesystem::path& place) {
                                     std::filesystem::create_directory(place);
                                   },
                                   ": is a directory, not a regular file"},
                      BadPlaceCase{"a FIFO",
                                   [](const std::filesystem::path& place) {
                                     ASSERT_EQ(mkfifo(place.c_str(), 0644), 0);
                                   },
                                   ": is a FIFO, not a regular file"},
                      BadPlaceCase{"a link to /dev/null",
                                   [](const std::filesystem::path& place) {
                                     // The refusal speaks of a device, not of a link: what counts
                                     // is the file the link leads to.
                                     std::filesystem::create_symlink("/dev/null", place);
                                   },
                                   ": is a device, not a regular file"},
                      BadPlaceCase{"a file larger than a walk goes",
                                   [](const std::filesystem::path& place) {
                                     std::string text;
                                     // The shift binds before the comparison, so the limit is
                                     // 1048576. Lines of 29 bytes are added until the text passes
                                     // it, at 36158 lines or 1048582 bytes; the final key line
                                     // then makes the file 1048589 bytes long.
                                     while (text.size() <= 1 << 20)
                                       text += "# a comment line of the walk\n";
                                     std::ofstream(place) << text << "1 0x01\n";
                                   },
                                   ": is larger than 1048576 bytes, more than a walk holds"}),
    testing_support::NameEachCaseBy([](const BadPlaceCase& c) { return std::string(c.name); }));

}  // namespace
}  // namespace host
