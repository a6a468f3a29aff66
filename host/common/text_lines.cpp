#include "host/common/text_lines.h"

#include "host/common/exit_status.h"
#include "host/common/plain_text.h"
#include "host/common/quoted_excerpt.h"

namespace host {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

Failure Bad(std::string what) {
  return {std::move(what), exit_status::kBadInput};
}

}  // namespace

bool ReadLine(std::streambuf& text, std::string& line, std::size_t& bytes,
              std::size_t largestText) {
  line.clear();
  while (bytes <= largestText) {
    const int c = text.sbumpc();
    if (c == std::char_traits<char>::eof()) return !line.empty();
    ++bytes;
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
    if (line.size() > kLongestLine) return true;
  }
  return true;
}

std::string LineTooLong(std::string_view line) {
  return "the line is longer than " + std::to_string(kLongestLine) +
         " bytes: " + QuotedExcerpt(line);
}

Result<std::string_view> LineContent(std::string_view line, bool first, std::string_view whose) {
  if (first) {
    // A UTF-8 mark is taken as the encoding's signature; a UTF-16 one means text that would read
    // as nonsense byte by byte.
    if (line.starts_with(kUtf16LittleEndianMark) || line.starts_with(kUtf16BigEndianMark)) {
      return Bad(std::string(whose) +
                 " is UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8 or "
                 "ASCII");
    }
    if (line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
  }
  if (line.size() > kLongestLine) return Bad(LineTooLong(line));
  const std::string_view content = Trimmed(line);
  // A carriage return ends a line only before its "\n": lines ended by it alone would be read
  // as one, every line after a comment's a comment too.
  if (content.find('\r') != std::string_view::npos) {
    return Bad(
        "a carriage return inside the line: lines must end in a line feed (LF or CR LF), not in "
        "a carriage return alone");
  }
  return content;
}

}  // namespace host
