#include "host/run/key_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "host/run/quoted_excerpt.h"
#include "pc/facts.h"

namespace host {
namespace {

constexpr std::string_view kBlanks = " \t\r";
constexpr unsigned kLargestByte = 0xFF;
// Longer lines are refused unread, so that no input can make the reader hold more than this.
constexpr std::size_t kLongestLine = 4096;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Splits "PASS BYTE" into its two fields; anything else is not a script line.
std::optional<std::pair<std::string_view, std::string_view>> SplitFields(std::string_view line) {
  const std::size_t gap = line.find_first_of(kBlanks);
  if (gap == std::string_view::npos) return std::nullopt;
  const std::string_view first = line.substr(0, gap);
  const std::string_view second = Trimmed(line.substr(gap));
  if (second.find_first_of(kBlanks) != std::string_view::npos) return std::nullopt;
  return std::pair{first, second};
}

// All of `digits` in the given base; no sign, no blank, nothing left over.
std::optional<std::uint64_t> ParseUnsigned(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error == std::errc::result_out_of_range) return UINT64_MAX;
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseByteField(std::string_view field) {
  if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
    return ParseUnsigned(field.substr(2), 16);
  }
  return ParseUnsigned(field, 10);
}

class Parser {
 public:
  explicit Parser(const std::string& name) : name_(name) {}

  void Line(std::string_view text) {
    ++lineNumber_;
    if (lineNumber_ == 1) text = WithoutByteOrderMark(text);
    if (text.size() > kLongestLine) {
      Fail("the line is longer than " + std::to_string(kLongestLine) +
           " bytes: " + QuotedExcerpt(text));
    }
    const std::string_view line = Trimmed(text);
    if (line.find('\r') != std::string_view::npos) {
      Fail(
          "a carriage return inside the line: lines must end in a line feed (LF or CR LF), "
          "not in a carriage return alone");
    }
    if (line.empty() || line.front() == '#') return;
    const auto fields = SplitFields(line);
    if (!fields) Fail("expected \"PASS BYTE\", found " + QuotedExcerpt(line));
    script_.lines.push_back({Pass(fields->first), Byte(fields->second)});
    lastLineNumber_ = lineNumber_;
  }

  KeyScript Finish() {
    constexpr auto kEscape = pc::keyboard::kEscapeMakeCode;
    if (script_.lines.empty()) {
      lineNumber_ = std::max<std::uint64_t>(lineNumber_, 1);
      Fail("the script has no lines; its last line must send Escape (0x01)");
    }
    if (script_.lines.back().byte != kEscape) {
      lineNumber_ = lastLineNumber_;
      Fail("the last line must send Escape (0x01), so that the run ends");
    }
    return std::move(script_);
  }

 private:
  // A UTF-8 mark is taken as the encoding's signature; a UTF-16 one means text that would read
  // as nonsense byte by byte.
  std::string_view WithoutByteOrderMark(std::string_view text) const {
    if (text.starts_with(kUtf8ByteOrderMark)) return text.substr(kUtf8ByteOrderMark.size());
    if (text.starts_with(kUtf16LittleEndianMark) || text.starts_with(kUtf16BigEndianMark)) {
      Fail(
          "the script is UTF-16 text (it starts with a UTF-16 byte-order mark); "
          "save it as UTF-8 or ASCII");
    }
    return text;
  }

  std::uint64_t Pass(std::string_view field) {
    const auto pass = ParseUnsigned(field, 10);
    if (!pass) Fail("pass " + QuotedExcerpt(field) + " is not a decimal number");
    if (*pass == UINT64_MAX) Fail("pass " + QuotedExcerpt(field) + " is too large");
    if (*pass == 0) Fail("pass numbers start at 1");
    // Lines of one pass are delivered in their order; a pass cannot go back.
    if (!script_.lines.empty() && *pass < script_.lines.back().pass) {
      Fail("pass " + std::to_string(*pass) + " comes before pass " +
           std::to_string(script_.lines.back().pass));
    }
    return *pass;
  }

  std::uint8_t Byte(std::string_view field) {
    const auto byte = ParseByteField(field);
    if (!byte) Fail("byte " + QuotedExcerpt(field) + " is neither 0x-hexadecimal nor decimal");
    if (*byte > kLargestByte) Fail("byte " + QuotedExcerpt(field) + " is out of range 0 ... 255");
    return static_cast<std::uint8_t>(*byte);
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw KeyScriptError(name_ + ":" + std::to_string(lineNumber_) + ": " + what);
  }

  const std::string& name_;
  KeyScript script_;
  std::uint64_t lineNumber_ = 0;
  std::uint64_t lastLineNumber_ = 0;
};

// One line without its "\n"; false at the end of the text. A line longer than kLongestLine
// is cut just past that length, the rest of it unread.
bool ReadLine(std::streambuf& text, std::string& line) {
  line.clear();
  for (int c = text.sbumpc(); c != std::char_traits<char>::eof(); c = text.sbumpc()) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
    if (line.size() > kLongestLine) return true;
  }
  return !line.empty();
}

}  // namespace

KeyScript ParseKeyScript(std::istream& text, const std::string& name) {
  Parser parser(name);
  std::string line;
  while (ReadLine(*text.rdbuf(), line)) parser.Line(line);
  return parser.Finish();
}

KeyScript LoadKeyScript(const std::filesystem::path& path) {
  std::error_code error;
  // A directory opens for reading and then reads as empty, which would be "no lines".
  if (std::filesystem::is_directory(path, error)) {
    throw KeyScriptError(path.string() + ": is a directory, not a key script");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw KeyScriptError(path.string() +
                         ": cannot open: " + std::generic_category().message(errno));
  }
  return ParseKeyScript(file, path.string());
}

}  // namespace host
