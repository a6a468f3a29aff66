// The host's side of the keyboard controller: all a host needs to type on the emulated PC.
#pragma once

#include <cstdint>

namespace pc {

class KeyboardSink {
 public:
  // Any thread: the keyboard sends one byte. It reaches the data port and the BIOS keyboard
  // interrupt when the processor next takes interrupts.
  virtual void KeyboardSend(std::uint8_t byte) = 0;
  // Blocks the calling thread until a byte is sent or WakeKeyboardWaiters is called.
  virtual void WaitForKeyboardByte() = 0;
  virtual void WakeKeyboardWaiters() = 0;

 protected:
  ~KeyboardSink() = default;
};

}  // namespace pc
