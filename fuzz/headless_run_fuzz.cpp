// Short headless runs of the whole program, keyed by any bytes: each pair of input bytes is a
// script line (a gap of 0 to 7 passes, so lines may share a pass, then the byte), up to pass 48,
// and a final Escape. The run ends with status 0 at the first pass that reads Escape, having
// composed every pass before it, each with the byte the script left in the port then (the last
// of its pass's lines); the final key wait is always met.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"
#include "pc/facts.h"

namespace {

constexpr std::uint64_t kLastScriptedPass = 48;
constexpr unsigned kGaps = 8;

host::KeyScript ScriptFrom(const std::uint8_t* data, std::size_t size) {
  host::KeyScript script;
  std::uint64_t pass = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    pass = std::max<std::uint64_t>(1, pass + data[i] % kGaps);
    if (pass > kLastScriptedPass) break;
    script.lines.push_back({pass, data[i + 1]});
  }
  script.lines.push_back({pass + 1, pc::keyboard::kEscapeMakeCode});
  return script;
}

class PassLog final : public host::RunObserver {
 public:
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView&) override {
    passes.push_back(pass);
  }
  void WaitsForKeystroke(const pc::DisplayView&) override { ++keystrokeWaits; }

  std::vector<runtime::PassReport> passes;
  int keystrokeWaits = 0;
};

// The byte in the port at each pass before the first Escape.
std::vector<std::uint8_t> PortBytes(const host::KeyScript& script) {
  std::vector<std::uint8_t> ports;
  std::uint8_t held = 0;
  std::size_t line = 0;
  for (std::uint64_t pass = 1;; ++pass) {
    while (line < script.lines.size() && script.lines[line].pass == pass) {
      held = script.lines[line++].byte;
    }
    if (held == pc::keyboard::kEscapeMakeCode) return ports;
    ports.push_back(held);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The run copies the console's text (the rate) to standard output.
  return std::freopen("/dev/null", "w", stdout) == nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const host::KeyScript script = ScriptFrom(data, size);
  const std::vector<std::uint8_t> ports = PortBytes(script);
  host::ScriptedKeySource keys(script);
  PassLog log;
  int status = -1;
  {
    host::HostedRun run(keys, {host::Pace{}, host::ConsoleAt::Screen});
    run.Observe(log);
    FUZZ_CHECK(static_cast<bool>(run.Start()), "the program's thread did not start");
    status = run.Join();
  }
  FUZZ_CHECK(status == 0, "status %d", status);
  FUZZ_CHECK(log.passes.size() == ports.size(), "%zu passes composed, Escape at pass %zu",
             log.passes.size(), ports.size() + 1);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    FUZZ_CHECK(log.passes[i].pass == i + 1, "pass %llu in place %zu",
               static_cast<unsigned long long>(log.passes[i].pass), i + 1);
    FUZZ_CHECK(log.passes[i].port == ports[i], "pass %zu read 0x%02x, the script held 0x%02x",
               i + 1, log.passes[i].port, ports[i]);
  }
  FUZZ_CHECK(log.keystrokeWaits > 0, "no final key wait");
  return 0;
}
