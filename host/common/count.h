// Counts on the command line (threads, frames, passes, window sides, a scale), all written the
// one way a person writes a count: decimal digits and nothing else, no sign, blank, "0x" or
// exponent, so that every option reads a number alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::uint64_t kLargestCount = UINT64_MAX;

// The count `text` spells, if it is digits only and from `least` to `most`.
std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t least,
                                        std::uint64_t most);

// The refusal of a count: "expected WHAT from LEAST to MOST, found "TEXT"".
std::string CountExpected(std::string_view what, std::uint64_t least, std::uint64_t most,
                          std::string_view text);

}  // namespace host
