/*
 * Builds the program's line and writes it, flushed, to a stream; the overloads without a stream
 * pass std::cerr.
 */
#include "host/common/failure.h"

#include <iostream>

namespace host {

std::string ProgramLine(std::string_view message) {
  std::string line = "mazewalk: ";
  line += message;
  line += '\n';
  return line;
}

void Report(std::ostream& to, std::string_view message) {
  to << ProgramLine(message) << std::flush;
}

void Report(std::string_view message) {
  Report(std::cerr, message);
}

// Only returns the status; ending the process is the caller's part.
int Report(std::ostream& to, const Failure& failure) {
  Report(to, failure.message);
  return failure.status;
}

int Report(const Failure& failure) {
  return Report(std::cerr, failure);
}

}  // namespace host
