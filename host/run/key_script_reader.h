// Key scripts for the headless host: which byte the keyboard port holds from which pass on.
//
//   # comment
//   PASS BYTE
//
// PASS is a decimal pass number (1 or more, never decreasing), BYTE is 0x-hexadecimal or
// decimal (0 ... 255). Before the first line the port holds 0. Several lines may share a pass:
// their bytes reach the keyboard in order before that pass reads the port, which then shows
// the last of them. The last line must be Escape's make code, so that every script ends its
// run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "host/common/failure.h"

namespace host {

struct KeyScriptLine {
  std::uint64_t pass = 0;
  std::uint8_t byte = 0;
  friend bool operator==(const KeyScriptLine&, const KeyScriptLine&) = default;
};

struct KeyScript {
  std::vector<KeyScriptLine> lines;
};

// At most this many lines may share a pass: their bytes all reach the keyboard before that
// pass's read, so a script of one pass for ever (`yes '1 0x48'`) would otherwise hold without end.
inline constexpr std::uint64_t kMostLinesOfAPass = 65536;

// The next line of a script, none once it is over; or a failure (status 2) whose message is
// complete: "NAME:LINE: what is wrong" for a line that breaks the rules or a script that does
// not end as it must, "NAME: cannot read: why" for a file that cannot be read.
using NextKeyScriptLine = Result<std::optional<KeyScriptLine>>;

// A script's lines one after another, as the run asks for them.
class KeyScriptLines {
 public:
  virtual ~KeyScriptLines() = default;
  virtual NextKeyScriptLine Next() = 0;
  // Any thread, as the run is switched off: a wait for more text (from a pipe) is given up, and
  // Next() then gives no more lines (the switched-off run ends at its next hook).
  virtual void Interrupt() {}
};

// Reads a script from `text` line by line as it is asked for more: it holds only the line in
// hand (at most 4097 bytes), so a script of any length takes no more memory than a short one.
class KeyScriptReader final : public KeyScriptLines {
 public:
  // `text` must outlive the reader; `name` names it in the messages.
  KeyScriptReader(std::streambuf& text, std::string name);
  ~KeyScriptReader() override;
  KeyScriptReader(const KeyScriptReader&) = delete;
  KeyScriptReader& operator=(const KeyScriptReader&) = delete;

  NextKeyScriptLine Next() override;

 private:
  class Parser;
  std::streambuf& text_;
  std::unique_ptr<Parser> parser_;
  std::string line_;
  std::size_t bytes_ = 0;  // read so far, which ReadLine counts
  bool ended_ = false;
};

// The whole script at once, for scripts known to be short.
Result<KeyScript> ParseKeyScript(std::istream& text, const std::string& name);
// The whole script in the file at `path`, its faults told by `name` (a recording read again in
// full, to be watched or taken over). Fails for a file that cannot be opened.
Result<KeyScript> ReadKeyScript(const std::filesystem::path& path, const std::string& name);

// A script to be read as the run goes. A regular file is read through once first, so that its
// faults are refused before the run. From a pipe, a FIFO or a terminal up to 4096 lines are read
// ahead (fewer where the writer pauses for a second), and a fault further on ends the run when
// it is reached. Fails for a file that cannot be opened or read, or that breaks the rules in
// what was read before the run.
Result<std::unique_ptr<KeyScriptLines>> OpenKeyScript(const std::filesystem::path& path);

// The lines of a script held in memory.
std::unique_ptr<KeyScriptLines> LinesOf(KeyScript script);

}  // namespace host
