// Every table the program shares between its parts, for the whole run; all zero at start.
#pragma once

#include <cstdint>

#include "input/keyboard.h"
#include "render/column_buffers.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace driver {

// What the pass-rate report measures, read at the start and at the end of the frame loop.
struct PassClock {
  float startTime = 0.0f;  // ReadTimer, seconds since midnight
  std::int64_t startMicroseconds = 0;
  std::int64_t endMicroseconds = 0;
  std::uint64_t passes = 0;  // unlike FrameCounter, never wraps
};

struct ProgramState {
  world::WorldMap worldMap{};
  world::TextureAtlas textureAtlas{};
  world::RowDistanceTable rowDistanceTable{};
  world::BobTable bobTable{};
  input::KeyTable keyTable{};
  render::ColumnBuffers columnBuffers{};
  std::int16_t frameCounter = 0;  // FrameCounter: wraps from 32767 to -32768
  PassClock passClock{};
};

}  // namespace driver
