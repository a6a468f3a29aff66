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
#include <stdexcept>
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

KeyScript ParseKeyScript(std::istream& text, const std::string& name);
KeyScript LoadKeyScript(const std::filesystem::path& path);

}  // namespace host
