/*
 * Opens a key script and a run's outputs with one call and checks what comes back: both, the
 * outputs alone where no script is named, or a failure in place of either. Each test has a folder
 * of its own, made before it and removed with its contents afterwards, so whether the trace exists
 * there tells whether an output was created.
 */
#include "host/outputs/run_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace host {
namespace {

class RunFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path File(const std::string& name, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before its path is returned.
    std::ofstream(folder_ / name) << text;
    return folder_ / name;
  }

  // The process id keeps test processes running side by side out of each other's folder.
  const std::filesystem::path folder_ = std::filesystem::path(::testing::TempDir()) /
                                        ("mazewalk-run-files-" + std::to_string(getpid()));
};

TEST_F(RunFilesTest, AScriptAndTheOutputsAreOpenedTogether) {
  OutputOptions options;
  options.tracePath = (folder_ / "walk.trace").string();
  const Result<RunFiles> files = OpenRunFiles(File("walk.keys", "3 0x01\n"), options, Pace{});
  ASSERT_TRUE(files) << files.failure().message;
  ASSERT_NE(files->script, nullptr);
  EXPECT_EQ(*files->script->Next(), (KeyScriptLine{3, 0x01}));
  EXPECT_NE(files->outputs, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "walk.trace"));
}

TEST_F(RunFilesTest, NoScriptIsOpenedWhereNoneIsNamed) {
  const Result<RunFiles> files = OpenRunFiles("", OutputOptions{}, Pace{});
  ASSERT_TRUE(files) << files.failure().message;
  EXPECT_EQ(files->script, nullptr);
  EXPECT_NE(files->outputs, nullptr);
}

// The script's refusal comes first, and leaves no output behind.
TEST_F(RunFilesTest, AScriptThatCannotBeReadIsRefusedBeforeAnyOutputIsCreated) {
  OutputOptions options;
  options.tracePath = (folder_ / "walk.trace").string();
  // Only the first line is malformed, by its trailing word; the message must give its number, 1,
  // and quote it whole.
  const std::filesystem::path script = File("bad.keys", "1 0x48 up\n2 0x01\n");
  const Result<RunFiles> files = OpenRunFiles(script, options, Pace{});
  ASSERT_FALSE(files);
  EXPECT_EQ(files.failure().message,
            script.string() + ":1: expected \"PASS BYTE\", found \"1 0x48 up\"");
  EXPECT_EQ(files.failure().status, exit_status::kBadInput);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "walk.trace"));
}

}  // namespace
}  // namespace host
