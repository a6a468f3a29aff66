// Numbered run-time errors: the program has no error path of its own, every failure ends the run
// with one of these. Raising one unwinds to the run wrapper, which writes the report and ends.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace runtime {

// Exit status of a run that ends in a run-time error report. (A normal end is 0.)
inline constexpr int kRunTimeErrorExitStatus = 1;

enum class ErrorNumber : std::int16_t {
  SyntaxError = 2,
  OutOfData = 4,
  IllegalFunctionCall = 5,
  Overflow = 6,
  DivisionByZero = 11,
  TypeMismatch = 13,
};

// The report's message for an error number; "Unprintable error" for a number without one.
std::string_view ErrorMessage(int number);

// A raised run-time error in flight. `location` is the code address shown in the report as
// SSSS:OOOO; it is derived from where the error was raised, so it is stable from run to run.
class RunTimeError : public std::exception {
 public:
  RunTimeError(int number, std::uint32_t location) : number_(number), location_(location) {}
  int Number() const { return number_; }
  std::uint32_t Location() const { return location_; }
  const char* what() const noexcept override;

 private:
  int number_;
  std::uint32_t location_;
};

// The one entry point through which every fault ends the run. The default arguments take the
// caller's file and line (the builtins behind std::source_location, which clang 14 with this
// standard library cannot compile; g++ and clang both have these).
[[noreturn]] void ReportRunTimeError(ErrorNumber number, const char* file = __builtin_FILE(),
                                     unsigned line = __builtin_LINE());
[[noreturn]] void ReportRunTimeError(int number, const char* file = __builtin_FILE(),
                                     unsigned line = __builtin_LINE());

}  // namespace runtime
