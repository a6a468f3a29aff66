// A second, independently written console number format, used to cross-check the program's.
// It works from the exact decimal value of the float32 (big-integer arithmetic, no libc
// conversion), so agreement with the program also confirms the program's own digit expansion.
#pragma once

#include <string>

namespace reference {

// A positive magnitude as 0.D x 10^p: D holds significant digits without trailing zeros.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// Every digit of a finite, nonzero float32's magnitude; a float32 has at most 112 of them.
DecimalDigits ExactDecimal(float value);

// The exact digits rounded to nearest at the sixteenth significant digit (ties to even),
// trailing zeros dropped: the expansion of the value widened to double.
DecimalDigits SixteenDigits(const DecimalDigits& exact);

// The text of a finite float32 in the console number format: " " or "-", then at most seven
// significant digits in fixed or exponent notation.
std::string FormatConsoleNumber(float value);

}  // namespace reference
