// The settings file's parser on any bytes. An accepted file gives lines in order, each a name
// without blanks and a value of at most a line, holding no control character but a tab; a
// refused one has a one-line message of printable ASCII that starts with the line's number, and
// is short whatever the input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/cli/private/settings_file.h"
#include "host/common/exit_status.h"

namespace {

constexpr std::size_t kLongestMessage = 400;
constexpr std::size_t kLongestLine = 4096;

bool IsControl(char c) {
  return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
}

void CheckAccepted(const std::vector<host::SettingsLine>& settings) {
  std::size_t previous = 0;
  for (const host::SettingsLine& line : settings) {
    FUZZ_CHECK(line.number > previous, "line %zu after %zu", line.number, previous);
    previous = line.number;
    FUZZ_CHECK(!line.name.empty() && line.name.find_first_of(" \t\r=") == std::string::npos,
               "name [%s]", line.name.c_str());
    FUZZ_CHECK(!line.value.empty() && line.value.size() <= kLongestLine, "a value of %zu bytes",
               line.value.size());
    for (const char c : line.name + line.value) {
      FUZZ_CHECK(!IsControl(c), "byte 0x%02x in line %zu", static_cast<unsigned char>(c),
                 line.number);
    }
  }
}

void CheckRefused(const std::string& message) {
  const std::size_t colon = message.find(": ");
  FUZZ_CHECK(colon != std::string::npos && colon > 0 &&
                 message.find_first_not_of("0123456789") == colon && message[0] != '0',
             "message [%s]", message.c_str());
  FUZZ_CHECK(message.size() <= kLongestMessage, "a message of %zu bytes", message.size());
  for (const char c : message) {
    FUZZ_CHECK(c >= 0x20 && c <= 0x7E, "byte 0x%02x in the message", static_cast<unsigned char>(c));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  const host::Result<std::vector<host::SettingsLine>> settings = host::ParseSettings(text);
  if (settings) {
    CheckAccepted(*settings);
  } else {
    FUZZ_CHECK(settings.failure().status == host::exit_status::kBadInput, "status %d",
               settings.failure().status);
    CheckRefused(settings.failure().message);
  }
  return 0;
}
