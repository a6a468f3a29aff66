#include "render/private/frames_in_flight.h"

#include <algorithm>
#include <span>

#include "base/fnv1a.h"
#include "render/private/fast_caster.h"
#include "render/private/fast_composer.h"
#include "render/private/fast_path.h"
#include "render/private/frame_composer.h"
#include "render/private/frame_target.h"
#include "render/private/ray_caster.h"
#include "runtime/run_time.h"

namespace render {

namespace {

std::fenv_t CurrentEnvironment() {
  std::fenv_t current{};
  std::fegetenv(&current);
  return current;
}

}  // namespace

FramesInFlight::FramesInFlight(const FastPath& fast, const world::TextureAtlas& textureAtlas,
                               unsigned workers, bool digest)
    : fast_(fast),
      environment_(CurrentEnvironment()),
      atlas_(textureAtlas),
      digests_(digest),
      inLanes_(HashesFramesInLanes()),
      framesPerBatch_(!digest    ? 1
                      : inLanes_ ? kFramesHashedInLanes
                                 : base::kFramesHashedTogether),
      frames_(
          workers,
          [this](FrameBatch& batch) {
            for (std::size_t i = 0; i < batch.count; ++i) Make(batch.frames[i]);
            if (digests_) Digest(batch);
          },
          [this] { std::fesetenv(&environment_); }) {
  // One buffer for each frame of each slot, and one more: the frame shown last may wait for
  // its pixels to go into display memory while its slot holds the next frames. They are not
  // cleared: a frame's pixels are read only once composed whole, and clearing some 200 frames
  // on the program's thread made a short traced run's start milliseconds late.
  buffers_.resize(frames_.Slots() * framesPerBatch_ + 1);
  for (std::unique_ptr<FramePixels>& buffer : buffers_) {
    buffer.reset(new FramePixels);  // default-initialised: left as they are
    unused_.push_back(buffer.get());
  }
}

void FramesInFlight::CastFromNowOn(const world::WorldMap& worldMap) {
  worldMap_ = &worldMap;
  casting_ = true;
}

void FramesInFlight::Hand(runtime::RunTime& rt, const motion::Viewer& viewer,
                          const ColumnBuffers& columnBuffers,
                          const world::RowDistanceTable& rowDistanceTable,
                          const runtime::PassReport& report, RenderCounts& counts) {
  const auto show = [this, &rt, &counts](const FrameBatch& batch) { ShowBatch(rt, batch, counts); };
  if (filling_ == nullptr) {
    filling_ = &frames_.Next(show);
    filling_->count = 0;
  }
  FrameBatch& batch = *filling_;
  FrameInFlight& frame = batch.frames[batch.count++];
  GivePixels(frame);
  frame.repeat = RepeatsLastHanded(viewer, columnBuffers, rowDistanceTable);
  frame.viewer = viewer;
  frame.cast = casting_;
  frame.worldMap = worldMap_;
  if (!frame.cast) frame.columns = columnBuffers;
  frame.rows = rowDistanceTable;
  frame.report = rt.WithPortByte(report);
  NoteHanded(frame);
  if (batch.count == framesPerBatch_) {
    filling_ = nullptr;
    frames_.Submit(show);
  }
}

// A frame's cast is made from its viewer in the one map of the run, so two frames that both
// cast, from viewers equal bit for bit, cast the same columns; before the first cast a frame
// takes the columns it is handed, which are then compared themselves.
bool FramesInFlight::RepeatsLastHanded(const motion::Viewer& viewer,
                                       const ColumnBuffers& columnBuffers,
                                       const world::RowDistanceTable& rowDistanceTable) const {
  return handed_ && handedCast_ == casting_ && SameBits(viewer, handedViewer_) &&
         SameBits(rowDistanceTable, handedRows_) &&
         (casting_ || SameBits(columnBuffers, handedColumns_));
}

void FramesInFlight::NoteHanded(const FrameInFlight& frame) {
  handed_ = true;
  handedCast_ = frame.cast;
  handedViewer_ = frame.viewer;
  handedRows_ = frame.rows;
  if (!frame.cast) handedColumns_ = frame.columns;
}

void FramesInFlight::ShowAll(runtime::RunTime& rt, RenderCounts& counts) {
  const auto show = [this, &rt, &counts](const FrameBatch& batch) { ShowBatch(rt, batch, counts); };
  try {
    if (filling_ != nullptr) {
      filling_ = nullptr;
      frames_.Submit(show);
    }
    frames_.Drain(show);
  } catch (...) {
    frames_.Drain(show);  // the frames after a fault are dropped
    rt.PutShownFrame();
    throw;
  }
  // Display memory holds the last frame before the frames' buffers can go. That frame stays in
  // its pixels, so a frame after it that repeats it can still be shown from them.
  rt.PutShownFrame();
  shownDisplayWrites_ = rt.DisplayWrites();
}

// The pixels a slot's next frame is composed into: its own, unless they are the frame shown
// last's, which stay as they are until the next frame is shown.
void FramesInFlight::GivePixels(FrameInFlight& frame) {
  if (frame.pixels != nullptr && frame.pixels != lastShown_) return;
  if (frame.pixels != nullptr) unused_.push_back(frame.pixels);
  const auto other =
      std::find_if(unused_.begin(), unused_.end(),
                   [this](const FramePixels* pixels) { return pixels != lastShown_; });
  frame.pixels = *other;
  unused_.erase(other);
}

// On a worker: the cast as Renderer::Cast does it, on one thread, and the fast composition
// into the frame's own pixels. A fault is kept for the frame's showing, which raises it in
// pass order.
void FramesInFlight::Make(FrameInFlight& frame) const {
  frame.fastCast = false;
  frame.columnsCastAgain = 0;
  frame.composed = false;
  frame.fault = nullptr;
  frame.report.hasDigest = false;
  if (frame.repeat) return;
  try {
    if (frame.cast) CastFrame(frame);
    if (!FastCompositionApplies(frame.viewer, frame.columns, frame.rows)) return;
    // The worker's own, in its cache from one frame to the next (and off its stack, which
    // some platforms keep small).
    thread_local ComposeColumns prepared;
    PrepareColumns(frame.viewer, frame.columns, frame.rows, fast_.Texels(), prepared, 0, kColumns);
    fast_.KernelTable().composeBlock(FrameTarget::Frame(frame.pixels->bytes.data()), prepared,
                                     {.firstRow = 0, .endRow = kRows});
    frame.composed = true;
  } catch (...) {
    frame.fault = std::current_exception();
  }
}

void FramesInFlight::CastFrame(FrameInFlight& frame) const {
  ColumnBuffers& columns = frame.columns;
  if (!FastCastApplies(frame.viewer)) {
    CastColumns(frame.viewer, *frame.worldMap, columns);
    return;
  }
  frame.fastCast = true;
  std::array<bool, kColumns> needsExact{};
  CastColumnsFast(frame.viewer, StartCast(frame.viewer), *frame.worldMap, columns, 0, kColumns,
                  needsExact, fast_.KernelTable());
  for (int col = 0; col < kColumns; ++col) {
    if (needsExact[static_cast<std::size_t>(col)]) {
      ++frame.columnsCastAgain;
      CastColumnRange(frame.viewer, *frame.worldMap, columns, col, col + 1);
    }
  }
  columns.fitFastComposition = false;  // the composition's guard reads every column
}

// The hashes of the batch's composed frames: sixteen in lanes where all sixteen are and the
// processor can, else as base::Fnv1a64Each groups them (the widest groups left, then one by one).
void FramesInFlight::Digest(FrameBatch& batch) const {
  std::array<FrameInFlight*, kFramesHashedInLanes> composed{};
  std::array<const std::uint8_t*, kFramesHashedInLanes> pixels{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < batch.count; ++i) {
    if (!batch.frames[i].composed) continue;
    composed[count] = &batch.frames[i];
    pixels[count++] = batch.frames[i].pixels->bytes.data();
  }
  std::array<std::uint64_t, kFramesHashedInLanes> hashes{};
  if (inLanes_ && count == kFramesHashedInLanes) {
    hashes = HashFramesInLanes(pixels, pc::kDisplayBytes);
  } else {
    base::Fnv1a64Each(std::span(pixels).first(count), pc::kDisplayBytes, hashes);
  }
  for (std::size_t i = 0; i < count; ++i) {
    composed[i]->report.digest = hashes[i];
    composed[i]->report.hasDigest = true;
  }
}

void FramesInFlight::ShowBatch(runtime::RunTime& rt, const FrameBatch& batch,
                               RenderCounts& counts) {
  for (std::size_t i = 0; i < batch.count; ++i) ShowFrame(rt, batch.frames[i], counts);
}

// On the program's thread, in pass order.
void FramesInFlight::ShowFrame(runtime::RunTime& rt, const FrameInFlight& frame,
                               RenderCounts& counts) {
  if (dropping_) return;
  if (frame.repeat) {
    // The frame before it was composed whole into lastShown_'s pixels, which no worker writes
    // while they are the frame shown last (GivePixels), and the display's count has not moved
    // since its showing: nothing wrote display memory or the colour table in between (see
    // Renderer::HoldsFrameOf). Its inputs being that frame's, so are its pixels and its hash.
    if (shownInPixels_ && rt.DisplayWrites() == shownDisplayWrites_) {
      ++counts.reusedFrames;
      runtime::PassReport report = frame.report;
      report.hasDigest = shownHasDigest_;
      report.digest = shownDigest_;
      rt.ShowComposedFrame(lastShown_->bytes, report);
      shownDisplayWrites_ = rt.DisplayWrites();
      return;
    }
    // Otherwise made here, as a worker would have made it (without its hash, which the trace
    // then works out itself).
    FrameInFlight made = frame;
    made.repeat = false;
    Make(made);
    ShowFrame(rt, made, counts);
    return;
  }
  shownInPixels_ = false;
  if (frame.cast) {
    ++(frame.fastCast ? counts.fastCasts : counts.referenceCasts);
    counts.columnsCastAgain += frame.columnsCastAgain;
  }
  if (frame.fault) {
    dropping_ = true;
    std::rethrow_exception(frame.fault);
  }
  if (frame.composed) {
    ++counts.fastCompositions;
    lastShown_ = frame.pixels;
    rt.ShowComposedFrame(frame.pixels->bytes, frame.report);
    shownInPixels_ = true;
    shownHasDigest_ = frame.report.hasDigest;
    shownDigest_ = frame.report.digest;
    shownDisplayWrites_ = rt.DisplayWrites();
    return;
  }
  // Every earlier frame is in display memory; a fault of this composition ends the run here.
  ++counts.referenceCompositions;
  dropping_ = true;
  ComposeFrame(rt, frame.viewer, frame.columns, frame.rows, atlas_);
  dropping_ = false;
  rt.ReportComposedPass(frame.report);
}

}  // namespace render
