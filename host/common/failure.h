// One way to fail in the hosts: an operation that can fail returns a Result, whose Failure
// says what went wrong in words complete without the program's name, and the exit status it
// ends a run with; MAZEWALK_TRY hands a failure up to the caller, and one function writes it as
// the program's line on standard error. Exceptions are caught where a library throws them.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/common/exit_status.h"

namespace host {

struct Failure {
  std::string message;
  int status = exit_status::kOutputFailed;
};

// A value, or the Failure that stood in its way.
template <typename Value>
class [[nodiscard]] Result {
 public:
  Result(Value value) : held_(std::move(value)) {}        // NOLINT(google-explicit-constructor)
  Result(Failure failure) : held_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

  explicit operator bool() const { return held_.index() == 0; }
  Value& operator*() { return std::get<0>(held_); }
  const Value& operator*() const { return std::get<0>(held_); }
  Value* operator->() { return &std::get<0>(held_); }
  const Value* operator->() const { return &std::get<0>(held_); }
  const Failure& failure() const { return std::get<1>(held_); }
  // The value or the failure, moved out (what MAZEWALK_TRY takes).
  Value Take() && { return std::move(std::get<0>(held_)); }
  Failure TakeFailure() && { return std::move(std::get<1>(held_)); }

 private:
  std::variant<Value, Failure> held_;
};

// What an operation that gives nothing back returns.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}  // NOLINT

  explicit operator bool() const { return !failed_; }
  const Failure& failure() const { return failure_; }
  void Take() && {}
  Failure TakeFailure() && { return std::move(failure_); }

 private:
  Failure failure_;
  bool failed_ = false;
};

// The value of a Result, or a return of its failure from the function it stands in (whose own
// Result takes the Failure):
//   const int descriptor = MAZEWALK_TRY(OpenSomething(path));
//   MAZEWALK_TRY(WriteSomething(descriptor));
// __extension__ lets the statement expression (which g++ and clang both have) pass -Wpedantic.
#define MAZEWALK_TRY(expression)                            \
  __extension__({                                           \
    auto mazewalk_try_result_ = (expression);               \
    if (!mazewalk_try_result_) {                            \
      return std::move(mazewalk_try_result_).TakeFailure(); \
    }                                                       \
    std::move(mazewalk_try_result_).Take();                 \
  })

// "mazewalk: MESSAGE\n", the program's line.
std::string ProgramLine(std::string_view message);

// Writes the program's line to `to` (standard error by default, written at once).
void Report(std::string_view message);
void Report(std::ostream& to, std::string_view message);
// Writes the failure's line and returns its exit status.
int Report(const Failure& failure);
int Report(std::ostream& to, const Failure& failure);

}  // namespace host
