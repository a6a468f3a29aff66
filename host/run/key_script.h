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

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace host {

struct KeyScriptLine {
  std::uint64_t pass = 0;
  std::uint8_t byte = 0;
  friend bool operator==(const KeyScriptLine&, const KeyScriptLine&) = default;
};

struct KeyScript {
  std::vector<KeyScriptLine> lines;
};

// The message is complete: "NAME:LINE: what is wrong".
class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// At most this many lines may share a pass: their bytes all reach the keyboard before that
// pass's read, so a script of one pass for ever (`yes '1 0x48'`) would otherwise hold without end.
inline constexpr std::uint64_t kMostLinesOfAPass = 65536;

// A script's lines one after another, as the run asks for them.
class KeyScriptLines {
 public:
  virtual ~KeyScriptLines() = default;
  // The next line; none once the script is over. Throws KeyScriptError for a line that breaks
  // the rules, and at the end of a script that does not end as it must.
  virtual std::optional<KeyScriptLine> Next() = 0;
  // Any thread, as the run is switched off: a wait for more text (from a pipe) is given up, and
  // Next() then throws runtime::ProgramEnded.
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

  std::optional<KeyScriptLine> Next() override;

 private:
  class Parser;
  std::streambuf& text_;
  std::unique_ptr<Parser> parser_;
  std::string line_;
  bool ended_ = false;
};

// The whole script at once, for scripts known to be short.
KeyScript ParseKeyScript(std::istream& text, const std::string& name);
KeyScript LoadKeyScript(const std::filesystem::path& path);

// A script to be read as the run goes. A regular file is read through once first, so that its
// faults are refused before the run. From a pipe, a FIFO or a terminal up to 4096 lines are read
// ahead (fewer where the writer pauses for a second), and a fault further on ends the run when
// it is reached. Throws KeyScriptError for a file that cannot be opened or read, or that breaks
// the rules in what was read before the run.
std::unique_ptr<KeyScriptLines> OpenKeyScript(const std::filesystem::path& path);

// The lines of a script held in memory.
std::unique_ptr<KeyScriptLines> LinesOf(KeyScript script);

}  // namespace host
