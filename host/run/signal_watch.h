// Ctrl-C (SIGINT) and SIGTERM during a run: caught as a flag, so that the host can switch the
// machine off, let the outputs be finished and closed, and end with 128 + the signal's number.
#pragma once

#include <csignal>

namespace host {

class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal caught since the watch began, or 0.
  int Caught() const;

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
};

}  // namespace host
