#include "host/run/key_script_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/common/exit_status.h"
#include "host/common/plain_text.h"
#include "host/common/quoted_excerpt.h"
#include "host/common/text_lines.h"
#include "pc/facts.h"

namespace host {
namespace {

constexpr std::string_view kBlanks = " \t\r";
constexpr unsigned kLargestByte = 0xFF;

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

// What Next() gives for a line that holds none, and at the end.
constexpr std::optional<KeyScriptLine> kNoLine;

}  // namespace

class KeyScriptReader::Parser {
 public:
  explicit Parser(std::string name) : name_(std::move(name)) {}

  // The script line that `text` holds; none for a comment or a blank line.
  NextKeyScriptLine Line(std::string_view text) {
    ++lineNumber_;
    const Result<std::string_view> content = LineContent(text, lineNumber_ == 1, "the script");
    if (!content) return Fail(content.failure().message);
    const std::string_view line = *content;
    if (line.empty() || line.front() == '#') return kNoLine;
    const auto fields = SplitFields(line);
    if (!fields) return Fail("expected \"PASS BYTE\", found " + QuotedExcerpt(line));
    const std::uint64_t pass = MAZEWALK_TRY(Pass(fields->first));
    last_ = KeyScriptLine{pass, MAZEWALK_TRY(Byte(fields->second))};
    lastLineNumber_ = lineNumber_;
    return last_;
  }

  // At the end of the text.
  Result<void> Finish() {
    constexpr auto kEscape = pc::keyboard::kEscapeMakeCode;
    if (!last_) {
      lineNumber_ = std::max<std::uint64_t>(lineNumber_, 1);
      return Fail("the script has no lines; its last line must send Escape (0x01)");
    }
    if (last_->byte != kEscape) {
      lineNumber_ = lastLineNumber_;
      return Fail("the last line must send Escape (0x01), so that the run ends");
    }
    return {};
  }

 private:
  Failure Fail(const std::string& what) const {
    return {name_ + ":" + std::to_string(lineNumber_) + ": " + what, exit_status::kBadInput};
  }

  Result<std::uint64_t> Pass(std::string_view field) {
    const auto pass = ParseUnsigned(field, 10);
    if (!pass) return Fail("pass " + QuotedExcerpt(field) + " is not a decimal number");
    if (*pass == UINT64_MAX) return Fail("pass " + QuotedExcerpt(field) + " is too large");
    if (*pass == 0) return Fail("pass numbers start at 1");
    // Lines of one pass are delivered in their order; a pass cannot go back.
    if (last_ && *pass < last_->pass) {
      return Fail("pass " + std::to_string(*pass) + " comes before pass " +
                  std::to_string(last_->pass));
    }
    linesOfPass_ = last_ && *pass == last_->pass ? linesOfPass_ + 1 : 1;
    if (linesOfPass_ > kMostLinesOfAPass) {
      return Fail("pass " + std::to_string(*pass) + " has more than " +
                  std::to_string(kMostLinesOfAPass) + " lines; a pass takes at most " +
                  std::to_string(kMostLinesOfAPass) + " bytes");
    }
    return *pass;
  }

  Result<std::uint8_t> Byte(std::string_view field) const {
    const auto byte = ParseByteField(field);
    if (!byte) {
      return Fail("byte " + QuotedExcerpt(field) + " is neither 0x-hexadecimal nor decimal");
    }
    if (*byte > kLargestByte) {
      return Fail("byte " + QuotedExcerpt(field) + " is out of range 0 ... 255");
    }
    return static_cast<std::uint8_t>(*byte);
  }

  std::string name_;
  std::optional<KeyScriptLine> last_;
  std::uint64_t linesOfPass_ = 0;
  std::uint64_t lineNumber_ = 0;
  std::uint64_t lastLineNumber_ = 0;
};

KeyScriptReader::KeyScriptReader(std::streambuf& text, std::string name)
    : text_(text), parser_(std::make_unique<Parser>(std::move(name))) {}

KeyScriptReader::~KeyScriptReader() = default;

NextKeyScriptLine KeyScriptReader::Next() {
  while (!ended_ && ReadLine(text_, line_, bytes_)) {
    if (const std::optional<KeyScriptLine> line = MAZEWALK_TRY(parser_->Line(line_))) return line;
  }
  if (!ended_) {
    ended_ = true;
    MAZEWALK_TRY(parser_->Finish());
  }
  return kNoLine;
}

Result<KeyScript> ParseKeyScript(std::istream& text, const std::string& name) {
  KeyScriptReader reader(*text.rdbuf(), name);
  KeyScript script;
  while (const std::optional<KeyScriptLine> line = MAZEWALK_TRY(reader.Next())) {
    script.lines.push_back(*line);
  }
  return script;
}

namespace {

// The script's file, read through a buffer of our own: a wait for more of a pipe's text looks
// every so often whether the run was switched off, which a blocked read would not.
class ScriptInput final : public std::streambuf {
 public:
  explicit ScriptInput(int descriptor) : descriptor_(descriptor) {}
  ~ScriptInput() override { close(descriptor_); }
  ScriptInput(const ScriptInput&) = delete;
  ScriptInput& operator=(const ScriptInput&) = delete;

  void Interrupt() { interrupted_.store(true, std::memory_order_relaxed); }
  bool Interrupted() const { return interrupted_.load(std::memory_order_relaxed); }
  // The errno of a read that failed; 0 while none did.
  int FailedRead() const { return failure_; }
  // Whether more text comes within `patience` (or its end is known).
  bool Comes(std::chrono::milliseconds patience) {
    if (gptr() != egptr()) return true;
#if defined(__EMSCRIPTEN__)
    static_cast<void>(patience);
    return true;
#else
    pollfd input{descriptor_, POLLIN, 0};
    return poll(&input, 1, static_cast<int>(patience.count())) != 0;
#endif
  }
  bool Rewind() {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return lseek(descriptor_, 0, SEEK_SET) == 0;
  }

 protected:
  int_type underflow() override {
    while (!Interrupted()) {
      if (!Readable()) continue;
      const ssize_t count = read(descriptor_, buffer_.data(), buffer_.size());
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (count < 0) failure_ = errno;
      if (count <= 0) break;
      setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
      return traits_type::to_int_type(buffer_[0]);
    }
    return traits_type::eof();
  }

 private:
  // Whether a read would not wait, looking for a while.
  bool Readable() const {
#if defined(__EMSCRIPTEN__)
    return true;  // the scripts of the WebAssembly build are files
#else
    constexpr std::chrono::milliseconds kInputPollInterval{50};
    pollfd input{descriptor_, POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(kInputPollInterval.count()));
    return ready > 0 || (ready < 0 && errno != EINTR);  // a read then says what failed
#endif
  }

  int descriptor_;
  std::array<char, 65536> buffer_{};
  std::atomic<bool> interrupted_{false};
  int failure_ = 0;
};

// A script file as the run reads it, with some lines read ahead.
class KeyScriptFile final : public KeyScriptLines {
 public:
  static constexpr std::size_t kLinesReadAhead = 4096;
  // A pipe whose writer pauses this long is read on as the run goes (a walk written as it is
  // played, a recording followed with tail -f).
  static constexpr std::chrono::milliseconds kPatienceAhead{1000};

  KeyScriptFile(int descriptor, std::string name) : input_(descriptor), name_(std::move(name)) {}

  // Before the run: a regular file read through once, then the lines read ahead.
  Result<void> ReadAhead(bool regular) {
    if (regular) {
      KeyScriptReader whole(input_, name_);
      while (MAZEWALK_TRY(Checked(whole))) {
      }
      if (!input_.Rewind()) return CannotRead(errno);
    }
    reader_ = std::make_unique<KeyScriptReader>(input_, name_);
    while (ahead_.size() < kLinesReadAhead && input_.Comes(kPatienceAhead)) {
      const std::optional<KeyScriptLine> line = MAZEWALK_TRY(Checked(*reader_));
      if (!line) break;
      ahead_.push_back(*line);
    }
    return {};
  }

  NextKeyScriptLine Next() override {
    if (ahead_.empty()) return Checked(*reader_);
    const std::optional<KeyScriptLine> line = ahead_.front();
    ahead_.pop_front();
    return line;
  }

  void Interrupt() override { input_.Interrupt(); }

 private:
  // The reader's next line, where the end of the text it saw was the end of the file: a text
  // cut short by a switch-off or a failed read is no fault of the script's.
  NextKeyScriptLine Checked(KeyScriptReader& reader) {
    NextKeyScriptLine line = reader.Next();
    if (input_.Interrupted()) return kNoLine;
    if (input_.FailedRead() != 0) return CannotRead(input_.FailedRead());
    return line;
  }

  Failure CannotRead(int number) const {
    return {name_ + ": cannot read: " + std::generic_category().message(number),
            exit_status::kBadInput};
  }

  ScriptInput input_;
  std::string name_;
  std::unique_ptr<KeyScriptReader> reader_;
  std::deque<KeyScriptLine> ahead_;
};

class KeyScriptInMemory final : public KeyScriptLines {
 public:
  explicit KeyScriptInMemory(KeyScript script) : script_(std::move(script)) {}
  NextKeyScriptLine Next() override {
    if (next_ == script_.lines.size()) return kNoLine;
    return std::optional<KeyScriptLine>(script_.lines[next_++]);
  }

 private:
  KeyScript script_;
  std::size_t next_ = 0;
};

}  // namespace

Result<std::unique_ptr<KeyScriptLines>> OpenKeyScript(const std::filesystem::path& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return Failure{path.string() + ": cannot open: " + std::generic_category().message(errno),
                   exit_status::kBadInput};
  }
  struct stat status {};
  // A directory opens for reading and then reads as empty, which would be "no lines".
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(descriptor);
    return Failure{path.string() + ": is a directory, not a key script", exit_status::kBadInput};
  }
  auto file = std::make_unique<KeyScriptFile>(descriptor, path.string());
  MAZEWALK_TRY(file->ReadAhead(S_ISREG(status.st_mode)));
  return std::unique_ptr<KeyScriptLines>(std::move(file));
}

Result<KeyScript> ReadKeyScript(const std::filesystem::path& path, const std::string& name) {
  std::ifstream text(path);
  if (!text) {
    return Failure{name + ": cannot open: " + std::generic_category().message(errno),
                   exit_status::kBadInput};
  }
  return ParseKeyScript(text, name);
}

std::unique_ptr<KeyScriptLines> LinesOf(KeyScript script) {
  return std::make_unique<KeyScriptInMemory>(std::move(script));
}

}  // namespace host
