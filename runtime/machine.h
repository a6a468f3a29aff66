// The emulated PC under the program: real-mode memory, the VGA colour table behind its ports,
// the keyboard controller's data port and the video mode. It knows nothing of the program; the
// run-time services (RunTime) and the BIOS routines work on it, and a host presents it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace runtime {

class Host;

enum class Port : std::uint16_t {
  KeyboardData = 0x60,
  DacWriteIndex = 0x3C8,
  DacData = 0x3C9,
};

inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::uint16_t kDisplaySegment = 0xA000;
inline constexpr std::uint16_t kTextSegment = 0xB800;
inline constexpr std::uint16_t kProgramDataSegment = 0x1000;  // where the byte segment starts

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kDisplayBytes = kScreenWidth * kScreenHeight;

// Offsets in the BIOS data area (segment 0x40).
namespace bios_data {
inline constexpr std::uint16_t kShiftFlags = 0x17;   // bit 5: Num Lock
inline constexpr std::uint16_t kShiftFlags2 = 0x18;  // keys held down
inline constexpr std::uint16_t kBufferHead = 0x1A;   // word: offset of the next keystroke
inline constexpr std::uint16_t kBufferTail = 0x1C;   // word: offset where the next one goes
inline constexpr std::uint16_t kBufferStart = 0x1E;  // 16 words of (character, scan code)
inline constexpr std::uint16_t kBufferEnd = 0x3E;
inline constexpr std::uint16_t kVideoMode = 0x49;
inline constexpr std::uint16_t kKeyboardStatus3 = 0x96;  // bit 1: last byte was the 0xE0 prefix
inline constexpr std::uint8_t kNumLockFlag = 0x20;
}  // namespace bios_data

inline constexpr std::uint8_t kTextMode = 0x03;
inline constexpr std::uint8_t kGraphicsMode = 0x13;  // 320 x 200, 256 colours

// One colour-table entry: three 6-bit intensities.
struct DacColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

class Machine {
 public:
  // 1 MiB of real-mode memory plus the 64 KiB above it that segment:offset can still reach.
  static constexpr std::size_t kAddressSpace = 0x110000;
  static constexpr std::uint32_t kDacEntries = 256;

  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- memory -----------------------------------------------------------------------------
  // Every byte is reached through relaxed atomic accesses: plain loads and stores on x86-64,
  // and well defined while the host shows display memory that the program is rewriting.
  std::uint8_t* SegmentBase(std::uint16_t segment) {
    return memory_.get() + (static_cast<std::uint32_t>(segment) << 4);
  }
  static std::uint8_t LoadByte(const std::uint8_t* at) {
    return std::atomic_ref<std::uint8_t>(*const_cast<std::uint8_t*>(at))
        .load(std::memory_order_relaxed);
  }
  static void StoreByte(std::uint8_t* at, std::uint8_t value) {
    std::atomic_ref<std::uint8_t>(*at).store(value, std::memory_order_relaxed);
  }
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

  // --- colour table -----------------------------------------------------------------------
  DacColour Colour(std::uint32_t index) const;
  void LoadColours(const std::array<DacColour, kDacEntries>& colours);

  // --- video ------------------------------------------------------------------------------
  // The mode register as the host sees it; the video BIOS routine sets it.
  std::uint8_t VideoMode() const { return videoMode_.load(std::memory_order_relaxed); }
  void SetVideoModeRegister(std::uint8_t mode) {
    videoMode_.store(mode, std::memory_order_relaxed);
  }
  bool HasGraphicsMode() const { return hasGraphicsMode_; }
  void SetHasGraphicsMode(bool present) { hasGraphicsMode_ = present; }  // for tests

  // --- keyboard controller ----------------------------------------------------------------
  // Host side, any thread: the keyboard sends one byte. It reaches the data port and the BIOS
  // keyboard interrupt when the processor next takes interrupts (TakeInterrupts).
  void KeyboardSend(std::uint8_t byte);
  // Program side: runs the keyboard interrupt for every byte sent since the last call.
  void TakeInterrupts();
  // The byte the last read of the data port returned.
  std::uint8_t LastKeyboardRead() const { return lastKeyboardRead_; }
  // Blocks the calling (program) thread until a byte is sent or WakeKeyboardWaiters is called.
  void WaitForKeyboardByte();
  void WakeKeyboardWaiters();

  // The host under this machine; In(KeyboardData) lets it act first (script, pacing).
  void AttachHost(Host* host) { host_ = host; }

 private:
  std::unique_ptr<std::uint8_t[]> memory_;
  std::array<std::uint8_t, kDacEntries * 3> dac_{};
  std::uint8_t dacWriteIndex_ = 0;
  std::uint8_t dacComponent_ = 0;  // 0 red, 1 green, 2 blue
  std::atomic<std::uint8_t> videoMode_{kTextMode};
  bool hasGraphicsMode_ = true;

  std::uint8_t keyboardLatch_ = 0;
  std::uint8_t lastKeyboardRead_ = 0;
  std::mutex keyboardMutex_;
  std::condition_variable keyboardSent_;
  std::deque<std::uint8_t> keyboardPending_;
  std::atomic<bool> keyboardPendingFlag_{false};
  std::uint64_t keyboardWakeups_ = 0;

  Host* host_ = nullptr;
};

}  // namespace runtime
