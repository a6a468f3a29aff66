// The signals that end a run, caught as a flag so that the host can switch the machine off, let
// the outputs be finished and closed, and end with 128 + the signal's number: Ctrl-C (SIGINT),
// SIGTERM, the terminal's hangup (SIGHUP) and Ctrl-\ (SIGQUIT); under node as natively.
#pragma once

#include <csignal>
#include <iterator>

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
#if !defined(__EMSCRIPTEN__)  // under node the listeners are JavaScript's
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction previous_[std::size(kSignals)]{};
#endif
};

}  // namespace host
