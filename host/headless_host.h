// The headless host: the keyboard plays a key script, the console is standard input and
// output, and the run can leave a trace and a screenshot behind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/display_snapshot.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/pacer.h"
#include "host/system_host.h"

namespace host {

class HeadlessHost : public SystemHost {
 public:
  HeadlessHost(KeyScript script, Pace pace);

  // The console draws on the emulated screen, so the screenshot shows what it printed.
  bool InputIsConsole() override { return true; }
  bool OutputIsConsole() override { return true; }
  int ReadInputByte() override;
  void ConsoleEcho(std::string_view text) override;
  void BeforeKeyboardRead(runtime::Machine& machine) override;
  void WaitForKeystroke(runtime::Machine& machine) override;

  // The picture taken when the program first waited for a key, if it did.
  const DisplaySnapshot* FinalPicture() const { return finalPicture_.get(); }

 private:
  KeyScript script_;
  std::size_t nextLine_ = 0;
  std::uint64_t keyboardReads_ = 0;
  std::optional<Pacer> pacer_;
  int keystrokeWaits_ = 0;
  std::unique_ptr<DisplaySnapshot> finalPicture_;
};

// The whole headless run; returns the process's exit status.
int RunHeadless(const Options& options);

}  // namespace host
