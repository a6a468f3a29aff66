// Input shown back in a message: short, quoted and escaped, so that a message stays one
// readable line whatever bytes the input held.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::size_t kLongestExcerpt = 40;

// At most kLongestExcerpt bytes of `text` between double quotes, then "..." when there was
// more. Printable ASCII stands as it is (with \" and \\); tab, carriage return and NUL show as
// \t, \r and \0; every other byte, UTF-8 included, as \xHH.
std::string QuotedExcerpt(std::string_view text);

}  // namespace host
