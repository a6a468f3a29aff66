// Keys as the PC keyboard sends them, whatever host they come from: scan code set 1 make and
// break codes, the grey keys behind an 0xE0 prefix, and the keyboard's own typematic repeat of
// the last key pressed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace host {

struct PcKey {
  std::uint8_t make = 0;
  bool extended = false;  // a grey key: 0xE0 goes before its make and break codes
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The grey arrows, which walk and turn, whatever sends them (keys, W A S D, a controller).
inline constexpr PcKey kGreyUp{0x48, true};
inline constexpr PcKey kGreyDown{0x50, true};
inline constexpr PcKey kGreyLeft{0x4B, true};
inline constexpr PcKey kGreyRight{0x4D, true};

std::vector<std::uint8_t> MakeBytes(PcKey key);
std::vector<std::uint8_t> BreakBytes(PcKey key);

// The keyboard repeats the last key pressed while it stays down: first after a delay, then at
// a steady rate, each time sending the make code again. Releasing that key stops it; releasing
// another key does not.
class Typematic {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDelay{500};
  static constexpr std::chrono::milliseconds kInterval{100};

  void Pressed(PcKey key, Clock::time_point now);
  void Released(PcKey key);
  // The key to repeat now, if one is due; each due repeat is given once.
  std::optional<PcKey> Due(Clock::time_point now);
  // When the next repeat falls due, if a key repeats.
  std::optional<Clock::time_point> NextDue() const;

 private:
  std::optional<PcKey> repeating_;
  Clock::time_point due_{};
};

}  // namespace host
