/*
 * Lists the arithmetic checks with their draw weights and sets the x87 control word that they
 * compute under. The table holds plain function pointers, so a caller walks the span and calls
 * each entry with its own operand source.
 */
#include "check/operations.h"

#include <fpu_control.h>

#include <array>

#include "check/comparison.h"

namespace check {

void SetX87ArithmeticMode() {
  fpu_control_t control = 0;
  _FPU_GETCW(control);
  // Both two-bit fields, precision and rounding, are cleared before being set, so no old bit
  // survives: 0x27F becomes 0x07F, then 0x37F.
  control = static_cast<fpu_control_t>((control & ~(_FPU_EXTENDED | _FPU_RC_ZERO)) | _FPU_EXTENDED |
                                       _FPU_RC_NEAREST | 0x3F);
  _FPU_SETCW(control);
}

std::span<const Operation> Operations() {
  static constexpr std::array<Operation, 16> kOperations = {{
      {"add", 4, CheckAdd},
      {"subtract", 4, CheckSubtract},
      {"multiply", 4, CheckMultiply},
      {"divide", 4, CheckDivide},
      {"square root", 2, CheckSquareRoot},
      {"compare (6 relations)", 2, CheckCompare},
      {"store to float32", 4, CheckFloat32Store},
      {"round to int16, range fault", 2, CheckInt16Rounding},
      {"round to int32, range fault", 2, CheckInt32Rounding},
      {"round to int64", 2, CheckInt64Rounding},
      {"truncate to int64 (C++ cast)", 2, CheckTruncation},
      {"floor", 2, CheckFloor},
      {"negate, absolute value, sign", 2, CheckSignAndMagnitude},
      {"from float32, double, integers", 4, CheckConversions},
      {"sine", 1, CheckSine},
      {"cosine", 1, CheckCosine},
  }};
  return kOperations;
}

}  // namespace check
