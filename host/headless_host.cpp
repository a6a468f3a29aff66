#include "host/headless_host.h"

#include <cstdio>
#include <iostream>
#include <system_error>
#include <thread>

#include "driver/program.h"
#include "host/exit_status.h"
#include "host/png_file.h"
#include "host/trace.h"
#include "runtime/run_time.h"

namespace host {
namespace {

// The script's last byte is a held Escape; a key wait that this many repeats of it did not
// satisfy would wait for ever.
constexpr int kMostKeystrokeWaits = 16;

}  // namespace

HeadlessHost::HeadlessHost(KeyScript script, Pace pace) : script_(std::move(script)) {
  if (pace) pacer_.emplace(*pace);
}

int HeadlessHost::ReadInputByte() {
  return std::fgetc(stdin);
}

void HeadlessHost::ConsoleEcho(std::string_view text) {
  WriteOutput(text);
}

void HeadlessHost::BeforeKeyboardRead(runtime::Machine& machine) {
  ++keyboardReads_;
  // A line's byte goes through the keyboard interrupt once, like a real key; the port then
  // keeps showing it until the next line.
  if (nextLine_ < script_.lines.size() && script_.lines[nextLine_].pass == keyboardReads_) {
    machine.KeyboardSend(script_.lines[nextLine_].byte);
    ++nextLine_;
  }
  if (pacer_) std::this_thread::sleep_until(pacer_->SlotForNextPass(Pacer::Clock::now()));
}

void HeadlessHost::WaitForKeystroke(runtime::Machine& machine) {
  if (!finalPicture_)
    finalPicture_ = std::make_unique<DisplaySnapshot>(TakeDisplaySnapshot(machine));
  if (++keystrokeWaits_ > kMostKeystrokeWaits) {
    std::cerr << "mazewalk: the program still waits for a key after the script ended\n";
    throw runtime::ProgramEnded(exit_status::kInternalFailure);
  }
  // The held Escape repeats: its make code again puts a keystroke into the BIOS buffer.
  machine.KeyboardSend(script_.lines.back().byte);
}

int RunHeadless(const Options& options) {
  KeyScript script;
  try {
    script = LoadKeyScript(options.scriptPath);
  } catch (const KeyScriptError& error) {
    std::cerr << error.what() << '\n';
    return exit_status::kBadInput;
  }
  runtime::Machine machine;
  std::unique_ptr<TraceWriter> trace;
  if (!options.tracePath.empty()) {
    try {
      trace = std::make_unique<TraceWriter>(options.tracePath, machine);
    } catch (const std::system_error& error) {
      std::cerr << "mazewalk: " << error.what() << '\n';
      return exit_status::kOutputFailed;
    }
  }
  HeadlessHost host(std::move(script), options.pace);
  int status = driver::RunProgram(machine, host, trace.get());
  std::fflush(stdout);
  if (trace && !trace->Close()) {
    std::cerr << "mazewalk: " << options.tracePath << ": cannot write the trace\n";
    status = exit_status::kOutputFailed;
  }
  if (!options.screenshotPath.empty()) {
    const DisplaySnapshot picture =
        host.FinalPicture() ? *host.FinalPicture() : TakeDisplaySnapshot(machine);
    if (const auto failure = WriteIndexedPng(options.screenshotPath, picture)) {
      std::cerr << "mazewalk: " << *failure << '\n';
      status = exit_status::kOutputFailed;
    }
  }
  return status;
}

}  // namespace host
