/*
 * Queues typed events and releases at most one as each read begins, in order; Type sends directly
 * only when nothing is queued and no earlier event can still reach the current read.
 */
#include "host/run/event_keys.h"

namespace host {
namespace {

void Send(const std::vector<std::uint8_t>& bytes, pc::KeyboardSink& keyboard) {
  for (const std::uint8_t byte : bytes) keyboard.KeyboardSend(byte);
}

}  // namespace

void EventKeys::Type(const std::vector<std::uint8_t>& bytes, pc::KeyboardSink& keyboard) {
  const std::lock_guard lock(mutex_);
  if (!reading_ || !waiting_.empty() || lastReached_ >= reads_) {
    waiting_.push_back(bytes);
    return;
  }
  Send(bytes, keyboard);
  // Sent during read 5, the event may land in 5 or 6, so the next one queued goes at read 7.
  lastReached_ = reads_ + 1;
}

void EventKeys::BeforeKeyboardRead(std::uint64_t /*read*/, pc::KeyboardSink& keyboard) {
  const std::lock_guard lock(mutex_);
  reading_ = true;
  ++reads_;
  SendWaiting(keyboard);
}

void EventKeys::WaitForKeystroke(pc::KeyboardSink& keyboard) {
  {
    const std::lock_guard lock(mutex_);
    reading_ = true;
    // With reads_ then raised, this makes the check in SendWaiting pass for any queued event.
    lastReached_ = reads_;
    ++reads_;
    if (SendWaiting(keyboard)) return;
  }
  // Called with the mutex released, since Type needs it to send a byte that ends the wait.
  keyboard.WaitForKeyboardByte();
}

bool EventKeys::SendWaiting(pc::KeyboardSink& keyboard) {
  if (waiting_.empty() || lastReached_ >= reads_) return false;
  Send(waiting_.front(), keyboard);
  waiting_.pop_front();
  lastReached_ = reads_;
  return true;
}

}  // namespace host
