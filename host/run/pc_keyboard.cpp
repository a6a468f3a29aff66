/*
 * Turns keys into the bytes a keyboard sends and times the repeats of one held key, which the
 * caller polls for with the current time.
 */
#include "host/run/pc_keyboard.h"

#include "pc/facts.h"

namespace host {
namespace {

std::vector<std::uint8_t> Bytes(PcKey key, std::uint8_t code) {
  if (key.extended) return {pc::keyboard::kExtendedPrefix, code};
  return {code};
}

}  // namespace

std::vector<std::uint8_t> MakeBytes(PcKey key) {
  return Bytes(key, key.make);
}

std::vector<std::uint8_t> BreakBytes(PcKey key) {
  return Bytes(key, static_cast<std::uint8_t>(key.make | pc::keyboard::kBreakBit));
}

void Typematic::Pressed(PcKey key, Clock::time_point now) {
  repeating_ = key;
  due_ = now + kDelay;
}

void Typematic::Released(PcKey key) {
  if (repeating_ == key) repeating_.reset();
}

std::optional<PcKey> Typematic::Due(Clock::time_point now) {
  if (!repeating_ || now < due_) return std::nullopt;
  // A host that was held up does not catch up with a burst of repeats.
  due_ += kInterval;
  // Due at 500 ms and asked at 530, the next repeat stays at 600, so small delays do not add up;
  // asked at 730, it moves to 830.
  if (due_ <= now) due_ = now + kInterval;
  return repeating_;
}

std::optional<Typematic::Clock::time_point> Typematic::NextDue() const {
  if (!repeating_) return std::nullopt;
  return due_;
}

}  // namespace host
