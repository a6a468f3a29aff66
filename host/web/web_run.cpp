#include "host/web/web_run.h"

#include <algorithm>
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

}  // namespace

host::Result<std::unique_ptr<WebRun>> WebRun::Open(const host::Options& options) {
  std::unique_ptr<host::KeySource> keys;
  if (options.headless) {
    try {
      keys = std::make_unique<host::ScriptKeys>(host::OpenKeyScript(options.scriptPath));
    } catch (const host::KeyScriptError& error) {
      return host::Failure{error.what(), host::exit_status::kBadInput};
    }
  } else {
    keys = std::make_unique<PageKeys>();
  }
  auto outputs = host::CreateRunOutputs(options.outputs, options.pace);
  if (!outputs) return outputs.failure();
  return std::unique_ptr<WebRun>(new WebRun(options, std::move(keys), std::move(*outputs)));
}

WebRun::WebRun(const host::Options& options, std::unique_ptr<host::KeySource> keys,
               std::unique_ptr<host::RunOutputs> outputs)
    : scripted_(options.headless),
      keys_(std::move(keys)),
      outputs_(std::move(outputs)),
      run_(*keys_, {options.pace, host::ConsoleAt::Screen}, options.render) {
  outputs_->AttachTo(run_);
}

void WebRun::Start() {
  run_.Start();
}

bool WebRun::KeyDown(std::string_view code) {
  const std::optional<host::PcKey> key = PcKeyForCode(code);
  if (!key || scripted_) return false;
  if (std::find(held_.begin(), held_.end(), *key) == held_.end()) held_.push_back(*key);
  Send(host::MakeBytes(*key));
  typematic_.Pressed(*key, host::Typematic::Clock::now());
  return true;
}

bool WebRun::KeyUp(std::string_view code) {
  const std::optional<host::PcKey> key = PcKeyForCode(code);
  if (!key || scripted_) return false;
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
  if (!status_) status_ = outputs_->Finish(run_.Join(), run_.Display());
  return *status_;
}

void WebRun::Send(const std::vector<std::uint8_t>& bytes) {
  for (const std::uint8_t byte : bytes) run_.Keyboard().KeyboardSend(byte);
}

}  // namespace web
