#include "runtime/run_time.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

#include <array>
#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "pc/bios.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace runtime {
namespace {

constexpr std::int32_t kMinutesPerHour = 60;
constexpr std::int32_t kSecondsPerMinute = 60;
constexpr std::int32_t kHundredthsPerSecond = 100;

constexpr std::string_view kModuleName = "MAZEWLK ";  // eight characters, blank-padded
// Lets the keys of the moment that ended the run arrive, so that they are discarded rather
// than taken as the answer to "Hit any key".
constexpr std::chrono::milliseconds kPauseBeforeKeyWait{100};

// A grey key leaves its prefix byte as the keystroke's character.
constexpr std::uint8_t kGreyKeyCharacter = pc::keyboard::kExtendedPrefix;
constexpr unsigned kScanCodeShift = 8;
constexpr std::uint16_t kCharacterMask = 0xFF;

// Extended keys (character 0, or 0xE0 from a grey key) that the key wait answers with their
// scan code; the enhanced keyboard's other combinations are dropped.
struct ScanCodeRange {
  std::uint8_t first;
  std::uint8_t last;
};

constexpr ScanCodeRange kServedExtendedKeys[] = {
    {0x0F, 0x0F},  // Shift-Tab
    {0x10, 0x19},  // Alt + Q ... P
    {0x1E, 0x26},  // Alt + A ... L
    {0x2C, 0x32},  // Alt + Z ... M
    {0x3B, 0x44},  // F1 ... F10
    {0x47, 0x49},  // Home, Up, Page Up
    {0x4B, 0x4B},  // Left
    {0x4D, 0x4D},  // Right
    {0x4F, 0x53},  // End, Down, Page Down, Insert, Delete
    {0x54, 0x5D},  // Shift + F1 ... F10
    {0x5E, 0x67},  // Ctrl + F1 ... F10
    {0x68, 0x71},  // Alt + F1 ... F10
    {0x73, 0x77},  // Ctrl + Left, Right, End, Page Down, Home
    {0x78, 0x83},  // Alt + 1 ... 0, -, =
    {0x84, 0x84},  // Ctrl + Page Up
    {0x85, 0x8C},  // F11, F12 alone and with Shift, Ctrl, Alt
};

constexpr std::array<bool, 256> BuildServedExtendedKeys() {
  std::array<bool, 256> served{};
  for (const ScanCodeRange& range : kServedExtendedKeys) {
    for (unsigned code = range.first; code <= range.last; ++code) served[code] = true;
  }
  return served;
}

constexpr std::array<bool, 256> kIsServedExtendedKey = BuildServedExtendedKeys();

// The one-character text of a keystroke, or nothing for a key the wait does not answer.
std::optional<std::string> KeystrokeText(std::uint16_t keystroke) {
  const auto character = static_cast<std::uint8_t>(keystroke & kCharacterMask);
  const auto scanCode = static_cast<std::uint8_t>(keystroke >> kScanCodeShift);
  if (keystroke == pc::keyboard::kControlBreakKeystroke) return std::string(1, '\0');
  const bool extended = character == 0 || (character == kGreyKeyCharacter && scanCode != 0);
  if (!extended) return std::string(1, static_cast<char>(character));
  if (kIsServedExtendedKey[scanCode]) return std::string(1, static_cast<char>(scanCode));
  return std::nullopt;
}

// 64-bit significand and rounding to nearest, ties to even. The faults stay masked: the
// numeric rules test for them where they can arise and raise the run-time error themselves.
void SetArithmeticMode() {
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  constexpr fpu_control_t kPrecisionField = _FPU_EXTENDED;  // both bits set: 64-bit significand
  constexpr fpu_control_t kRoundingField = _FPU_RC_ZERO;    // both bits set: toward zero
  fpu_control_t control = 0;
  _FPU_GETCW(control);
  control = static_cast<fpu_control_t>((control & ~(kPrecisionField | kRoundingField)) |
                                       _FPU_EXTENDED | _FPU_RC_NEAREST);
  _FPU_SETCW(control);
#endif
}

std::string FormatLocation(std::uint32_t location) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04X:%04X", static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFF));
  return text.data();
}

}  // namespace

RunTime::RunTime(pc::Machine& machine, Host& host, std::span<const std::string_view> itemStore)
    : machine_(machine),
      host_(host),
      console_(machine, host),
      itemStore_(itemStore),
      rowReader_(itemStore),
      segmentBase_(machine.SegmentBase(pc::kProgramDataSegment)) {}

Session::Session(pc::Machine& machine, Host& host, std::span<const std::string_view> itemStore)
    : runTime_(machine, host, itemStore) {}

RunTime& Session::Start() {
  runTime_.StartRunTime();
  return runTime_;
}

int Session::Run(const std::function<void(RunTime&)>& program) {
  try {
    try {
      runTime_.StartRunTime();
      program(runTime_);
      runTime_.EndProgram();
    } catch (const RunTimeError& error) {
      runTime_.FinishWithReport(error);
    }
  } catch (const ProgramEnded& ended) {
    return ended.ExitStatus();
  }
}

void RunTime::StartRunTime() {
  startVideoMode_ = machine_.VideoMode();
  displayChanged_ = false;
  inputIsConsole_ = host_.InputIsConsole();
  displayShownWhileRunning_ = host_.ShowsDisplayWhileRunning();
  outputIsConsole_ = host_.OutputIsConsole();
  console_.SetOutput(outputIsConsole_ ? ConsoleOutput::Screen : ConsoleOutput::Redirected);
  console_.Reset(startVideoMode_ == pc::kGraphicsMode ? ConsoleState{} : TextModeConsoleState());
  rowReader_ = RowReader(itemStore_);
  random_ = RandomSequence{};
  segmentBase_ = machine_.SegmentBase(pc::kProgramDataSegment);
  SetArithmeticMode();
}

void RunTime::EndProgram() {
  EndRun(0);
}

void RunTime::EndRun(int exitStatus) {
  PutShownFrame();
  if (displayChanged_) {
    pc::bios::SetVideoMode(machine_, startVideoMode_);
    console_.Reset(startVideoMode_ == pc::kGraphicsMode ? ConsoleState{} : TextModeConsoleState());
    displayChanged_ = false;
  }
  throw ProgramEnded(exitStatus);
}

void RunTime::FinishWithReport(const RunTimeError& error) {
  PutShownFrame();
  std::string report = "\r\n";
  report += ErrorMessage(error.Number());
  report += " in ";
  report += "module ";
  report += kModuleName;
  report += " at address ";
  report += FormatLocation(error.Location());
  report += "\r\n";
  console_.WriteText(report);
  if (inputIsConsole_ && outputIsConsole_) {
    console_.WriteText("\r\nHit any key to return to system");
    std::this_thread::sleep_for(kPauseBeforeKeyWait);
    machine_.TakeInterrupts();
    while (pc::bios::TakeKeystroke(machine_)) {
    }
    WaitConsoleKey();
    console_.WriteText("\r\n");
  }
  EndRun(kRunTimeErrorExitStatus);
}

void RunTime::SetDisplayMode(std::int16_t mode) {
  PutShownFrame();
  if (mode != kGraphicsScreen || !machine_.HasGraphicsMode()) {
    ReportRunTimeError(ErrorNumber::IllegalFunctionCall);
  }
  if (machine_.VideoMode() != pc::kGraphicsMode)
    pc::bios::SetVideoMode(machine_, pc::kGraphicsMode);
  displayChanged_ = true;
  console_.Reset(ConsoleState{});
  console_.ClearBelowWindow();
}

void RunTime::SetTextCursor(std::int16_t row, std::int16_t column) {
  PutShownFrame();
  const ConsoleState& state = console_.State();
  if (row < 1 || row > state.rows || column < 1 || column > state.columns) {
    ReportRunTimeError(ErrorNumber::IllegalFunctionCall);
  }
  console_.SetCursor(row, column);
}

void RunTime::PrintNumber(float value) {
  PutShownFrame();
  console_.PrintNumber(value);
}

float RunTime::ReadTimer() {
  const TimeOfDay time = host_.LocalTimeOfDay();
  const std::int32_t minutes = time.hours * kMinutesPerHour + time.minutes;
  const std::int32_t seconds = minutes * kSecondsPerMinute + time.seconds;
  const std::int32_t hundredths = seconds * kHundredthsPerSecond + time.hundredths;
  return StoreFloat32(Divide(Real(hundredths), Real(kHundredthsPerSecond)));
}

PassReport RunTime::WithPortByte(PassReport report) const {
  report.port = machine_.LastKeyboardRead();
  return report;
}

void RunTime::ShowComposedFrame(std::span<const std::uint8_t, pc::kDisplayBytes> pixels,
                                const PassReport& report) {
  if (!displayShownWhileRunning_) {
    // Nobody else reads display memory while the program runs: the frame goes there only
    // when something of the services' own reads or writes it (PutShownFrame).
    unshownFrame_ = pixels.data();
    host_.PassComposed(report, pixels);
    return;
  }
  std::uint8_t* display = machine_.SegmentBase(pc::kDisplaySegment);
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  for (std::size_t offset = 0; offset < pixels.size(); offset += kWord) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels.data() + offset, kWord);
    pc::StoreRelaxed(reinterpret_cast<std::uint64_t*>(display + offset), word);
  }
  host_.PassComposed(report, DisplayFrame());
}

std::uint64_t RunTime::DisplayWrites() const {
  return machine_.DisplayWrites();
}

std::span<const std::uint8_t, pc::kDisplayBytes> RunTime::DisplayFrame() const {
  return std::span<const std::uint8_t, pc::kDisplayBytes>(machine_.SegmentBase(pc::kDisplaySegment),
                                                          pc::kDisplayBytes);
}

void RunTime::PutShownFrame() {
  if (unshownFrame_ == nullptr) return;
  // Only this thread reads display memory while the program runs: a plain copy.
  std::memcpy(machine_.SegmentBase(pc::kDisplaySegment), unshownFrame_, pc::kDisplayBytes);
  unshownFrame_ = nullptr;
}

void RunTime::SetByteSegment(std::uint16_t segment) {
  if (segment == pc::kDisplaySegment) PutShownFrame();
  segmentBase_ = machine_.SegmentBase(segment);
}

std::int16_t RunTime::ReadPort(std::uint16_t port) {
  if (port == static_cast<std::uint16_t>(pc::Port::KeyboardData)) host_.BeforeKeyboardRead();
  return machine_.In(port);
}

void RunTime::WritePort(std::uint16_t port, std::int32_t value) {
  machine_.Out(port, static_cast<std::uint8_t>(value));
}

std::string RunTime::WaitKey() {
  PutShownFrame();
  if (!inputIsConsole_) {
    const int byte = host_.ReadInputByte();
    if (byte < 0) EndProgram();
    return std::string(1, static_cast<char>(byte));
  }
  return WaitConsoleKey();
}

std::string RunTime::WaitConsoleKey() {
  for (;;) {
    machine_.TakeInterrupts();
    const std::optional<std::uint16_t> keystroke = pc::bios::TakeKeystroke(machine_);
    if (!keystroke) {
      host_.WaitForKeystroke();
      continue;
    }
    if (std::optional<std::string> text = KeystrokeText(*keystroke)) return *text;
  }
}

}  // namespace runtime
