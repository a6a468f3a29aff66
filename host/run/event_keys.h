// Keys a host types as events (the bytes of one press or one release), each reaching a read of
// the port of its own. The program sees one byte a pass, the last the port holds, so a press
// and its release typed between two reads would leave it only the release: a quick tap, or a
// burst of keys, would be lost. An event sent as a read begins reaches that read; one sent from
// the host's thread reaches the read begun, or the next (the read takes the bytes only after the
// pacer's wait). Events typed before the first read the keys see wait for it: a walk taken over
// from a recording hands them its reads only after those of the recording's keys.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "host/run/hosted_run.h"

namespace host {

class EventKeys final : public KeySource {
 public:
  // Any thread: the event reaches the next read that no earlier event reaches, from the first
  // read these keys see.
  void Type(const std::vector<std::uint8_t>& bytes, pc::KeyboardSink& keyboard);

  void BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) override;
  // The key wait takes every byte sent before it and what is sent during it.
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override;

 private:
  // The next event waiting, if it may go now: it reaches the read beginning.
  bool SendWaiting(pc::KeyboardSink& keyboard);

  std::mutex mutex_;
  bool reading_ = false;  // a read has begun
  std::deque<std::vector<std::uint8_t>> waiting_;
  std::int64_t reads_ = 0;  // the reads begun, key waits counted as reads
  // The last read the last event sent may reach (-1: none sent).
  std::int64_t lastReached_ = -1;
};

}  // namespace host
