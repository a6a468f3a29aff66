// Prints the console's number format of a sweep of float32 values, one a line: the bit pattern
// and the text. Built natively and for WebAssembly, whose standard library lacks the exact
// double to text conversion that the format starts from (web/library_gaps.h fills it in); the
// two outputs must be identical (scripts/check-everywhere compares them).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/console.h"

namespace {

// A prime stride through every bit pattern of a finite float, both signs: each exponent is met
// with many significands, and so are numbers whose digits end in a tie.
constexpr std::uint32_t kStride = 9973;
constexpr std::uint32_t kInfinityBits = 0x7F800000;
// Every 16th float in [32, 40), around the rates a walk shows at 35 passes a second.
constexpr std::uint32_t kRatesFrom = 0x42000000;
constexpr std::uint32_t kRatesTo = 0x42200000;
constexpr std::uint32_t kRatesStride = 16;

// Collected and written at once: under node every write is a call out to JavaScript.
void Add(std::string& out, std::uint32_t bits) {
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "%08x ", static_cast<unsigned>(bits));
  out += pattern;
  out += runtime::FormatNumber(std::bit_cast<float>(bits));
  out += '\n';
}

}  // namespace

int main() {
  std::string out;
  for (std::uint32_t bits = 0; bits < kInfinityBits; bits += kStride) {
    Add(out, bits);
    Add(out, bits | 0x80000000u);
  }
  for (std::uint32_t bits = kRatesFrom; bits < kRatesTo; bits += kRatesStride) Add(out, bits);
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
