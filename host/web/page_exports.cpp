// The page's way into the program: plain C functions that its script calls, on the page's own
// thread, while the program runs on a thread of its own (a web worker). One run at a time; none
// of them waits for the program, for the page's thread must never block.
#include <emscripten/emscripten.h>

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/cli/options.h"
#include "host/cli/output_check.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/run/key_script_reader.h"
#include "host/run/timeline_text.h"
#include "host/run/watch.h"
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

// The options of a command line the page gave, or the status of one that starts no walk (its
// reason reported).
std::variant<Options, int> PageOptions(const char* commandLine, int count) {
  const std::vector<std::string> words = Words(commandLine, count);
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  auto parsed =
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
  return std::move(std::get<Options>(parsed));
}

// A walk whose files are complete makes way for the next; 0, or the status of the refusal.
int MakeWay() {
  if (pageRun && !pageRun->FinishIfEnded()) {
    return Report(Failure{"the page runs one walk at a time", exit_status::kInternalFailure});
  }
  return 0;
}

int StartOpened(Result<std::unique_ptr<WebRun>> opened, std::optional<std::string_view> from) {
  if (!opened) return Report(opened.failure());
  std::unique_ptr<WebRun> run = std::move(*opened);
  if (from) {
    if (const auto watched = run->WatchFrom(*from); !watched) return Report(watched.failure());
  }
  if (const auto started = run->Start(); !started) return Report(started.failure());
  pageRun = std::move(run);
  return 0;
}

int StartPageRun(const char* commandLine, int count, std::optional<std::string_view> from) {
  if (const int refused = MakeWay(); refused != 0) return refused;
  pageRun.reset();
  auto options = PageOptions(commandLine, count);
  if (const int* status = std::get_if<int>(&options)) return *status;
  return StartOpened(WebRun::Open(std::get<Options>(options)), from);
}

int TakeOverPageRun(const char* commandLine, int count, const char* recordingPath,
                    std::uint64_t pass) {
  if (const int refused = MakeWay(); refused != 0) return refused;
  pageRun.reset();
  auto options = PageOptions(commandLine, count);
  if (const int* status = std::get_if<int>(&options)) return *status;
  Result<KeyScript> recording = ReadKeyScript(recordingPath, recordingPath);
  if (!recording) return Report(recording.failure());
  return StartOpened(
      WebRun::TakeOver(std::get<Options>(options), std::move(recording).Take(), pass),
      std::nullopt);
}

// The controls by the names of host::WatchControl, as the page gives them.
std::optional<WatchControl> ControlNamed(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, WatchControl>, 11> kControls{{
      {"PauseOrResume", WatchControl::PauseOrResume},
      {"StepForward", WatchControl::StepForward},
      {"StepBack", WatchControl::StepBack},
      {"Slower", WatchControl::Slower},
      {"Faster", WatchControl::Faster},
      {"BackShort", WatchControl::BackShort},
      {"ForwardShort", WatchControl::ForwardShort},
      {"BackLong", WatchControl::BackLong},
      {"ForwardLong", WatchControl::ForwardLong},
      {"ToStart", WatchControl::ToStart},
      {"ToEnd", WatchControl::ToEnd},
  }};
  for (const auto& [controlName, control] : kControls) {
    if (controlName == name) return control;
  }
  return std::nullopt;
}

std::string timelineText;  // what mazewalk_timeline() gave last

}  // namespace
}  // namespace host

extern "C" {

// Starts the walk from a command line of the native program's options, `count` words each
// ended by a NUL, as the page makes it: with the page's keys, or --headless --script FILE to
// play a key script the page put in its file system, watched from the start paused at pass
// `from` unless that is null. Returns 0, or the exit status of a run refused before it starts
// (a bad option or script, a `from` that is no pass of it, an output that cannot be created, a
// walk still running); the reason has gone to the page's console.
EMSCRIPTEN_KEEPALIVE int mazewalk_start(const char* commandLine, int count, const char* from) {
  return host::StartPageRun(commandLine, count,
                            from != nullptr ? std::optional<std::string_view>(from) : std::nullopt);
}

// Starts a walk taken over at pass `pass` from the recording in the page's file at
// `recordingPath`: its keys up to that pass, made at once, then the page's. The command line
// is mazewalk_start's, naming no script; returns as it does.
EMSCRIPTEN_KEEPALIVE int mazewalk_take_over(const char* commandLine, int count,
                                            const char* recordingPath, double pass) {
  return host::TakeOverPageRun(commandLine, count, recordingPath, static_cast<std::uint64_t>(pass));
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

// The watch of the recording played (host::WebRun::Control), started at the pass shown by the
// first control: `control` names a host::WatchControl. 1 when the pass shown changed.
EMSCRIPTEN_KEEPALIVE int mazewalk_watch(const char* control) {
  const auto named = host::ControlNamed(control);
  return host::pageRun && named && host::pageRun->Control(*named) ? 1 : 0;
}

// The slider: to pass `pass`; 1 when the pass shown changed.
EMSCRIPTEN_KEEPALIVE int mazewalk_watch_seek(double pass) {
  return host::pageRun && host::pageRun->ShowPass(static_cast<std::uint64_t>(pass)) ? 1 : 0;
}

// While the watch plays, the pass due now; 1 when the pass shown changed.
EMSCRIPTEN_KEEPALIVE int mazewalk_watch_tick() {
  return host::pageRun && host::pageRun->Tick() ? 1 : 0;
}

// -1 with no watch, 0 while it plays, 1 while it is paused.
EMSCRIPTEN_KEEPALIVE int mazewalk_watch_state() {
  if (!host::pageRun) return -1;
  const auto timeline = host::pageRun->Timeline();
  if (!timeline) return -1;
  return timeline->paused ? 1 : 0;
}

// The pass the page shows (the watch's, or the run's last) and the passes of the recording
// watched (0 with no watch), as doubles exact to 2^53.
EMSCRIPTEN_KEEPALIVE double mazewalk_shown_pass() {
  return host::pageRun ? static_cast<double>(host::pageRun->ShownPass()) : 0;
}

EMSCRIPTEN_KEEPALIVE double mazewalk_watch_passes() {
  if (!host::pageRun) return 0;
  const auto timeline = host::pageRun->Timeline();
  return timeline ? static_cast<double>(timeline->passes) : 0;
}

// The timeline's words (host::TimelineWords), a line each, valid until the next call; empty
// with no watch.
EMSCRIPTEN_KEEPALIVE const char* mazewalk_timeline() {
  host::timelineText.clear();
  if (host::pageRun) {
    if (const auto timeline = host::pageRun->Timeline()) {
      for (const std::string& line : host::TimelineWords(*timeline)) {
        host::timelineText += line + "\n";
      }
    }
  }
  return host::timelineText.c_str();
}

}  // extern "C"
