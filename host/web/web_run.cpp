#include "host/web/web_run.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "host/run/exit_status.h"
#include "host/run/script_keys.h"
#include "host/web/browser_keys.h"

namespace web {
namespace {

// The page's keys arrive from its event loop at any time; the final key wait just waits for
// the next byte.
class PageKeys final : public host::KeySource {
 public:
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override { keyboard.WaitForKeyboardByte(); }
};

std::unique_ptr<host::KeySource> KeysFor(const WebRunSettings& settings) {
  if (settings.script) return std::make_unique<host::ScriptKeys>(*settings.script);
  return std::make_unique<PageKeys>();
}

template <typename Output>
std::unique_ptr<Output> CreateIfNamed(const std::string& path) {
  return path.empty() ? nullptr : std::make_unique<Output>(path);
}

}  // namespace

WebRun::WebRun(WebRunSettings settings)
    : settings_(std::move(settings)),
      keys_(KeysFor(settings_)),
      statistics_(settings_.measure ? std::make_unique<host::RunStatistics>() : nullptr),
      trace_(CreateIfNamed<host::TraceWriter>(settings_.tracePath)),
      recorder_(CreateIfNamed<host::Recorder>(settings_.recordPath)),
      run_(*keys_, {settings_.pace, host::ConsoleAt::Screen}, settings_.render) {
  // The figures first, so that a pass's time leaves out what the other outputs do with it.
  if (statistics_) run_.Observe(*statistics_);
  if (trace_) run_.Observe(*trace_);
  if (recorder_) run_.Observe(*recorder_);
}

void WebRun::Start() {
  run_.Start();
}

bool WebRun::KeyDown(std::string_view code) {
  const std::optional<host::PcKey> key = PcKeyForCode(code);
  if (!key || settings_.script) return false;
  if (std::find(held_.begin(), held_.end(), *key) == held_.end()) held_.push_back(*key);
  Send(host::MakeBytes(*key));
  typematic_.Pressed(*key, host::Typematic::Clock::now());
  return true;
}

bool WebRun::KeyUp(std::string_view code) {
  const std::optional<host::PcKey> key = PcKeyForCode(code);
  if (!key || settings_.script) return false;
  const auto held = std::find(held_.begin(), held_.end(), *key);
  // A key pressed before the page had the keyboard was never sent, so neither is its release.
  if (held == held_.end()) return true;
  held_.erase(held);
  typematic_.Released(*key);
  Send(host::BreakBytes(*key));
  return true;
}

void WebRun::ReleaseKeys() {
  for (const host::PcKey key : held_) {
    typematic_.Released(key);
    Send(host::BreakBytes(key));
  }
  held_.clear();
}

void WebRun::RepeatKeys() {
  while (const auto key = typematic_.Due(host::Typematic::Clock::now())) {
    Send(host::MakeBytes(*key));
  }
}

std::span<const std::uint8_t, kPictureBytes> WebRun::Picture() {
  Paint(run_.Display(), picture_);
  return picture_;
}

int WebRun::Finish() {
  if (status_) return *status_;
  int status = run_.Join();
  const auto close = [&status](auto& output, const std::string& path, const char* what) {
    if (output && !output->Close()) {
      std::cerr << "mazewalk: " << path << ": cannot write the " << what << '\n';
      status = host::exit_status::kOutputFailed;
    }
  };
  close(trace_, settings_.tracePath, "trace");
  close(recorder_, settings_.recordPath, "recording");
  status_ = status;
  return status;
}

const host::RunFigures* WebRun::Figures() const {
  return status_ && statistics_ ? &statistics_->Figures() : nullptr;
}

void WebRun::Send(const std::vector<std::uint8_t>& bytes) {
  for (const std::uint8_t byte : bytes) run_.Keyboard().KeyboardSend(byte);
}

}  // namespace web
