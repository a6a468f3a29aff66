// Every table the program shares between its parts, for the whole run; all zero at start.
#pragma once

#include <cstdint>

#include "input/keyboard.h"
#include "render/column_buffers.h"
#include "render/renderer.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace driver {

// What the pass-rate report measures, read at the start and at the end of the frame loop.
struct PassClock {
  // ReadTimer at the start, seconds since midnight. The rate no longer divides by it (see
  // PassRate), but the reading stays in its place so that the timer is read as often and at
  // the same moments as ever, and a test can see what it read.
  float startTime = 0.0f;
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
  // FrameCounter: wraps from 32767 to -32768. The rate counts PassClock::passes instead; the
  // counter is kept and counted as ever because it is part of the program's state that tests
  // and a reader of the program follow pass by pass.
  std::int16_t frameCounter = 0;
  PassClock passClock{};
  // How the passes are cast and composed; the reference path until StartUp prepares it.
  render::Renderer renderer{};
};

}  // namespace driver
