#include "runtime/run_time_error.h"

#include <string_view>

namespace runtime {

std::string_view ErrorMessage(int number) {
  switch (number) {
    case 2:
      return "Syntax error";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    default:
      return "Unprintable error";
  }
}

const char* RunTimeError::what() const noexcept {
  return ErrorMessage(number_).data();
}

namespace {

// A segment:offset of our own: the segment from the source file's name (without its folder,
// so the address does not depend on where the tree was built), the offset its line.
std::uint32_t CodeLocation(std::string_view name, unsigned line) {
  name.remove_prefix(name.find_last_of('/') + 1);  // npos + 1 is 0: no folder, nothing removed
  std::uint32_t hash = 0x811c9dc5;
  for (char c : name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193;
  }
  const std::uint32_t segment = (hash ^ (hash >> 16)) & 0xFFFF;
  return (segment << 16) | (line & 0xFFFF);
}

}  // namespace

void ReportRunTimeError(ErrorNumber number, const char* file, unsigned line) {
  throw RunTimeError(static_cast<int>(number), CodeLocation(file, line));
}

void ReportRunTimeError(int number, const char* file, unsigned line) {
  throw RunTimeError(number, CodeLocation(file, line));
}

}  // namespace runtime
