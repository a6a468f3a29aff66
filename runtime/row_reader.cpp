#include "runtime/row_reader.h"

#include <array>
#include <cstdint>
#include <limits>

#include "runtime/run_time_error.h"

namespace runtime {

namespace {

constexpr int kRowEnd = -1;
constexpr char kSeparator = ',';

// Blanks skipped before an item; inside a number a carriage return is a blank as well.
bool IsLeadingBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsBlank(int c) {
  return IsLeadingBlank(c) || c == '\r';
}

int UpperCase(int c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int DigitValue(int c, int radix) {
  int value = radix;
  if (c >= '0' && c <= '9') value = c - '0';
  const int upper = UpperCase(c);
  if (upper >= 'A' && upper <= 'F') value = upper - 'A' + 10;
  return value < radix ? value : -1;
}

// The characters of one number. Blanks inside a number do not count, so every look past the
// current character skips them: "1 0" is the number 10.
class NumberText {
 public:
  NumberText(std::string_view row, std::size_t column) : row_(row), column_(column) {}

  int Peek() {
    while (column_ < row_.size() && IsBlank(Character())) ++column_;
    return column_ < row_.size() ? Character() : kRowEnd;
  }
  bool TakeIf(char wanted) {
    if (UpperCase(Peek()) != wanted) return false;
    ++column_;
    return true;
  }
  // The digit value of the next character in the radix, taking it; -1 (and nothing taken)
  // when it is no such digit.
  int TakeDigit(int radix) {
    const int value = DigitValue(Peek(), radix);
    if (value >= 0) ++column_;
    return value;
  }
  std::size_t Column() const { return column_; }

 private:
  int Character() const { return static_cast<unsigned char>(row_[column_]); }

  std::string_view row_;
  std::size_t column_;
};

// What the conversion to int16 needs to know of a number's exact value.
struct ExactValue {
  bool integral = true;
  bool beyondInt32 = false;  // the magnitude is too large for any range checked here
  std::int64_t nearest = 0;  // rounded to the nearest integer, ties to even
};

// A decimal number as significant digits d1 d2 ... and an exponent P, value 0.d1d2... x 10^P.
// Digits past the kept ones only matter through whether any of them is nonzero.
class DecimalDigits {
 public:
  void AddIntegerDigit(int digit) {
    if (digit == 0 && count_ == 0) return;  // a leading zero
    Keep(digit);
    ++pointPosition_;
  }
  void AddFractionDigit(int digit) {
    if (digit == 0 && count_ == 0) {
      --pointPosition_;  // a zero right after the point only moves the value down
      return;
    }
    Keep(digit);
  }
  void Scale(std::int64_t exponent) { pointPosition_ += exponent; }

  ExactValue Value(bool negative) const;

 private:
  // Ten integer digits already exceed int32, and one more decides the rounding.
  static constexpr std::int64_t kIntegerDigitsInRange = 10;
  static constexpr std::size_t kKeptDigits = 24;

  void Keep(int digit) {
    if (count_ < kKeptDigits) {
      digits_[count_++] = static_cast<std::uint8_t>(digit);
    } else if (digit != 0) {
      nonzeroBeyondKept_ = true;
    }
  }
  int DigitAt(std::int64_t index) const {
    return index >= 0 && index < static_cast<std::int64_t>(count_)
               ? digits_[static_cast<std::size_t>(index)]
               : 0;
  }
  bool AnyNonzeroFrom(std::int64_t index) const {
    for (std::int64_t k = index < 0 ? 0 : index; k < static_cast<std::int64_t>(count_); ++k) {
      if (digits_[static_cast<std::size_t>(k)] != 0) return true;
    }
    return nonzeroBeyondKept_;
  }

  std::array<std::uint8_t, kKeptDigits> digits_{};
  std::size_t count_ = 0;
  bool nonzeroBeyondKept_ = false;
  std::int64_t pointPosition_ = 0;
};

ExactValue DecimalDigits::Value(bool negative) const {
  ExactValue value;
  if (count_ == 0) return value;
  if (pointPosition_ > kIntegerDigitsInRange) {
    value.beyondInt32 = true;
    return value;
  }
  std::int64_t integerPart = 0;
  for (std::int64_t k = 0; k < pointPosition_; ++k) integerPart = integerPart * 10 + DigitAt(k);
  // The first fraction digit and whatever follows it decide the rounding; an exact half goes
  // to the even neighbour.
  const int roundingDigit = pointPosition_ >= 0 ? DigitAt(pointPosition_) : 0;
  const bool restNonzero = AnyNonzeroFrom(pointPosition_ + 1);
  value.integral = roundingDigit == 0 && !restNonzero && pointPosition_ >= 0;
  const bool roundUp =
      roundingDigit > 5 || (roundingDigit == 5 && (restNonzero || integerPart % 2 == 1));
  if (roundUp) ++integerPart;
  value.nearest = negative ? -integerPart : integerPart;
  return value;
}

// The exponent can be written with any number of digits; beyond this its size no longer
// changes the outcome.
constexpr std::int64_t kExponentLimit = 1000000;

std::int64_t ScanExponent(NumberText& text) {
  bool negative = false;
  if (text.TakeIf('-')) {
    negative = true;
  } else {
    text.TakeIf('+');
  }
  std::int64_t exponent = 0;
  for (int digit = text.TakeDigit(10); digit >= 0; digit = text.TakeDigit(10)) {
    if (exponent < kExponentLimit) exponent = exponent * 10 + digit;
  }
  return negative ? -exponent : exponent;
}

// Sign, digits, point, digits, then an exponent introduced by E or D.
ExactValue ScanDecimal(NumberText& text) {
  bool negative = false;
  if (text.TakeIf('-')) {
    negative = true;
  } else {
    text.TakeIf('+');
  }
  DecimalDigits digits;
  for (int digit = text.TakeDigit(10); digit >= 0; digit = text.TakeDigit(10)) {
    digits.AddIntegerDigit(digit);
  }
  if (text.TakeIf('.')) {
    for (int digit = text.TakeDigit(10); digit >= 0; digit = text.TakeDigit(10)) {
      digits.AddFractionDigit(digit);
    }
  }
  if (text.TakeIf('E') || text.TakeIf('D')) digits.Scale(ScanExponent(text));
  return digits.Value(negative);
}

enum class Suffix { None, Int16, Int32, Single, Double };

Suffix ScanSuffix(NumberText& text) {
  if (text.TakeIf('%')) return Suffix::Int16;
  if (text.TakeIf('&')) return Suffix::Int32;
  if (text.TakeIf('!')) return Suffix::Single;
  if (text.TakeIf('#')) return Suffix::Double;
  return Suffix::None;
}

constexpr std::uint64_t kInt16Pattern = 0xFFFF;
constexpr std::uint64_t kInt32Pattern = 0xFFFFFFFF;

// &H digits are hexadecimal, &O digits or & digits octal. The digits are a bit pattern: one
// that fits 16 bits is an int16 (&HFFFF is -1) unless an & suffix makes it an int32; a wider
// one is an int32.
ExactValue ScanRadixDigits(NumberText& text, Suffix& suffix) {
  int radix = 8;
  if (text.TakeIf('H')) {
    radix = 16;
  } else {
    text.TakeIf('O');
  }
  std::uint64_t pattern = 0;
  for (int digit = text.TakeDigit(radix); digit >= 0; digit = text.TakeDigit(radix)) {
    if (pattern <= kInt32Pattern) {
      pattern = pattern * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    }
  }
  suffix = ScanSuffix(text);
  ExactValue value;
  if (pattern <= kInt16Pattern && suffix != Suffix::Int32) {
    value.nearest = static_cast<std::int16_t>(pattern);
  } else if (pattern <= kInt32Pattern) {
    value.nearest = static_cast<std::int32_t>(pattern);
  } else {
    value.beyondInt32 = true;
  }
  return value;
}

struct ScannedNumber {
  ExactValue value;
  Suffix suffix = Suffix::None;
};

ScannedNumber ScanNumber(NumberText& text) {
  ScannedNumber number;
  if (text.TakeIf('&')) {
    number.value = ScanRadixDigits(text, number.suffix);
  } else {
    number.value = ScanDecimal(text);
    number.suffix = ScanSuffix(text);
  }
  return number;
}

bool FitsInt16(const ExactValue& value) {
  return !value.beyondInt32 && value.nearest >= std::numeric_limits<std::int16_t>::min() &&
         value.nearest <= std::numeric_limits<std::int16_t>::max();
}

// The value is taken exactly whatever its suffix; % and & only constrain what may be written.
std::int16_t ConvertToInt16(const ScannedNumber& number) {
  const bool int16Mismatch =
      number.suffix == Suffix::Int16 && !(number.value.integral && FitsInt16(number.value));
  const bool int32Mismatch = number.suffix == Suffix::Int32 && !number.value.integral;
  if (int16Mismatch || int32Mismatch) ReportRunTimeError(ErrorNumber::TypeMismatch);
  if (!FitsInt16(number.value)) ReportRunTimeError(ErrorNumber::Overflow);
  return static_cast<std::int16_t>(number.value.nearest);
}

std::size_t SkipLeadingBlanks(std::string_view row, std::size_t column) {
  while (column < row.size() && IsLeadingBlank(static_cast<unsigned char>(row[column]))) {
    ++column;
  }
  return column;
}

}  // namespace

// An item without digits (an empty row, or nothing between two commas) reads as 0: the notation
// makes every part of a number optional.
std::int16_t RowReader::ReadMapItem() {
  if (!positioned_) {
    row_ = 0;
    column_ = 0;
    positioned_ = true;
  }
  if (row_ >= rows_.size()) ReportRunTimeError(ErrorNumber::OutOfData);
  const std::string_view row = rows_[row_];
  NumberText text(row, SkipLeadingBlanks(row, column_));
  const ScannedNumber number = ScanNumber(text);
  const int next = text.Peek();
  if (next != kSeparator && next != kRowEnd) ReportRunTimeError(ErrorNumber::SyntaxError);
  const std::int16_t item = ConvertToInt16(number);
  if (next == kSeparator) {
    column_ = text.Column() + 1;
  } else {
    ++row_;
    column_ = 0;
  }
  return item;
}

}  // namespace runtime
