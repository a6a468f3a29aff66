/*
 * Copies the machine's display segment byte by byte through LoadByte, then its colour table entry
 * by entry, into a value that holds no pointer back into the machine.
 */
#include "host/display_snapshot.h"

namespace host {

DisplaySnapshot TakeDisplaySnapshot(runtime::Machine& machine) {
  DisplaySnapshot snapshot;
  const std::uint8_t* display = machine.SegmentBase(runtime::kDisplaySegment);
  for (std::size_t offset = 0; offset < snapshot.pixels.size(); ++offset) {
    snapshot.pixels[offset] = runtime::Machine::LoadByte(display + offset);
  }
  for (std::uint32_t index = 0; index < snapshot.colours.size(); ++index) {
    snapshot.colours[index] = machine.Colour(index);
  }
  return snapshot;
}

}  // namespace host
