// The command line parsed as main() parses it, with what it wrote on each stream.
#pragma once

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "host/cli/options.h"

namespace testing_support {

struct Parsed {
  std::variant<host::Options, int> result;
  std::string out;
  std::string error;
};

// `arguments` without the program's name.
inline Parsed ParseArguments(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "mazewalk");
  std::ostringstream out;
  std::ostringstream error;
  auto result =
      host::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, error);
  return {std::move(result), out.str(), error.str()};
}

// The arguments as one line, for the names of the cases.
inline std::string Joined(const std::vector<const char*>& arguments) {
  std::string line;
  for (const char* argument : arguments) line += std::string(line.empty() ? "" : " ") + argument;
  return line;
}

}  // namespace testing_support
