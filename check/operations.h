// The operations of the numeric model, each computed by the software format and by the x87 on
// the same operands and compared bit for bit.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "check/operands.h"

namespace check {

struct Operation {
  std::string_view name;
  int weight;  // draws per round: sine and cosine are slower and take fewer
  // Draws operands, computes both ways and returns whether they agree; on a difference it
  // writes the operands and both results to `difference`.
  bool (*check)(OperandSource& source, std::string& difference);
};

std::span<const Operation> Operations();

// Puts the x87 into the arithmetic mode (64-bit significand, nearest even, faults masked).
void SetX87ArithmeticMode();

}  // namespace check
