/*
 * Checks number formatting and the text console against exact strings, pixels and cursor
 * positions. The formatting cases call the formatter alone, while the console cases run on a
 * machine in graphics mode and read the results back from display memory, comparing cells with the
 * font's glyphs. Text takes one of two routes, drawn on the screen and echoed to the host, or
 * redirected to the host's output, and the cases check that the other route stays empty. Rows are
 * painted in known colours beforehand, so that a later read shows which were overwritten, moved or
 * left alone.
 */
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/bios.h"
#include "pc/font.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_names.h"

namespace runtime {
using namespace pc;  // the machine under the services
namespace {

struct FormatCase {
  float value;
  const char* text;
};

class NumberFormatTest : public ::testing::TestWithParam<FormatCase> {};

// The expected text has a leading blank or minus sign but no trailing blank; that one is added
// when the console prints the number.
TEST_P(NumberFormatTest, FormatsLikeTheConsole) {
  EXPECT_EQ(FormatNumber(GetParam().value), GetParam().text);
}

// Values are rounded to seven significant digits: 1234567.5 gives 1234568. Plain notation holds
// while the rounded value needs at most seven integer digits or seven decimal places, so 1e-7
// stays plain, while 1.5e-7 would need eight places and takes an exponent.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberFormatTest,
    ::testing::Values(FormatCase{48.78049f, " 48.78049"}, FormatCase{123.4567f, " 123.4567"},
                      FormatCase{51.2f, " 51.2"}, FormatCase{-3.5f, "-3.5"},
                      FormatCase{0.05f, " .05"}, FormatCase{0.5f, " .5"},
                      FormatCase{1.0f / 3.0f, " .3333333"}, FormatCase{2.0f / 3.0f, " .6666667"},
                      FormatCase{1234567.0f, " 1234567"}, FormatCase{1234567.5f, " 1234568"},
                      FormatCase{1200000.0f, " 1200000"}, FormatCase{12345678.0f, " 1.234568E+07"},
                      FormatCase{1e7f, " 1E+07"}, FormatCase{0.00001f, " .00001"},
                      FormatCase{0.0000001f, " .0000001"}, FormatCase{1.5e-7f, " 1.5E-07"},
                      FormatCase{1.2345e-5f, " 1.2345E-05"}, FormatCase{2.5e10f, " 2.5E+10"},
                      FormatCase{-1e-10f, "-1E-10"},
                      // Both zeros, and a float just below 1e-20 whose seventh-digit carry runs
                      // out of the first digit.
                      FormatCase{0.0f, " 0"}, FormatCase{-0.0f, " 0"}, FormatCase{1e-20f, " 1E-20"},
                      FormatCase{-12.0f, "-12"}, FormatCase{3.4028235e38f, " 3.402823E+38"}),
    testing_support::NameEachCaseBy([](const FormatCase& c) {
      // Nine significant digits are enough to tell any two different finite floats apart, so close
      // values keep distinct labels.
      char text[32];
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(c.value));
      return std::string(text);
    }));

// A console over the graphics mode, as SetDisplayMode leaves it.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : console(machine, host) {
    bios::SetVideoMode(machine, kGraphicsMode);
    console.Reset(ConsoleState{});
  }

  std::uint8_t Pixel(int x, int y) {
    return machine.Peek(kDisplaySegment, static_cast<std::uint16_t>(y * kScreenWidth + x));
  }

  // Every pixel of text row `row` (1-based) set to `colour`.
  void PaintTextRow(int row, std::uint8_t colour) {
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
      for (int x = 0; x < kScreenWidth; ++x)
        machine.Poke(kDisplaySegment, static_cast<std::uint16_t>(y * kScreenWidth + x), colour);
    }
  }

  bool TextRowIs(int row, std::uint8_t colour) {
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (Pixel(x, y) != colour) return false;
      }
    }
    return true;
  }

  // Whether cell (row, column) shows `character` in colour 15 on colour 0.
  bool CellShows(int row, int column, char character) {
    // Plain char may be signed; the cast keeps codes above 127 from turning negative.
    const Glyph& glyph = GlyphOf(static_cast<unsigned char>(character));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Bit 7 of a glyph row is its leftmost pixel, so x = 0 shifts by 7 and x = 7 by 0.
        const bool lit = (glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
        if (Pixel((column - 1) * 8 + x, (row - 1) * 8 + y) != (lit ? 15 : 0)) return false;
      }
    }
    return true;
  }

  Machine machine;
  testing_support::FakeHost host{machine};
  Console console;
};

TEST_F(ConsoleTest, PrintsTheRateAtTheTopLeftAndEndsTheLine) {
  // A non-zero background makes the blanks provable: they must be drawn as colour 0, not merely
  // skipped.
  PaintTextRow(1, 9);
  console.SetCursor(1, 1);
  console.PrintNumber(48.78049f);

  const std::string shown = " 48.78049 ";
  for (int column = 1; column <= 10; ++column) {
    EXPECT_TRUE(CellShows(1, column, shown[static_cast<std::size_t>(column - 1)])) << column;
  }
  // The blank cells at both ends are entirely colour 0; the cell after them is untouched.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(x, y), 0);
      EXPECT_EQ(Pixel(72 + x, y), 0);
    }
  }
  EXPECT_EQ(Pixel(80, 0), 9);
  EXPECT_EQ(console.State().cursorRow, 2);
  EXPECT_EQ(console.State().cursorColumn, 1);
  EXPECT_EQ(host.consoleEcho, " 48.78049 \n");
  EXPECT_TRUE(host.output.empty());
}

TEST_F(ConsoleTest, EndsTheLineFirstOnlyWhenTheTextDoesNotFit) {
  struct Case {
    int column;
    int expectedRow;
    int expectedColumn;
  };
  // " 123.4567 " is ten characters: from column 31 it just fits, from column 35 it does not.
  for (const Case& c : {Case{35, 4, 1}, Case{32, 4, 1}, Case{31, 3, 31}}) {
    bios::SetVideoMode(machine, kGraphicsMode);
    console.SetCursor(3, c.column);
    console.PrintNumber(123.4567f);
    // The first cell holds the sign's blank, so the digit 1 is one column further on and the 7
    // eight.
    EXPECT_TRUE(CellShows(c.expectedRow, c.expectedColumn + 1, '1')) << c.column;
    EXPECT_TRUE(CellShows(c.expectedRow, c.expectedColumn + 8, '7')) << c.column;
    EXPECT_EQ(console.State().cursorRow, c.expectedRow + 1) << c.column;
    EXPECT_EQ(console.State().cursorColumn, 1) << c.column;
  }
}

TEST_F(ConsoleTest, LineEndOnTheBottomRowScrollsTheWindowOnly) {
  // Each row gets its own colour, so after scrolling by one, row 1 must show 102, the former row
  // 2.
  for (int row = 1; row <= 25; ++row) PaintTextRow(row, static_cast<std::uint8_t>(100 + row));
  // Row 24 is the window's last row: the number drawn there moves up to row 23 with the scroll,
  // and row 25 keeps its colour.
  console.SetCursor(24, 1);
  console.PrintNumber(-3.5f);

  for (int row = 1; row <= 22; ++row)
    EXPECT_TRUE(TextRowIs(row, static_cast<std::uint8_t>(101 + row))) << row;
  EXPECT_TRUE(CellShows(23, 1, '-'));
  EXPECT_TRUE(CellShows(23, 4, '5'));
  EXPECT_TRUE(TextRowIs(24, 0));
  EXPECT_TRUE(TextRowIs(25, 125));
  EXPECT_EQ(console.State().cursorRow, 24);
  EXPECT_EQ(console.State().cursorColumn, 1);
}

TEST_F(ConsoleTest, RedirectedOutputGetsTheSameCharactersWithCrLf) {
  console.SetOutput(ConsoleOutput::Redirected);
  // The cursor column still decides the fit when redirected: ten characters from column 35 do not
  // fit, hence the leading line end. The second number starts at column 1 and needs none.
  console.SetCursor(1, 35);
  console.PrintNumber(123.4567f);
  console.PrintNumber(0.5f);
  EXPECT_EQ(host.output, "\r\n 123.4567 \r\n .5 \r\n");
  EXPECT_TRUE(host.consoleEcho.empty());
  EXPECT_TRUE(TextRowIs(1, 0));
  EXPECT_TRUE(TextRowIs(2, 0));
}

TEST_F(ConsoleTest, WrittenTextWrapsAndScrollsTheWholeScreen) {
  for (int row = 1; row <= 3; ++row) PaintTextRow(row, static_cast<std::uint8_t>(100 + row));
  console.SetCursor(25, 39);
  console.WriteText("abc\r\nd");

  // "c" wraps to a new line and the line feed makes another: two scrolls of all 25 rows.
  EXPECT_TRUE(CellShows(23, 39, 'a'));
  EXPECT_TRUE(CellShows(23, 40, 'b'));
  EXPECT_TRUE(CellShows(24, 1, 'c'));
  EXPECT_TRUE(CellShows(25, 1, 'd'));
  // Two scrolls bring the third row's colour, 103, to the top.
  EXPECT_TRUE(TextRowIs(1, 103));
  EXPECT_EQ(console.State().cursorRow, 25);
  EXPECT_EQ(console.State().cursorColumn, 2);
  // The wrap after column 40 adds no line end to the echo, and the written CR LF appears there as
  // a single newline.
  EXPECT_EQ(host.consoleEcho, "abc\nd");
}

}  // namespace
}  // namespace runtime
