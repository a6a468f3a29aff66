/*
 * Checks how a key script is read: one pass number and one byte to a line, in passes that never go
 * back, with an Escape byte (0x01) required. The parsing tests send a whole text through Read;
 * Parse then unwraps a script that must be accepted, and MessageOf gives the message of one that
 * must be refused. When the outcome is the other one, both record a failure and return an empty
 * value, so the test goes on to its own comparison. The last tests take lines from KeyScriptReader
 * one at a time.
 */
#include "host/run/key_script_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "host/common/exit_status.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

Result<KeyScript> Read(const std::string& text) {
  std::istringstream stream(text);
  return ParseKeyScript(stream, "walk.keys");
}

// A script the test expects to be accepted.
KeyScript Parse(const std::string& text) {
  Result<KeyScript> script = Read(text);
  if (!script) {
    // ADD_FAILURE and not FAIL: GoogleTest's fatal assertions return without a value, so they do
    // not compile in a function that returns one.
    ADD_FAILURE() << "refused: " << script.failure().message;
    return {};
  }
  return std::move(script).Take();
}

// The message of a refusal the test expects, which ends a run as bad input.
std::string MessageOf(const Failure& failure) {
  EXPECT_EQ(failure.status, exit_status::kBadInput) << failure.message;
  return failure.message;
}

// Takes a refusal of any result type and hands its failure to the overload above, which also
// checks the exit status.
template <typename Value>
std::string MessageOf(const Result<Value>& refused) {
  if (refused) {
    ADD_FAILURE() << "accepted";
    return {};
  }
  return MessageOf(refused.failure());
}

std::string Repeated(const std::string& text, std::uint64_t times) {
  std::string all;
  for (std::uint64_t time = 0; time < times; ++time) all += text;
  return all;
}

// Four of the eight lines carry a key. Between them they cover a decimal byte, a capital X in the
// prefix, a tab as separator and a carriage return before the line feed.
TEST(KeyScriptTest, ReadsLinesSkippingCommentsAndBlanks) {
  const KeyScript script = Parse(
      "# hold Up for a while\n"
      "\n"
      "1 0x48\n"
      "   \t\n"
      "  # indented comment\n"
      "40 200\n"
      "41 0X4d\r\n"
      "90\t0x01\n");
  EXPECT_THAT(script.lines, ElementsAre(KeyScriptLine{1, 0x48}, KeyScriptLine{40, 200},
                                        KeyScriptLine{41, 0x4D}, KeyScriptLine{90, 0x01}));
}

// An equal pass number is accepted and only a smaller one refused. The order within a pass
// matters, since a prefix such as 0xE0 must reach the keyboard before its key.
TEST(KeyScriptTest, LinesMayShareAPassAndKeepTheirOrder) {
  const KeyScript script = Parse("1 0xE0\n1 0x48\n7 0xC8\n7 0x4D\n7 0xCD\n9 0x01\n");
  EXPECT_THAT(script.lines,
              ElementsAre(KeyScriptLine{1, 0xE0}, KeyScriptLine{1, 0x48}, KeyScriptLine{7, 0xC8},
                          KeyScriptLine{7, 0x4D}, KeyScriptLine{7, 0xCD}, KeyScriptLine{9, 0x01}));
}

// The last pass number is 2^64 - 2, one below the largest 64-bit value, so a reader that went
// through a signed or narrower type would fail here.
TEST(KeyScriptTest, AcceptsTheWholeByteRangeAndLargePasses) {
  const KeyScript script = Parse("1 0\n2 255\n3 0xff\n18446744073709551614 1\n");
  EXPECT_THAT(script.lines,
              ElementsAre(KeyScriptLine{1, 0}, KeyScriptLine{2, 255}, KeyScriptLine{3, 255},
                          KeyScriptLine{18446744073709551614u, 1}));
}

// The two parts of the message are matched apart, as its start and as a piece of the rest, so the
// wording around the complaint can change without breaking a case.
struct BadScript {
  const char* text;
  const char* location;  // where the message points
  const char* complaint;
};

class KeyScriptErrorTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(KeyScriptErrorTest, NamesFileLineAndFault) {
  const BadScript& bad = GetParam();
  const std::string message = MessageOf(Read(bad.text));
  EXPECT_THAT(message, StartsWith(bad.location)) << bad.text;
  EXPECT_THAT(message, HasSubstr(bad.complaint)) << bad.text;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KeyScriptErrorTest,
    ::testing::Values(BadScript{"1 0x48\n# c\n2 0x4D\n1 0x01\n",
                                "walk.keys:4: ", "comes before pass 2"},
                      BadScript{"5 0x48\n4 0x01\n", "walk.keys:2: ", "comes before pass 5"},
                      BadScript{"0 0x01\n", "walk.keys:1: ", "start at 1"},
                      BadScript{"1 256\n2 0x01\n", "walk.keys:1: ", "out of range"},
                      BadScript{"1 0x100\n2 0x01\n", "walk.keys:1: ", "out of range"},
                      BadScript{"1 -1\n2 0x01\n", "walk.keys:1: ", "neither"},
                      BadScript{"1 0x\n2 0x01\n", "walk.keys:1: ", "neither"},
                      BadScript{"1 0x4g\n2 0x01\n", "walk.keys:1: ", "neither"},
                      BadScript{"x1 0x48\n2 0x01\n", "walk.keys:1: ", "not a decimal"},
                      BadScript{"\n\n1\n2 0x01\n", "walk.keys:3: ", "PASS BYTE"},
                      BadScript{"1 0x48 # up\n2 0x01\n", "walk.keys:1: ", "PASS BYTE"},
                      BadScript{"99999999999999999999 1\n", "walk.keys:1: ", "too large"},
                      BadScript{"1 0x48\n5 0x81\n# end\n\n", "walk.keys:2: ", "Escape"},
                      BadScript{"", "walk.keys:1: ", "Escape"},
                      BadScript{"# only a comment\n", "walk.keys:1: ", "Escape"}),
    testing_support::NameEachCaseBy([](const BadScript& c) { return std::string(c.text); }));

// The text is a std::string because it may hold NUL bytes, and each case has a name of its own
// because such text makes a poor test name.
struct UnreadableScript {
  const char* name;
  std::string text;
  std::string message;  // the whole message
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const UnreadableScript& script, std::ostream* out) {
  *out << script.name;
}

class UnreadableScriptTest : public ::testing::TestWithParam<UnreadableScript> {};

// Input comes back as a short excerpt with every byte that is not printable ASCII escaped.
TEST_P(UnreadableScriptTest, GetsAShortEscapedMessage) {
  EXPECT_EQ(MessageOf(Read(GetParam().text)), GetParam().message);
}

// The excerpt of the huge line stops after 40 characters: "1 " and 38 of the ten million x. The
// NUL case passes its length, as a string built from the bare literal would end at the NUL. In the
// invalid UTF-8, 0x28 is a plain "(" and so stays unescaped. The byte-order mark is a literal of
// its own because a hex escape would take the digit 2 after it as part of its number. The last
// case goes one line over the limit of a pass, and is refused at that line, 65537.
INSTANTIATE_TEST_SUITE_P(
    Inputs, UnreadableScriptTest,
    ::testing::Values(
        UnreadableScript{"HugeLine", "1 " + std::string(10'000'000, 'x') + "\n",
                         "walk.keys:1: the line is longer than 4096 bytes: \"1 " +
                             std::string(38, 'x') + "\"..."},
        UnreadableScript{"NulInTheByte", std::string("1 0x4\0\n2 0x01\n", 13),
                         "walk.keys:1: byte \"0x4\\0\" is neither 0x-hexadecimal nor decimal"},
        UnreadableScript{"InvalidUtf8", "\xC3\x28 0x48\n",
                         "walk.keys:1: pass \"\\xc3(\" is not a decimal number"},
        UnreadableScript{"QuotesAndBackslashes", "\"1\\\"\n",
                         "walk.keys:1: expected \"PASS BYTE\", found \"\\\"1\\\\\\\"\""},
        UnreadableScript{"CarriageReturnsAlone", "1 0x48\r41 0xC8\r60 0x01\r",
                         "walk.keys:1: a carriage return inside the line: lines must end in a line "
                         "feed (LF or CR LF), not in a carriage return alone"},
        UnreadableScript{"CarriageReturnsAloneAfterAComment", "# walk\r1 0x01\r",
                         "walk.keys:1: a carriage return inside the line: lines must end in a line "
                         "feed (LF or CR LF), not in a carriage return alone"},
        UnreadableScript{"Utf16",
                         "\xFF\xFE"
                         "1\0 \0"
                         "1\0\n\0",
                         "walk.keys:1: the script is UTF-16 text (it starts with a UTF-16 "
                         "byte-order mark); save it as UTF-8 or ASCII"},
        UnreadableScript{"ByteOrderMarkNotAtTheStart",
                         "1 0x48\n\xEF\xBB\xBF"
                         "2 0x01\n",
                         "walk.keys:2: pass \"\\xef\\xbb\\xbf2\" is not a decimal number"},
        UnreadableScript{"OnePassForEver", Repeated("1 0x48\n", kMostLinesOfAPass + 1),
                         "walk.keys:65537: pass 1 has more than 65536 lines; a pass takes at most "
                         "65536 bytes"}),
    testing_support::NameEachCaseBy([](const UnreadableScript& c) { return c.name; }));

// The mark is dropped only at the very start of the text. The second script shows that a comment
// right behind it is still seen as a comment.
TEST(KeyScriptTest, AcceptsAUtf8ByteOrderMark) {
  EXPECT_THAT(Parse("\xEF\xBB\xBF"
                    "1 0x48\r\n2 0x01\r\n")
                  .lines,
              ElementsAre(KeyScriptLine{1, 0x48}, KeyScriptLine{2, 0x01}));
  EXPECT_THAT(Parse("\xEF\xBB\xBF# comment\n2 0x01\n").lines, ElementsAre(KeyScriptLine{2, 0x01}));
}

// The # and 4095 dashes make 4096 bytes, exactly the limit, so the line feed is not counted.
TEST(KeyScriptTest, ALongCommentWithinTheLimitIsSkipped) {
  EXPECT_THAT(Parse("#" + std::string(4095, '-') + "\n2 0x01\n").lines,
              ElementsAre(KeyScriptLine{2, 0x01}));
}

TEST(KeyScriptTest, DirectoryIsRefusedAsADirectory) {
  const std::string folder = ::testing::TempDir();
  EXPECT_EQ(MessageOf(OpenKeyScript(folder)), folder + ": is a directory, not a key script");
}

TEST(KeyScriptTest, MissingFileIsRefusedWithItsName) {
  EXPECT_THAT(MessageOf(OpenKeyScript("/nonexistent/walk.keys")),
              StartsWith("/nonexistent/walk.keys: "));
}

// The limit is for one pass and not for the script: 65536 lines in pass 1 and the Escape in pass 2
// make 65537 lines.
TEST(KeyScriptTest, AsManyLinesAsAPassTakesAreAccepted) {
  EXPECT_EQ(Parse(Repeated("1 0x48\n", kMostLinesOfAPass) + "2 0x01\n").lines.size(),
            kMostLinesOfAPass + 1);
}

// A script without end: "1 0x48", "2 0x48", ... for ever.
class EndlessScript final : public std::streambuf {
 public:
  std::uint64_t LinesGiven() const { return lines_; }

 protected:
  // The stream buffer calls this when its get area is used up. Each call makes one whole line the
  // new get area, so lines_ counts the lines the reader has asked for. The area points into line_,
  // which must stay unchanged until the next call.
  int_type underflow() override {
    line_ = std::to_string(++lines_) + " 0x48\n";
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  std::string line_;
  std::uint64_t lines_ = 0;
};

// The reader gives each line as it is read, and reads no further than the line it gives.
TEST(KeyScriptReaderTest, ReadsAScriptWithoutEndAsItGoes) {
  EndlessScript text;
  KeyScriptReader reader(text, "endless.keys");
  // More lines than the 65536 a single pass may have, which is fine as each has its own pass.
  for (std::uint64_t pass = 1; pass <= 100'000; ++pass) {
    const NextKeyScriptLine line = reader.Next();
    ASSERT_TRUE(line) << line.failure().message;
    ASSERT_EQ(*line, (KeyScriptLine{pass, 0x48}));
    // One line of slack lets the reader look at the start of the next line: after pass 1 at most
    // two lines may have been asked for.
    ASSERT_LE(text.LinesGiven(), pass + 1);
  }
}

// Faults and the end are found where the reader gets to them, with the file's name and line.
TEST(KeyScriptReaderTest, FindsFaultsWhereItReachesThem) {
  // The two good lines are given before the fault is met, where parsing the whole text would give
  // only the failure.
  std::stringbuf text("1 0x48\n# comment\n2 0x4D\n1 0x01\n");
  KeyScriptReader reader(text, "walk.keys");
  EXPECT_EQ(*reader.Next(), (KeyScriptLine{1, 0x48}));
  EXPECT_EQ(*reader.Next(), (KeyScriptLine{2, 0x4D}));
  EXPECT_EQ(MessageOf(reader.Next()), "walk.keys:4: pass 1 comes before pass 2");
}

}  // namespace
}  // namespace host
