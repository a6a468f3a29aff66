/*
 * Copies the display's pixels and then its colour table, entry by entry, into a value the caller
 * owns.
 */
#include "host/picture/display_snapshot.h"

namespace host {

DisplaySnapshot TakeDisplaySnapshot(const pc::DisplayView& display) {
  DisplaySnapshot snapshot;
  display.CopyPixels(snapshot.pixels);
  for (std::uint32_t index = 0; index < snapshot.colours.size(); ++index) {
    snapshot.colours[index] = display.Colour(index);
  }
  return snapshot;
}

}  // namespace host
