// A recording's run held at any one of its passes, for watching it: a seek reaches the state
// after pass N exactly, forward from the pass shown or backward by a fresh run from the start,
// and composes the picture of pass N alone (the passes between are made without pictures).
#pragma once

#include <cstdint>
#include <memory>

#include "host/run/key_script_reader.h"
#include "pc/display_view.h"
#include "render/render_settings.h"
#include "runtime/pass_report.h"

namespace host {

class Replay {
 public:
  // Plays `script` through once without pictures to learn how many passes it shows. The
  // renderer draws on the program's thread alone, as `render` says otherwise.
  explicit Replay(KeyScript script, render::RenderSettings render = {});
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // The passes that compose a picture (the pass that sees Escape, or a run-time error, and
  // those after it compose none): 1 ... Passes() can be shown.
  std::uint64_t Passes() const { return passes_; }
  // The pass whose picture the display holds; 0 before the first seek.
  std::uint64_t Shown() const;
  // To the state after pass `pass`, held to 1 ... Passes(), with its picture in the display;
  // nothing where the recording shows no pass.
  void Seek(std::uint64_t pass);
  // The picture of the pass shown, as a headless run's screenshot at that pass has it.
  pc::DisplayView Display() const;
  // What the pass shown reported (its viewer and requests).
  const runtime::PassReport& Report() const;
  // The recording played.
  const KeyScript& Script() const { return script_; }

 private:
  class Walk;

  KeyScript script_;
  render::RenderSettings render_;
  std::uint64_t passes_ = 0;
  std::unique_ptr<Walk> walk_;  // the run at the pass shown, none before the first seek
};

}  // namespace host
