// A FIFO that a test's reader does not wait on for ever.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace testing_support {

// Opens `fifo` for writing whenever a reader waits on it, and closes it at once: an end of file
// for a reader that opened it, instead of a test that hangs.
class FifoEnds {
 public:
  explicit FifoEnds(std::filesystem::path fifo)
      : thread_([this, fifo = std::move(fifo)] {
          while (!stop_) {
            const int descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) close(descriptor);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~FifoEnds() {
    stop_ = true;
    thread_.join();
  }
  FifoEnds(const FifoEnds&) = delete;
  FifoEnds& operator=(const FifoEnds&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
