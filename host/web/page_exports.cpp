// The page's way into the program: plain C functions that its script calls, on the page's own
// thread, while the program runs on a thread of its own (a web worker). One run at a time; none
// of them waits for the program, for the page's thread must never block.
#include <emscripten/emscripten.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/cli/output_check.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/web/private/web_run.h"

namespace host {
namespace {

std::unique_ptr<WebRun> pageRun;

// The words of a command line the page gave: `count` strings one after another, each ended by
// a NUL, so that no word can hold another.
std::vector<std::string> Words(const char* commandLine, int count) {
  std::vector<std::string> words{"mazewalk"};
  for (int index = 0; index < count && commandLine != nullptr; ++index) {
    words.emplace_back(commandLine);
    commandLine += words.back().size() + 1;
  }
  return words;
}

int StartPageRun(const char* commandLine, int count) {
  // A walk whose files are complete makes way for the next.
  if (pageRun && !pageRun->FinishIfEnded()) {
    return Report(Failure{"the page runs one walk at a time", exit_status::kInternalFailure});
  }
  pageRun.reset();
  const std::vector<std::string> words = Words(commandLine, count);
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  const auto parsed =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), std::cout, std::cerr);
  if (const int* status = std::get_if<int>(&parsed)) {
    // --help or --version, done: a command line of the page's never asks for them.
    if (*status == 0) {
      return Report(
          Failure{"the page's command line starts no walk", exit_status::kInternalFailure});
    }
    return *status;
  }
  const Options& options = std::get<Options>(parsed);
  if (const auto checked = CheckOutputs(options); !checked) {
    return Report(checked.failure());
  }
  auto opened = WebRun::Open(options);
  if (!opened) return Report(opened.failure());
  pageRun = std::move(*opened);
  if (const auto started = pageRun->Start(); !started) {
    pageRun.reset();
    return Report(started.failure());
  }
  return 0;
}

}  // namespace
}  // namespace host

extern "C" {

// Starts the walk from a command line of the native program's options, `count` words each
// ended by a NUL, as the page makes it: with the page's keys, or --headless --script FILE to
// play a key script the page put in its file system. Returns 0, or the exit status of a run
// refused before it starts (a bad option or script, an output that cannot be created, a walk
// still running); the reason has gone to the page's console.
EMSCRIPTEN_KEEPALIVE int mazewalk_start(const char* commandLine, int count) {
  return host::StartPageRun(commandLine, count);
}

// 1 when the key is one of the PC keyboard's and went to it.
EMSCRIPTEN_KEEPALIVE int mazewalk_key_down(const char* code) {
  return host::pageRun && host::pageRun->KeyDown(code) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int mazewalk_key_up(const char* code) {
  return host::pageRun && host::pageRun->KeyUp(code) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void mazewalk_release_keys() {
  if (host::pageRun) host::pageRun->ReleaseKeys();
}

EMSCRIPTEN_KEEPALIVE void mazewalk_repeat_keys() {
  if (host::pageRun) host::pageRun->RepeatKeys();
}

// The picture to put on the canvas, host::kCanvasBytes of RGBA valid until the next call, when
// it differs from the one this gave last; otherwise (and before the first walk) null.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mazewalk_new_picture() {
  if (!host::pageRun) return nullptr;
  const auto picture = host::pageRun->NewPicture();
  return picture ? picture->data() : nullptr;
}

// The screen now for a screenshot, laid out as host::ScreenshotBytes lays it out, valid until the
// next call; null before the first walk.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mazewalk_screenshot() {
  return host::pageRun ? host::pageRun->Screenshot().data() : nullptr;
}

// -1 while the program runs; then its exit status, the files being closed.
EMSCRIPTEN_KEEPALIVE int mazewalk_finish() {
  if (!host::pageRun) return -1;
  return host::pageRun->FinishIfEnded().value_or(-1);
}

// Asks the walk to end at once, to play another; the page repeats it until mazewalk_finish()
// gives the status.
EMSCRIPTEN_KEEPALIVE void mazewalk_stop() {
  if (host::pageRun) host::pageRun->Stop();
}

// What the walker is to do, as host::WebRun::Phase: 0 start, 1 walking, 2 leaving (the rate is
// shown), 3 ended; -1 before the first walk.
EMSCRIPTEN_KEEPALIVE int mazewalk_phase() {
  return host::pageRun ? static_cast<int>(host::pageRun->CurrentPhase()) : -1;
}

// The passes composed so far (a double, exact to 2^53, for JavaScript's numbers).
EMSCRIPTEN_KEEPALIVE double mazewalk_passes() {
  return host::pageRun ? static_cast<double>(host::pageRun->PassesComposed()) : 0;
}

}  // extern "C"
