#include "host/run/signal_watch.h"

#include <atomic>

namespace host {
namespace {

// The handler can only set a flag; the host's thread looks at it between its other work.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void CatchSignal(int signal) {
  caughtSignal.store(signal, std::memory_order_relaxed);
}

}  // namespace

SignalWatch::SignalWatch() {
  caughtSignal = 0;
  struct sigaction action {};
  action.sa_handler = CatchSignal;
  action.sa_flags = SA_RESTART;  // the program's own reads and writes go on
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previous_[i]);
    // A hangup ignored from the start is nohup's: the run is to outlive its terminal.
    if (kSignals[i] == SIGHUP && previous_[i].sa_handler == SIG_IGN) {
      sigaction(SIGHUP, &previous_[i], nullptr);
    }
  }
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &previous_[i], nullptr);
  }
}

int SignalWatch::Caught() const {
  return caughtSignal.load(std::memory_order_relaxed);
}

}  // namespace host
