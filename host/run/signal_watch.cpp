#include "host/run/signal_watch.h"

namespace host {
namespace {

// The handler can only set a flag; the host's thread looks at it between its other work.
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void CatchSignal(int signal) {
  caughtSignal = signal;
}

}  // namespace

SignalWatch::SignalWatch() {
  caughtSignal = 0;
  struct sigaction action {};
  action.sa_handler = CatchSignal;
  action.sa_flags = SA_RESTART;  // the program's own reads and writes go on
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInterrupt_);
  sigaction(SIGTERM, &action, &previousTerminate_);
}

SignalWatch::~SignalWatch() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
}

int SignalWatch::Caught() const {
  return caughtSignal;
}

}  // namespace host
