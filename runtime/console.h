// The text console over the display: the number format of PrintNumber, and the placing of text
// in 8 x 8 cells at a cursor, with line ends, wrapping and the scrolling of the text window.
// When standard output is redirected the same characters go there instead and nothing is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/host.h"

namespace pc {
class Machine;
}

namespace runtime {

// The console of the 320 x 200 x 256 mode as the mode set leaves it. Rows and columns are
// 1-based; text row r covers pixel rows 8(r - 1) ... 8r - 1.
struct ConsoleState {
  int columns = 40;
  int rows = 25;
  int cellWidth = 8;
  int cellHeight = 8;
  int cursorRow = 1;
  int cursorColumn = 1;
  int windowTop = 1;
  int windowBottom = 24;
  std::uint8_t foreground = 15;
  std::uint8_t background = 0;
  int page = 0;
};

// The console of the start-up text mode: 80 columns, the whole screen scrolls.
ConsoleState TextModeConsoleState();

// The console number format of a float32: a leading blank or "-", at most seven significant
// digits, fixed or exponent notation.
std::string FormatNumber(float value);

enum class ConsoleOutput { Screen, Redirected };

class Console {
 public:
  Console(pc::Machine& machine, Host& host);

  void SetOutput(ConsoleOutput output) { output_ = output; }
  ConsoleOutput Output() const { return output_; }
  void Reset(const ConsoleState& state) { state_ = state; }
  const ConsoleState& State() const { return state_; }
  void SetCursor(int row, int column);

  // Fills the rows below the text window with the background colour.
  void ClearBelowWindow();

  // A number in the console number format with one blank after it, then a line end; it starts
  // on a new line when it does not fit in the rest of the current one.
  void PrintNumber(float value);

  // Characters as the operating system's character output writes them: CR goes to column 1,
  // LF to the next row. That output knows nothing of the text window: it scrolls the whole
  // screen.
  void WriteText(std::string_view text);

 private:
  // Which rows a line end scrolls: the text window, or the whole screen.
  enum class ScrollArea { Window, Screen };

  void PutCharacter(char character, ScrollArea area);
  // Moves the cursor to the start of the next row, scrolling at the bottom of the area.
  void EndLine(ScrollArea area);
  // How a line end shows in what Flush passes on: "\n" in the echo, CR LF on standard output.
  std::string_view LineEnd() const;
  void DrawCell(int row, int column, unsigned char character);
  void ScrollUp(int top, int bottom);
  void FillTextRow(int row);
  void Flush();

  pc::Machine& machine_;
  Host& host_;
  ConsoleState state_;
  ConsoleOutput output_ = ConsoleOutput::Screen;
  std::string pending_;  // what goes to the echo or to standard output at the end of a call
};

}  // namespace runtime
