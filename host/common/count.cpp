/*
 * Reads a typed count strictly and words its refusal, both from the same bounds.
 */
#include "host/common/count.h"

#include <algorithm>
#include <charconv>

#include "host/common/quoted_excerpt.h"

namespace host {

std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t least,
                                        std::uint64_t most) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The empty test is needed because all_of holds for no characters at all.
  if (text.empty() || !std::all_of(text.begin(), text.end(), digit)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still overflow: 18446744073709551616, one past the largest, stops here with
  // an error instead of wrapping.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < least || value > most) return std::nullopt;
  return value;
}

std::string CountExpected(std::string_view what, std::uint64_t least, std::uint64_t most,
                          std::string_view text) {
  return "expected " + std::string(what) + " from " + std::to_string(least) + " to " +
         std::to_string(most) + ", found " + QuotedExcerpt(text);
}

}  // namespace host
