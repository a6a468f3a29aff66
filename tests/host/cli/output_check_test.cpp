/*
 * Checks that CheckOutputs turns down output paths that would overwrite the script or each other,
 * or that cannot be written, and that it leaves the folder as it was. Each table case gets a fresh
 * folder, which SetUp makes the current one so that the cases can use short relative names;
 * TearDown goes back before it deletes. The test fills an Options from the case, runs the check,
 * and compares the exit status and message with the expected ones. A second fixture repeats the
 * comparison of names in a folder too deep for absolute paths. The current folder belongs to the
 * whole process, so these tests cannot run side by side in threads.
 */
#include "host/cli/output_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/folder_names.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

// One row of the table, filled by position. An empty path means that the output is not asked for.
// The last three paths have defaults, so rows that don't use them can stop after the message.
struct Outputs {
  // Serves as the test's name and as part of its folder's name, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::string script;
  std::string trace;
  std::string screenshot;
  // nullopt means that the check accepts the paths; otherwise this is the exit status that Report
  // gives for the failure.
  std::optional<int> status;
  std::string message;  // the whole of standard error
  std::string record = "";
  std::string statsJson = "";
  std::string capture = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const Outputs& outputs, std::ostream* out) {
  *out << outputs.name;
}

// Every case runs in a folder holding the script walk.keys, a link to it, a second name (hard
// link) of it, a folder and a FIFO.
class OutputCheckTest : public ::testing::TestWithParam<Outputs> {
 protected:
  void SetUp() override {
    // The process id and the case name keep apart test processes that run at the same time.
    folder_ = ::testing::TempDir() + "mazewalk-outputs-" + std::to_string(getpid()) + "-" +
              GetParam().name;
    // A crashed run may have left a folder under the same process id, and its files would upset
    // the setup below.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "folder");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // hard link, which needs an existing file, is made.
    std::ofstream(folder_ / "walk.keys") << "1 0x01\n";
    // The target is relative to the link's own folder, so it resolves to the walk.keys beside it.
    std::filesystem::create_symlink("walk.keys", folder_ / "link.keys");
    std::filesystem::create_hard_link(folder_ / "walk.keys", folder_ / "second.keys");
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0644), 0);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // Step out before deleting, so that the process is not left in a folder that no longer exists.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  std::vector<std::string> Names() const { return testing_support::FolderNames(folder_); }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

TEST_P(OutputCheckTest, RefusesBeforeTheRunWhatWouldLoseAFileOrFailAtTheEnd) {
  Options options;
  options.headless = true;
  options.scriptPath = GetParam().script;
  options.outputs.tracePath = GetParam().trace;
  options.outputs.screenshotPath = GetParam().screenshot;
  options.outputs.recordPath = GetParam().record;
  options.outputs.statsJsonPath = GetParam().statsJson;
  options.outputs.capturePath = GetParam().capture;
  // Taken before the check so that a probe file left behind, or a file removed, shows up in the
  // comparison at the end.
  const std::vector<std::string> before = Names();
  std::ostringstream error;
  const Result<void> checked = CheckOutputs(options);
  // Report runs only on a failure: it writes the message to error and returns the status. On
  // success error stays empty, which the next expectation relies on.
  EXPECT_EQ(checked ? std::nullopt : std::optional(Report(error, checked.failure())),
            GetParam().status);
  EXPECT_EQ(error.str(), GetParam().message);
  EXPECT_EQ(Names(), before);  // the check creates nothing and leaves nothing behind
}

// Expected for paths that clash or name the wrong kind of file; the other status is for a file
// that cannot be created, such as one in a missing folder.
constexpr int kBadInput = 2;
constexpr int kOutputFailed = 4;

// Clashes go by the file and not by its spelling: folder/../second.keys is a hard link of the
// script, and link.keys leads to it. "out" and "./out" must clash although neither exists yet, so
// there is no file to compare. A FIFO is fine for the trace but not for the screenshot, and
// several outputs may share /dev/null, where nothing can be replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputCheckTest,
    ::testing::Values(
        Outputs{"AllApart", "walk.keys", "walk.trace", "walk.png", std::nullopt, ""},
        Outputs{"NoOutputs", "walk.keys", "", "", std::nullopt, ""},
        Outputs{"TraceOverTheScript", "walk.keys", "walk.keys", "", kBadInput,
                "mazewalk: --trace and --script name the same file (walk.keys): the trace would "
                "replace the key script\n"},
        Outputs{"TraceOverTheScriptByAnotherName", "walk.keys", "folder/../second.keys", "",
                kBadInput,
                "mazewalk: --trace and --script name the same file (folder/../second.keys): the "
                "trace would replace the key script\n"},
        Outputs{"ScreenshotOverTheScriptThroughALink", "walk.keys", "", "link.keys", kBadInput,
                "mazewalk: --screenshot and --script name the same file (link.keys): the "
                "screenshot would replace the key script\n"},
        Outputs{"TraceAndScreenshotOnOneNewFile", "walk.keys", "out", "./out", kBadInput,
                "mazewalk: --screenshot and --trace name the same file (./out): the screenshot "
                "would replace the trace\n"},
        Outputs{"TraceIntoAFolder", "walk.keys", "folder", "", kBadInput,
                "mazewalk: folder: is a directory\n"},
        Outputs{"TraceIntoAFifo", "walk.keys", "fifo", "", std::nullopt, ""},
        Outputs{"ScreenshotOverAFifo", "walk.keys", "", "fifo", kBadInput,
                "mazewalk: fifo: is a FIFO, not a regular file\n"},
        Outputs{"ScreenshotInAMissingFolder", "walk.keys", "", "missing/walk.png", kOutputFailed,
                "mazewalk: missing/walk.png: cannot create: No such file or directory\n"},
        Outputs{"RecordingOverTheScript", "walk.keys", "", "", kBadInput,
                "mazewalk: --record and --script name the same file (walk.keys): the recording "
                "would replace the key script\n",
                "walk.keys"},
        Outputs{"CaptureOverTheTrace", "walk.keys", "run.gif", "", kBadInput,
                "mazewalk: --capture and --trace name the same file (run.gif): the capture would "
                "replace the trace\n",
                "", "", "run.gif"},
        Outputs{"FiguresIntoAFolder", "walk.keys", "", "", kBadInput,
                "mazewalk: folder: is a directory\n", "", "folder"},
        Outputs{"TwoStreamsIntoTheNullDevice", "walk.keys", "/dev/null", "", std::nullopt, "",
                "/dev/null", "/dev/null"},
        Outputs{"WindowRunWithoutAScript", "", "walk.trace", "walk.png", std::nullopt, "",
                "walk.keys.new", "figures.json", "walk.gif"}),
    testing_support::NameEachCaseBy([](const Outputs& c) { return c.name; }));

// A folder deeper than PATH_MAX has no absolute name that the system resolves (realpath gives
// up): names are still told apart, and names of one file still clash.
class DeepFolderTest : public ::testing::Test {
 protected:
  // 24 levels of 200 characters plus a slash make 24 * 201 = 4824 characters, above the 4096 of
  // PATH_MAX on Linux, while each single name stays under the usual limit of 255.
  static constexpr int kLevels = 24;
  const std::string level_ = std::string(200, 'd');

  void SetUp() override {
    previous_ = std::filesystem::current_path();
    top_ = ::testing::TempDir() + "mazewalk-deep-" + std::to_string(getpid());
    std::filesystem::remove_all(top_);
    std::filesystem::create_directory(top_);
    std::filesystem::current_path(top_);
    for (int level = 0; level < kLevels; ++level) {
      // Each folder is made and entered by its short relative name, since one call with the full
      // path would fail as too long.
      ASSERT_EQ(mkdir(level_.c_str(), 0755), 0);
      ASSERT_EQ(chdir(level_.c_str()), 0);
    }
    // Guards the premise: where PATH_MAX is larger, the fixture fails here instead of passing
    // without testing a deep folder.
    ASSERT_GT(std::filesystem::current_path().string().size(), std::size_t{PATH_MAX});
    std::ofstream("walk.keys") << "1 0x01\n";
  }
  // Level by level, relative names only: the deepest have no name short enough otherwise.
  void TearDown() override {
    // rmdir removes only empty folders, so the file in the deepest one has to go first.
    unlink("walk.keys");
    for (int level = 0; level < kLevels; ++level) {
      ASSERT_EQ(chdir(".."), 0);
      ASSERT_EQ(rmdir(level_.c_str()), 0);
    }
    std::filesystem::current_path(previous_);
    // After the loop top_ is empty, so a plain remove is enough, and its own path is short.
    std::filesystem::remove(top_);
  }

  std::filesystem::path previous_;
  std::filesystem::path top_;
};

TEST_F(DeepFolderTest, TellsNamesApartWithoutAnAbsoluteName) {
  struct Case {
    std::string trace;
    std::string record;
    std::string message;  // empty: accepted
  };
  for (const Case& c : {Case{"walk.trace", "walk.record", ""}, Case{"walk.trace", "", ""},
                        Case{"./walk.keys", "",
                             "--trace and --script name the same file (./walk.keys): the "
                             "trace would replace the key script"},
                        Case{"out", "./out",
                             "--record and --trace name the same file (./out): the recording "
                             "would replace the trace"}}) {
    Options options;
    options.headless = true;
    options.scriptPath = "walk.keys";
    options.outputs.tracePath = c.trace;
    options.outputs.recordPath = c.record;
    const Result<void> checked = CheckOutputs(options);
    // The message is read straight from the failure, so it lacks the "mazewalk: " prefix and the
    // line feed that the table above expects from Report.
    EXPECT_EQ(checked ? "" : checked.failure().message, c.message) << c.trace << " " << c.record;
  }
}

}  // namespace
}  // namespace host
