// The page's way into the program: plain C functions that its script calls, on the page's own
// thread, while the program runs on a thread of its own (a web worker). One run per page.
#include <emscripten/emscripten.h>

#include <iostream>
#include <memory>
#include <system_error>

#include "host/run/exit_status.h"
#include "host/run/pacer.h"
#include "host/web/web_run.h"

namespace web {
namespace {

// Where the run leaves its files in the page's in-memory file system; the page offers them
// for download when the walk is over.
constexpr char kTracePath[] = "/mazewalk.trace";
constexpr char kRecordPath[] = "/mazewalk.keys";

std::unique_ptr<WebRun> pageRun;

}  // namespace
}  // namespace web

extern "C" {

// Starts the walk: with the page's keys when `scriptPath` is empty, else playing the key script
// the page put in that file. `pace` passes a second, or unpaced when it is 0. Returns 0, or the
// exit status of a run refused before it starts (a bad script, an output that cannot be
// created, a second run); the reason has gone to the page's console.
EMSCRIPTEN_KEEPALIVE int mazewalk_start(const char* scriptPath, double pace) {
  using namespace web;
  if (pageRun) return host::exit_status::kInternalFailure;
  if (pace != 0 && !(pace >= host::kSlowestPace && pace <= host::kFastestPace)) {
    std::cerr << "mazewalk: the pace must be 0.01 to 1000000 passes per second, or max\n";
    return host::exit_status::kBadInput;
  }
  WebRunSettings settings;
  if (pace != 0) settings.pace = pace;
  settings.tracePath = kTracePath;
  settings.recordPath = kRecordPath;
  try {
    if (scriptPath != nullptr && *scriptPath != '\0') {
      settings.script = host::LoadKeyScript(scriptPath);
    }
    pageRun = std::make_unique<WebRun>(std::move(settings));
  } catch (const host::KeyScriptError& error) {
    std::cerr << error.what() << '\n';
    return host::exit_status::kBadInput;
  } catch (const std::system_error& error) {
    std::cerr << "mazewalk: " << error.what() << '\n';
    return host::exit_status::kOutputFailed;
  }
  pageRun->Start();
  return 0;
}

// 1 when the key is one of the PC keyboard's and went to it.
EMSCRIPTEN_KEEPALIVE int mazewalk_key_down(const char* code) {
  return web::pageRun && web::pageRun->KeyDown(code) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int mazewalk_key_up(const char* code) {
  return web::pageRun && web::pageRun->KeyUp(code) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void mazewalk_release_keys() {
  if (web::pageRun) web::pageRun->ReleaseKeys();
}

EMSCRIPTEN_KEEPALIVE void mazewalk_repeat_keys() {
  if (web::pageRun) web::pageRun->RepeatKeys();
}

// The picture to put on the canvas: web::kPictureBytes of RGBA, valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mazewalk_picture() {
  return web::pageRun ? web::pageRun->Picture().data() : nullptr;
}

// -1 while the program runs; then its exit status, the files being closed.
EMSCRIPTEN_KEEPALIVE int mazewalk_finish() {
  if (!web::pageRun || !web::pageRun->Ended()) return -1;
  return web::pageRun->Finish();
}

}  // extern "C"
