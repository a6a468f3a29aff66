// The key-script reader on any bytes. An accepted script has passes from 1 on, never
// decreasing (several lines may share a pass), and ends with Escape; a refused one has a one-line
// message of printable ASCII that names the script and a line, and is short whatever the input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/common/exit_status.h"
#include "host/run/key_script_reader.h"
#include "pc/facts.h"

namespace {

constexpr std::size_t kLongestMessage = 300;
const std::string kName = "fuzz.keys";

void CheckAccepted(const host::KeyScript& script) {
  FUZZ_CHECK(!script.lines.empty(), "an accepted script with no lines");
  std::uint64_t previous = 1;
  for (const host::KeyScriptLine& line : script.lines) {
    FUZZ_CHECK(line.pass >= previous, "pass %llu after %llu",
               static_cast<unsigned long long>(line.pass),
               static_cast<unsigned long long>(previous));
    previous = line.pass;
  }
  FUZZ_CHECK(script.lines.back().byte == pc::keyboard::kEscapeMakeCode, "last byte %u",
             script.lines.back().byte);
}

void CheckRefused(const std::string& message) {
  FUZZ_CHECK(message.starts_with(kName + ":"), "message [%s]", message.c_str());
  FUZZ_CHECK(message.size() <= kLongestMessage, "a message of %zu bytes", message.size());
  for (const char c : message) {
    FUZZ_CHECK(c >= 0x20 && c <= 0x7E, "byte 0x%02x in the message", static_cast<unsigned char>(c));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  const host::Result<host::KeyScript> script = host::ParseKeyScript(text, kName);
  if (script) {
    CheckAccepted(*script);
  } else {
    FUZZ_CHECK(script.failure().status == host::exit_status::kBadInput, "status %d",
               script.failure().status);
    CheckRefused(script.failure().message);
  }
  return 0;
}
