/*
 * Feeds argument lists to the command line parser and checks the render settings that come out:
 * drawing path, thread count, and whether that count is exact or a ceiling. Expected counts come
 * from ProcessorsAvailable at run time, so the tests hold on a machine of any size. The last test
 * narrows the affinity mask of the running process, and so has to put it back.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <sstream>
#include <vector>

#include "host/cli/options.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

// Takes the list by value, as the program's name goes in front as argv[0]. The result is the
// options or an exit status; error text is copied out only when asked for.
std::variant<Options, int> Parse(std::vector<const char*> arguments, std::string* error = nullptr) {
  arguments.insert(arguments.begin(), "mazewalk");
  std::ostringstream out;
  std::ostringstream errorText;
  auto result =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, errorText);
  if (error) *error = errorText.str();
  return result;
}

TEST(RenderOptionsTest, FastOnEveryAvailableProcessorByDefault) {
  const auto parsed = Parse({});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const render::RenderSettings& settings = std::get<Options>(parsed).render;
  EXPECT_EQ(settings.path, render::RenderPath::Fast);
  EXPECT_EQ(settings.threads, ProcessorsAvailable());
}

TEST(RenderOptionsTest, ThreadsAndReferenceAreTaken) {
  const auto parsed = Parse({"--threads", "3", "--reference"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  EXPECT_EQ(std::get<Options>(parsed).render.threads, 3u);
  EXPECT_EQ(std::get<Options>(parsed).render.path, render::RenderPath::Reference);
  EXPECT_EQ(std::get<Options>(parsed).render.threadCount, render::ThreadCount::Exact);
  const auto all = Parse({"--threads=auto"});
  ASSERT_TRUE(std::holds_alternative<Options>(all));
  EXPECT_EQ(std::get<Options>(all).render.threads, ProcessorsAvailable());
  // What the system cannot start, "auto" goes without; a number asked for ends the run.
  EXPECT_EQ(std::get<Options>(all).render.threadCount, render::ThreadCount::AtMost);
}

// "auto" counts the processors of the affinity mask, so a narrower mask gives fewer threads.
TEST(RenderOptionsTest, AutoFollowsTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Picks the first processor already in the mask, as processor 0 may be outside it.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &original)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const unsigned available = ProcessorsAvailable();
  // Put back before the check, or later tests in this process would count one processor.
  ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
  EXPECT_EQ(available, 1u);
}

}  // namespace
}  // namespace host
