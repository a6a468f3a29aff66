// The emulated PC under the program: real-mode memory, the VGA colour table behind its ports,
// the keyboard controller's data port and the video mode. It knows nothing above it: the
// run-time services (RunTime) and the BIOS routines work on it, and a host sees only its
// keyboard (KeyboardSink) and its display (DisplayView).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "pc/display_view.h"
#include "pc/facts.h"
#include "pc/keyboard_sink.h"

namespace pc {

class Machine final : public KeyboardSink {
 public:
  // 1 MiB of real-mode memory plus the 64 KiB above it that segment:offset can still reach.
  static constexpr std::size_t kAddressSpace = 0x110000;

  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- memory -----------------------------------------------------------------------------
  // Every byte is reached through relaxed atomic accesses: plain loads and stores on x86-64,
  // and well defined while the host shows display memory that the program is rewriting.
  // Every pointer into memory is handed out here, so a segment that reaches display memory
  // counts as a write of it (DisplayWrites).
  std::uint8_t* SegmentBase(std::uint16_t segment) {
    const std::uint32_t base = static_cast<std::uint32_t>(segment) << 4;
    if (base < kDisplayEnd && base + kSegmentReach > kDisplayStart) ++displayWrites_;
    return memory_.get() + base;
  }
  static std::uint8_t LoadByte(const std::uint8_t* at) { return pc::LoadByte(at); }
  static void StoreByte(std::uint8_t* at, std::uint8_t value) { pc::StoreByte(at, value); }
  std::uint8_t Peek(std::uint16_t segment, std::uint16_t offset) {
    return LoadByte(SegmentBase(segment) + offset);
  }
  void Poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    StoreByte(SegmentBase(segment) + offset, value);
  }
  std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);
  void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

  // --- I/O ports (program side) -------------------------------------------------------------
  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);

  // --- colour table and display -----------------------------------------------------------
  DacColour Colour(std::uint32_t index) const { return Display().Colour(index); }
  void LoadColours(const std::array<DacColour, kDacEntries>& colours);
  DisplayView Display() const;
  // How many times display memory, the colour table or the video mode may have changed: each
  // pointer handed out that reaches display memory (a poke, a byte segment, the console's and
  // the BIOS's own writes), each colour-table write and each mode set. Equal counts at two
  // moments mean that none of them changed in between. The program's thread's count: the
  // host reads the display through DisplayView, which counts nothing.
  std::uint64_t DisplayWrites() const { return displayWrites_; }

  // --- video ------------------------------------------------------------------------------
  // The mode register as the host sees it; the video BIOS routine sets it.
  std::uint8_t VideoMode() const { return videoMode_.load(std::memory_order_relaxed); }
  void SetVideoModeRegister(std::uint8_t mode) {
    ++displayWrites_;
    videoMode_.store(mode, std::memory_order_relaxed);
  }
  bool HasGraphicsMode() const { return hasGraphicsMode_; }
  void SetHasGraphicsMode(bool present) { hasGraphicsMode_ = present; }  // for tests

  // --- keyboard controller ----------------------------------------------------------------
  // Host side (KeyboardSink), any thread. A sent byte reaches the data port and the BIOS
  // keyboard interrupt at the next TakeInterrupts.
  void KeyboardSend(std::uint8_t byte) override;
  void WaitForKeyboardByte() override;
  void WakeKeyboardWaiters() override;
  // Program side: runs the keyboard interrupt for every byte sent since the last call.
  void TakeInterrupts();
  // The byte the last read of the data port returned.
  std::uint8_t LastKeyboardRead() const { return lastKeyboardRead_; }

 private:
  // On a cache-line boundary, as every paragraph-aligned segment then is: threads that draw
  // different 64-byte blocks of a display row then never share a line.
  static constexpr std::align_val_t kMemoryAlignment{64};
  static constexpr std::uint32_t kDisplayStart = static_cast<std::uint32_t>(kDisplaySegment) << 4;
  static constexpr std::uint32_t kDisplayEnd =
      kDisplayStart + static_cast<std::uint32_t>(kDisplayBytes);
  static constexpr std::uint32_t kSegmentReach = 0x10000;  // the 64 KiB an offset reaches
  struct AlignedDelete {
    void operator()(std::uint8_t* memory) const { ::operator delete[](memory, kMemoryAlignment); }
  };
  std::unique_ptr<std::uint8_t[], AlignedDelete> memory_;
  std::array<std::uint8_t, kDacEntries * 3> dac_{};
  std::uint8_t dacWriteIndex_ = 0;
  std::uint8_t dacComponent_ = 0;  // 0 red, 1 green, 2 blue
  std::atomic<std::uint8_t> videoMode_{kTextMode};
  bool hasGraphicsMode_ = true;
  std::uint64_t displayWrites_ = 0;

  std::uint8_t keyboardLatch_ = 0;
  std::uint8_t lastKeyboardRead_ = 0;
  std::mutex keyboardMutex_;
  std::condition_variable keyboardSent_;
  std::deque<std::uint8_t> keyboardPending_;
  std::atomic<bool> keyboardPendingFlag_{false};
  std::uint64_t keyboardWakeups_ = 0;
};

}  // namespace pc
