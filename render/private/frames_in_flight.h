// The frames in flight (RenderSettings::framesInFlight): each pass's inputs copied into a frame
// of its own, cast and composed by a worker into pixels of its own, and shown in pass order by
// the program's thread. Each worker does whole frames (no thread waits for another within a
// frame) and takes the program's thread's floating-point environment first, as the worker
// pool's threads do.
#pragma once

#include <array>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <vector>

#include "base/ordered_work.h"
#include "motion/viewer.h"
#include "pc/facts.h"
#include "render/column_buffers.h"
#include "render/private/frame_hash.h"
#include "render/render_counts.h"
#include "runtime/pass_report.h"
#include "world/lookup_tables.h"

namespace runtime {
class RunTime;
}
namespace world {
struct TextureAtlas;
struct WorldMap;
}  // namespace world

namespace render {

class FastPath;

struct alignas(64) FramePixels {
  std::array<std::uint8_t, pc::kDisplayBytes> bytes;
};

// A frame in flight: the pass's inputs, and what the worker made of them.
struct FrameInFlight {
  motion::Viewer viewer;
  // Cast on the worker from `viewer`; otherwise `columns` holds the columns the program's
  // thread had (before the first cast). A pass that does not move keeps the last cast, and
  // the cast of an unchanged viewer gives the same columns, so every pass after the first
  // motion step casts its own.
  bool cast = false;
  const world::WorldMap* worldMap = nullptr;  // what a cast casts in
  ColumnBuffers columns;
  world::RowDistanceTable rows;
  runtime::PassReport report;  // with its port byte
  // Its inputs are the frame's before it, bit for bit (FramesInFlight::Hand): no worker makes
  // it, and its showing shows that frame again (or makes it, if it cannot).
  bool repeat = false;
  // What the worker did: the cast's path and its columns cast again, whether the fast
  // composition drew the frame (if not, the reference composes it at its showing), and the
  // fault that ended its cast.
  bool fastCast = false;
  std::uint32_t columnsCastAgain = 0;
  bool composed = false;
  std::exception_ptr fault;
  // Its own pixels, one of the frames' buffers (FramesInFlight::buffers_).
  FramePixels* pixels = nullptr;
};

// A worker's job: one frame, or a few passes in a row where the frames are hashed, so that
// their hashes are worked out together (HashFramesInLanes, or base::Fnv1a64Each) while the
// pixels are in the worker's cache.
struct FrameBatch {
  std::array<FrameInFlight, kFramesHashedInLanes> frames;
  std::size_t count = 0;
};

class FramesInFlight {
 public:
  // Frames cast and composed by `fast`'s kernels on `workers` threads; with `digest`, each
  // composed frame's report carries the hash of its pixels.
  FramesInFlight(const FastPath& fast, const world::TextureAtlas& textureAtlas, unsigned workers,
                 bool digest);

  // Starts the workers now; Workers() then says how many, StartFailure() why not all.
  void StartWorkers() { frames_.StartWorkers(); }
  unsigned Workers() const { return frames_.Workers(); }
  std::error_code StartFailure() const { return frames_.StartFailure(); }

  // Renderer::Cast: from now on each frame casts its own columns, in `worldMap`.
  void CastFromNowOn(const world::WorldMap& worldMap);
  // Renderer::Show: the pass's inputs handed to a frame, and the frames made by now shown.
  void Hand(runtime::RunTime& rt, const motion::Viewer& viewer, const ColumnBuffers& columnBuffers,
            const world::RowDistanceTable& rowDistanceTable, const runtime::PassReport& report,
            RenderCounts& counts);
  // Renderer::ShowFramesInFlight: every frame still in flight shown, in pass order.
  void ShowAll(runtime::RunTime& rt, RenderCounts& counts);

 private:
  void GivePixels(FrameInFlight& frame);
  void Make(FrameInFlight& frame) const;
  void CastFrame(FrameInFlight& frame) const;
  void Digest(FrameBatch& batch) const;
  void ShowBatch(runtime::RunTime& rt, const FrameBatch& batch, RenderCounts& counts);
  void ShowFrame(runtime::RunTime& rt, const FrameInFlight& frame, RenderCounts& counts);
  bool RepeatsLastHanded(const motion::Viewer& viewer, const ColumnBuffers& columnBuffers,
                         const world::RowDistanceTable& rowDistanceTable) const;
  void NoteHanded(const FrameInFlight& frame);

  const FastPath& fast_;
  std::fenv_t environment_;
  const world::TextureAtlas& atlas_;
  // Set by the first Cast: the map never changes during a run.
  const world::WorldMap* worldMap_ = nullptr;
  // Whether the passes from now on cast their own columns (after the first Cast).
  bool casting_ = false;
  // Once a frame's fault is raised, the frames after it are not shown.
  bool dropping_ = false;
  // Whether each composed frame's report carries its hash; the frames a job makes.
  bool digests_;
  bool inLanes_;  // HashesFramesInLanes()
  std::size_t framesPerBatch_;
  base::OrderedWork<FrameBatch> frames_;
  FrameBatch* filling_ = nullptr;  // the job the next passes go into, not yet submitted
  std::vector<std::unique_ptr<FramePixels>> buffers_;
  std::vector<FramePixels*> unused_;  // the buffers no slot holds
  const FramePixels* lastShown_ = nullptr;
  // The inputs of the frame handed last (its columns only before the first cast).
  bool handed_ = false;
  bool handedCast_ = false;
  motion::Viewer handedViewer_;
  world::RowDistanceTable handedRows_;
  ColumnBuffers handedColumns_;
  // Whether the frame shown last is in lastShown_'s pixels, composed whole, with its hash if
  // it had one, and the display's count (RunTime::DisplayWrites) just after its showing.
  bool shownInPixels_ = false;
  bool shownHasDigest_ = false;
  std::uint64_t shownDigest_ = 0;
  std::uint64_t shownDisplayWrites_ = 0;
};

}  // namespace render
