/*
 * Checks how command-line arguments become the window settings, and which ones are refused. Most
 * tests go through Parse, which runs the real ParseCommandLine and yields either the filled
 * Options or an int status, so each test checks which of the two it holds before reading it.
 * ParseWindowSize is also called directly, for the limits and spellings of a size.
 */
#include "host/window/window_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "host/cli/options.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

// Puts the program name in front, where argv[0] belongs, so that callers list only the options.
// The error text is copied out only when a caller asks for it.
std::variant<Options, int> Parse(std::vector<const char*> arguments, std::string* error = nullptr) {
  arguments.insert(arguments.begin(), "mazewalk");
  std::ostringstream out;
  std::ostringstream errors;
  auto result = ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, errors);
  if (error != nullptr) *error = errors.str();
  return result;
}

TEST(WindowOptionsTest, DefaultsAreSharpWindowedHere) {
  const auto parsed = Parse({});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const WindowOptions& window = std::get<Options>(parsed).window;
  EXPECT_EQ(window.scaling, Scaling::Sharp);
  EXPECT_FALSE(window.fullscreen);
  EXPECT_EQ(window.size, std::nullopt);
  EXPECT_TRUE(window.screenshotDirectory.empty());
}

TEST(WindowOptionsTest, EachOptionFillsItsField) {
  const auto parsed = Parse(
      {"--scaling", "integer", "--fullscreen", "--window", "1100x500", "--screenshot-dir", "."});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const WindowOptions& window = std::get<Options>(parsed).window;
  EXPECT_EQ(window.scaling, Scaling::Integer);
  EXPECT_TRUE(window.fullscreen);
  EXPECT_EQ(window.size, (PixelSize{1100, 500}));
  EXPECT_EQ(window.screenshotDirectory, ".");
  // Also covers the form with an equals sign. The scale multiplies a 320x240 picture: 3 x 320 =
  // 960 and 3 x 240 = 720.
  const auto scaled = Parse({"--scale=3", "--scaling=nearest"});
  ASSERT_TRUE(std::holds_alternative<Options>(scaled));
  EXPECT_EQ(std::get<Options>(scaled).window.size, (PixelSize{960, 720}));
  EXPECT_EQ(std::get<Options>(scaled).window.scaling, Scaling::Nearest);
}

// Given twice, a size is refused for that, whether or not one of its values is bad.
TEST(WindowOptionsTest, ASizeGivenTwiceIsRefusedAsSuch) {
  for (const char* option : {"--window", "--scale"}) {
    // "0" is bad for both options, while "640x480" is a good --window value and a bad --scale one.
    // The same message is expected for all four pairs, so the count must be reported ahead of any
    // complaint about a value.
    for (const char* bad : {"0", "640x480"}) {
      std::string error;
      const auto parsed = Parse({option, bad, option, bad}, &error);
      ASSERT_TRUE(std::holds_alternative<int>(parsed)) << option << " " << bad;
      EXPECT_EQ(std::get<int>(parsed), 2);
      EXPECT_EQ(error, "mazewalk: " + std::string(option) +
                           ": At Most 1 required but received 2 (see --help)\n");
    }
  }
}

// Both limits are inclusive: 320x240 and 8192x8192 pass, while 319 or 8193 fails. Only plain
// decimal digits around one "x" count, so signs and spaces are refused, and so is "0x280x480",
// although 0x280 is 640 in hexadecimal.
TEST(WindowOptionsTest, WindowSizesParseCountsFromTheSmallestWindowToTheLargest) {
  EXPECT_EQ(ParseWindowSize("320x240"), (PixelSize{320, 240}));
  EXPECT_EQ(ParseWindowSize("1600x1200"), (PixelSize{1600, 1200}));
  EXPECT_EQ(ParseWindowSize("319x240"), std::nullopt);
  EXPECT_EQ(ParseWindowSize("x240"), std::nullopt);
  EXPECT_EQ(ParseWindowSize("640x-480"), std::nullopt);
  EXPECT_EQ(ParseWindowSize("640 x 480"), std::nullopt);
  EXPECT_EQ(ParseWindowSize("+640x480"), std::nullopt);
  EXPECT_EQ(ParseWindowSize("0x280x480"), std::nullopt);
  EXPECT_EQ(ParseWindowSize("8192x8192"), (PixelSize{8192, 8192}));
  EXPECT_EQ(ParseWindowSize("8193x600"), std::nullopt);
  EXPECT_EQ(ParseWindowSize("800x8193"), std::nullopt);
}

}  // namespace
}  // namespace host
