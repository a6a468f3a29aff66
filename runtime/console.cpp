/*
 * Formats single-precision numbers as text and places characters in the cells of an emulated PC's
 * display, as pixels in graphics mode and as character and attribute bytes otherwise. Numbers and
 * plain text meet in PutCharacter, which draws a cell, advances the cursor and appends to
 * `pending_`; Flush hands that buffer to the host as the printing call ends. Cursor, colours and
 * window rows sit in `state_`, which drawing and scrolling share. With output redirected, numbers
 * still move the cursor but nothing is drawn.
 */
#include "runtime/console.h"

#include <charconv>
#include <cstdlib>

#include "pc/font.h"
#include "pc/machine.h"

namespace runtime {
namespace {

constexpr std::size_t kExpandedDigits = 16;  // the magnitude is first expanded this far
constexpr std::size_t kShownDigits = 7;      // and then shows at most this many
constexpr int kLargestFixedPower = 7;        // bounds of fixed notation, see FormatNumber
constexpr char kRoundUpDigit = '5';

constexpr int kTextModeColumns = 80;
constexpr std::uint8_t kTextModeForeground = 7;
constexpr std::uint8_t kTextAttributeShift = 4;  // background in the high nibble
constexpr std::uint8_t kLeftmostPixel = 0x80;

// A magnitude as 0.digits x 10^power, digits without trailing zeros.
struct DecimalDigits {
  // 12.5 is held as "125" with power 2, and 0.05 as "5" with power -1.
  std::string digits;
  int power = 0;
};

void DropTrailingZeros(std::string& digits) {
  const std::size_t last = digits.find_last_not_of('0');
  digits.resize(last == std::string::npos ? 0 : last + 1);
}

// The exact binary value of the widened float, correctly rounded to 16 significant digits.
DecimalDigits ExpandToSixteenDigits(double magnitude) {
  // A finite double needs at most 22 characters here: 16 digits, the point, 'e', a sign and three
  // exponent digits.
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                     std::chars_format::scientific, kExpandedDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t exponentAt = text.find('e');
  DecimalDigits result;
  // Joins the digit before the point to those after it, skipping the point itself.
  result.digits = std::string(1, text[0]) + std::string(text.substr(2, exponentAt - 2));
  // atoi accepts the '+' that to_chars writes before a positive exponent; from_chars would refuse
  // it.
  const int scientificExponent = std::atoi(std::string(text.substr(exponentAt + 1)).c_str());
  // Moving the point in front of the first digit raises the power by one: 1.25e+01 is 0.125 x
  // 10^2.
  result.power = scientificExponent + 1;
  DropTrailingZeros(result.digits);
  return result;
}

// Keeps seven digits and rounds on the eighth alone, so halves go away from zero; a carry out
// of the first digit leaves "1" one power higher.
void RoundToShownDigits(DecimalDigits& number) {
  if (number.digits.size() <= kShownDigits) return;
  const bool roundUp = number.digits[kShownDigits] >= kRoundUpDigit;
  number.digits.resize(kShownDigits);
  if (roundUp) {
    // Trailing nines turn to zeros until a digit can take the carry: "19999996" is cut to
    // "1999999", becomes "2000000" and ends as "2". Reaching 0 means that all seven were nines.
    std::size_t at = kShownDigits;
    while (at > 0 && number.digits[at - 1] == '9') number.digits[--at] = '0';
    if (at == 0) {
      number.digits = "1";
      ++number.power;
    } else {
      ++number.digits[at - 1];
    }
  }
  DropTrailingZeros(number.digits);
}

// The power places the point: "5" with power -1 gives ".05" (no zero before the point), "125" with
// power 2 gives "12.5", and "12" with power 4 is padded to "1200".
std::string FixedNotation(const DecimalDigits& number) {
  const std::string& digits = number.digits;
  const int count = static_cast<int>(digits.size());
  const int power = number.power;
  if (power <= 0) return "." + std::string(static_cast<std::size_t>(-power), '0') + digits;
  if (power < count) {
    const auto point = static_cast<std::size_t>(power);
    return digits.substr(0, point) + "." + digits.substr(point);
  }
  return digits + std::string(static_cast<std::size_t>(power - count), '0');
}

// Needs at least one digit, which holds because FormatNumber answers zero before it gets here. The
// exponent has at least two digits: "1" with power 8 gives "1E+07".
std::string ExponentNotation(const DecimalDigits& number) {
  std::string text(1, number.digits[0]);
  if (number.digits.size() > 1) text += "." + number.digits.substr(1);
  const int exponent = number.power - 1;
  text += exponent < 0 ? "E-" : "E+";
  const std::string magnitude = std::to_string(std::abs(exponent));
  if (magnitude.size() < 2) text += '0';
  return text + magnitude;
}

}  // namespace

ConsoleState TextModeConsoleState() {
  ConsoleState state;
  state.columns = kTextModeColumns;
  // The window then reaches the last row, so ClearBelowWindow has nothing to fill.
  state.windowBottom = state.rows;
  state.foreground = kTextModeForeground;
  return state;
}

std::string FormatNumber(float value) {
  // Negative zero compares equal to zero too, so it prints without a minus sign.
  if (value == 0) return " 0";
  const std::string sign = value < 0 ? "-" : " ";
  const double magnitude = value < 0 ? -static_cast<double>(value) : static_cast<double>(value);
  DecimalDigits number = ExpandToSixteenDigits(magnitude);
  RoundToShownDigits(number);
  // Fixed notation while the last digit's power of ten and the number of integer digits stay
  // within seven.
  const int lastDigitPower = number.power - static_cast<int>(number.digits.size());
  // The first test limits small values: .0123456 ends at 10^-7 and stays fixed, while 0.01234567
  // ends at 10^-8 and becomes 1.234567E-02. The second limits large ones: 16777216 has power 8 and
  // becomes 1.677722E+07.
  const bool fixed =
      std::abs(lastDigitPower) <= kLargestFixedPower && number.power <= kLargestFixedPower;
  return sign + (fixed ? FixedNotation(number) : ExponentNotation(number));
}

Console::Console(pc::Machine& machine, Host& host)
    : machine_(machine), host_(host), state_(TextModeConsoleState()) {}

void Console::SetCursor(int row, int column) {
  state_.cursorRow = row;
  state_.cursorColumn = column;
}

void Console::ClearBelowWindow() {
  for (int row = state_.windowBottom + 1; row <= state_.rows; ++row) FillTextRow(row);
}

void Console::PrintNumber(float value) {
  const std::string text = FormatNumber(value) + ' ';
  const int roomLeft = state_.columns + 1 - state_.cursorColumn;
  // The trailing blank counts as well: at column 36 of 40 there is room for 5, so " 12.5 " with
  // its 6 characters moves down. At column 1 a new line would gain no room.
  if (state_.cursorColumn != 1 && static_cast<int>(text.size()) > roomLeft) {
    EndLine(ScrollArea::Window);
    pending_ += LineEnd();
  }
  for (const char character : text) PutCharacter(character, ScrollArea::Window);
  EndLine(ScrollArea::Window);
  pending_ += LineEnd();
  Flush();
}

void Console::WriteText(std::string_view text) {
  if (output_ == ConsoleOutput::Redirected) {
    // Goes straight to the host, control characters included, and leaves the cursor where it was.
    host_.WriteOutput(text);
    return;
  }
  for (const char character : text) {
    if (character == '\r') {
      state_.cursorColumn = 1;
    } else if (character == '\n') {
      // EndLine returns the cursor to column 1, but a line feed alone keeps the column, so it is
      // saved and put back.
      const int column = state_.cursorColumn;
      EndLine(ScrollArea::Screen);
      state_.cursorColumn = column;
      pending_ += LineEnd();
    } else {
      PutCharacter(character, ScrollArea::Screen);
    }
  }
  Flush();
}

// The cursor may stand one past the last column after a character there; the next character
// then goes to the start of the next row. On the screen that wrap is no line end of the text,
// so the echo does not show it; redirected output has no other way to show it.
void Console::PutCharacter(char character, ScrollArea area) {
  // Wrapping late means that filling the last column of the bottom row does not scroll until
  // another character follows.
  if (state_.cursorColumn > state_.columns) {
    EndLine(area);
    if (output_ == ConsoleOutput::Redirected) pending_ += LineEnd();
  }
  if (output_ == ConsoleOutput::Screen) {
    DrawCell(state_.cursorRow, state_.cursorColumn, static_cast<unsigned char>(character));
  }
  pending_ += character;
  ++state_.cursorColumn;
}

void Console::EndLine(ScrollArea area) {
  const bool window = area == ScrollArea::Window;
  const int top = window ? state_.windowTop : 1;
  const int bottom = window ? state_.windowBottom : state_.rows;
  state_.cursorColumn = 1;
  // The cursor may stand below the window, as on row 25 with a window ending at 24; the window
  // then scrolls and the cursor comes back to its bottom row.
  if (state_.cursorRow >= bottom) {
    if (output_ == ConsoleOutput::Screen) ScrollUp(top, bottom);
    state_.cursorRow = bottom;
  } else {
    ++state_.cursorRow;
  }
}

std::string_view Console::LineEnd() const {
  return output_ == ConsoleOutput::Screen ? "\n" : "\r\n";
}

void Console::DrawCell(int row, int column, unsigned char character) {
  if (machine_.VideoMode() != pc::kGraphicsMode) {
    // Each cell takes two bytes, the character and then its colours: with 80 columns, row 2,
    // column 3 starts at (80 + 2) * 2 = 164.
    const auto cell = static_cast<std::uint16_t>(((row - 1) * state_.columns + column - 1) * 2);
    machine_.Poke(pc::kTextSegment, cell, character);
    machine_.Poke(
        pc::kTextSegment, static_cast<std::uint16_t>(cell + 1),
        static_cast<std::uint8_t>(state_.background << kTextAttributeShift | state_.foreground));
    return;
  }
  const pc::Glyph& glyph = pc::GlyphOf(character);
  std::uint8_t* cellOrigin = machine_.SegmentBase(pc::kDisplaySegment) +
                             (row - 1) * state_.cellHeight * pc::kScreenWidth +
                             (column - 1) * state_.cellWidth;
  for (int y = 0; y < pc::kGlyphSize; ++y) {
    std::uint8_t* line = cellOrigin + y * pc::kScreenWidth;
    for (int x = 0; x < pc::kGlyphSize; ++x) {
      // The top bit of a glyph row is its left pixel. Unlit pixels are stored too, so they replace
      // what the cell showed before.
      const bool lit = (glyph[static_cast<std::size_t>(y)] & (kLeftmostPixel >> x)) != 0;
      pc::Machine::StoreByte(line + x, lit ? state_.foreground : state_.background);
    }
  }
}

void Console::ScrollUp(int top, int bottom) {
  if (machine_.VideoMode() == pc::kGraphicsMode) {
    std::uint8_t* display = machine_.SegmentBase(pc::kDisplaySegment);
    const int firstLine = (top - 1) * state_.cellHeight;
    const int endLine = (bottom - 1) * state_.cellHeight;  // the last text row is refilled
    for (int line = firstLine; line < endLine; ++line) {
      std::uint8_t* to = display + line * pc::kScreenWidth;
      const std::uint8_t* from = to + state_.cellHeight * pc::kScreenWidth;
      for (int x = 0; x < pc::kScreenWidth; ++x)
        pc::Machine::StoreByte(to + x, pc::Machine::LoadByte(from + x));
    }
  } else {
    const int rowBytes = state_.columns * 2;
    for (int offset = (top - 1) * rowBytes; offset < (bottom - 1) * rowBytes; ++offset) {
      const auto to = static_cast<std::uint16_t>(offset);
      machine_.Poke(pc::kTextSegment, to,
                    machine_.Peek(pc::kTextSegment, static_cast<std::uint16_t>(offset + rowBytes)));
    }
  }
  FillTextRow(bottom);
}

void Console::FillTextRow(int row) {
  if (machine_.VideoMode() == pc::kGraphicsMode) {
    std::uint8_t* display = machine_.SegmentBase(pc::kDisplaySegment);
    for (int line = (row - 1) * state_.cellHeight; line < row * state_.cellHeight; ++line) {
      for (int x = 0; x < pc::kScreenWidth; ++x) {
        pc::Machine::StoreByte(display + line * pc::kScreenWidth + x, state_.background);
      }
    }
    return;
  }
  // Blanks drawn through DrawCell also set the attribute byte, so the row takes the current
  // background colour.
  for (int column = 1; column <= state_.columns; ++column) DrawCell(row, column, ' ');
}

void Console::Flush() {
  // A call may leave nothing to pass on, such as a lone carriage return on the screen.
  if (pending_.empty()) return;
  if (output_ == ConsoleOutput::Screen) {
    host_.ConsoleEcho(pending_);
  } else {
    host_.WriteOutput(pending_);
  }
  pending_.clear();
}

}  // namespace runtime
