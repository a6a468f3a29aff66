// Reading text line by line within bounds, and the checks every line-based input of the host
// makes (the key script's, the settings file's), so that both refuse the same faults in the same
// words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>

#include "host/common/failure.h"

namespace host {

// Longer lines are refused unread, so that no input can make a reader hold more than this.
inline constexpr std::size_t kLongestLine = 4096;

// One line without its "\n", counting the bytes read into `bytes`; false at the end of the text.
// A line longer than kLongestLine is cut just past that length, and the text just past
// `largestText` bytes, the rest of either unread.
bool ReadLine(std::streambuf& text, std::string& line, std::size_t& bytes,
              std::size_t largestText = SIZE_MAX);

// "the line is longer than ...", for a line that ReadLine cut.
std::string LineTooLong(std::string_view line);

// `line` without its blanks at either end, and without a UTF-8 byte-order mark if it is the
// `first`; or the words for what is wrong with it (a UTF-16 mark on the first line, a line too
// long, a carriage return inside it). `whose` names the text in those words ("the script").
Result<std::string_view> LineContent(std::string_view line, bool first, std::string_view whose);

}  // namespace host
