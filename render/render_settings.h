// How the renderer runs: the exact reference path or the fast one, and on how many threads.
#pragma once

namespace render {

enum class RenderPath {
  Fast,       // vector units and threads, with the guards that keep every value exact
  Reference,  // the straightforward exact path, one pixel and one ray at a time
};

// Whether fewer threads than asked for will do, when the system cannot start them all.
enum class ThreadCount {
  Exact,   // the run fails (std::system_error from Renderer::Prepare)
  AtMost,  // the renderer draws on those that started
};

struct RenderSettings {
  RenderPath path = RenderPath::Fast;
  // Threads that cast and compose, the program's own included: 1 starts no worker thread.
  unsigned threads = 1;
  ThreadCount threadCount = ThreadCount::Exact;
  // Frames made ahead of their showing (Renderer::Show): the program's thread reads the keys and
  // moves, and the other threads cast and compose whole frames of their own, shown in pass
  // order. Only for a run that nobody paces (a paced pass's frame is shown before the next pass
  // waits).
  bool framesInFlight = false;
  // Each frame in flight's report carries the Fnv1a64 of its pixels (PassReport::digest),
  // worked out on the thread that composed it, several passes in a row together: for a trace.
  bool digestFrames = false;
  // The passes are held to a pace: the worker threads sleep as soon as a pass is done instead
  // of spinning for the next, which is far off.
  bool paced = false;
};

}  // namespace render
