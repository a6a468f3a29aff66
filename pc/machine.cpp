/*
 * Carries out the memory, port, colour table and keyboard operations of the emulated PC. Host
 * threads only queue keyboard bytes under a mutex; the program's thread later drains the queue in
 * TakeInterrupts, which updates the data port's latch and runs the BIOS interrupt for each byte.
 */
#include "pc/machine.h"

#include "pc/bios.h"

namespace pc {

// The trailing parentheses zero the memory, and PowerOn runs in the body, once all members are
// initialised.
Machine::Machine() : memory_(new (kMemoryAlignment) std::uint8_t[kAddressSpace]()) {
  bios::PowerOn(*this);
}

std::uint16_t Machine::PeekWord(std::uint16_t segment, std::uint16_t offset) {
  const std::uint8_t low = Peek(segment, offset);
  // The cast wraps the offset within the segment: a word at 0xFFFF takes its high byte from offset
  // 0.
  const std::uint8_t high = Peek(segment, static_cast<std::uint16_t>(offset + 1));
  return static_cast<std::uint16_t>(low | (high << 8));
}

void Machine::PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  Poke(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
  Poke(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t Machine::In(std::uint16_t port) {
  if (port == static_cast<std::uint16_t>(Port::KeyboardData)) {
    // Delivers waiting bytes first, so the read returns the newest one sent.
    TakeInterrupts();
    lastKeyboardRead_ = keyboardLatch_;
    return keyboardLatch_;
  }
  return 0xFF;  // nothing else answers on this bus
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
  switch (static_cast<Port>(port)) {
    case Port::DacWriteIndex:
      dacWriteIndex_ = value;
      dacComponent_ = 0;
      break;
    case Port::DacData: {
      ++displayWrites_;
      // The DAC keeps 6 bits of each byte and moves to the next entry after blue by itself.
      constexpr std::uint8_t kSixBits = 0x3F;
      // Green of entry 5, for example, is byte 5 * 3 + 1 = 16.
      StoreByte(&dac_[dacWriteIndex_ * 3u + dacComponent_], value & kSixBits);
      if (++dacComponent_ == 3) {
        dacComponent_ = 0;
        ++dacWriteIndex_;  // wraps from 255 to 0 like the adapter's 8-bit index
      }
      break;
    }
    default:
      break;
  }
}

// Bypasses SegmentBase, so taking a view does not count as a display write.
DisplayView Machine::Display() const {
  return DisplayView(memory_.get() + (static_cast<std::uint32_t>(kDisplaySegment) << 4),
                     dac_.data(), videoMode_);
}

void Machine::LoadColours(const std::array<DacColour, kDacEntries>& colours) {
  ++displayWrites_;
  for (std::uint32_t i = 0; i < kDacEntries; ++i) {
    StoreByte(&dac_[i * 3], colours[i].red);
    StoreByte(&dac_[i * 3 + 1], colours[i].green);
    StoreByte(&dac_[i * 3 + 2], colours[i].blue);
  }
}

void Machine::KeyboardSend(std::uint8_t byte) {
  {
    std::lock_guard lock(keyboardMutex_);
    keyboardPending_.push_back(byte);
    keyboardPendingFlag_.store(true, std::memory_order_release);
  }
  keyboardSent_.notify_all();
}

void Machine::TakeInterrupts() {
  // Skips the mutex when nothing is waiting.
  if (!keyboardPendingFlag_.load(std::memory_order_acquire)) return;
  std::deque<std::uint8_t> bytes;
  {
    std::lock_guard lock(keyboardMutex_);
    // Emptying the queue in one swap lets the interrupts run without the lock, so senders are not
    // held up.
    bytes.swap(keyboardPending_);
    keyboardPendingFlag_.store(false, std::memory_order_relaxed);
  }
  for (const std::uint8_t byte : bytes) {
    keyboardLatch_ = byte;
    bios::KeyboardInterrupt(*this, byte);
  }
}

void Machine::WaitForKeyboardByte() {
  std::unique_lock lock(keyboardMutex_);
  // Comparing with this snapshot ignores earlier wake calls and spurious wakeups. Pending bytes
  // are left in the queue.
  const std::uint64_t wakeups = keyboardWakeups_;
  keyboardSent_.wait(lock,
                     [&] { return !keyboardPending_.empty() || keyboardWakeups_ != wakeups; });
}

void Machine::WakeKeyboardWaiters() {
  {
    std::lock_guard lock(keyboardMutex_);
    ++keyboardWakeups_;
  }
  keyboardSent_.notify_all();
}

}  // namespace pc
