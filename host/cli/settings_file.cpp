#include "host/cli/private/settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include "host/common/exit_status.h"
#include "host/common/file_kind.h"
#include "host/common/plain_text.h"
#include "host/common/quoted_excerpt.h"
#include "host/common/text_lines.h"

namespace host {
namespace {

// The defaults are the options' own (the written file read back gives them, as the tests check).
constexpr std::array kSettings = {
    Setting{.name = "pace",
            .runs = SettingRuns::Window,
            .byDefault = "35",
            .about = "passes per second in the window, 0.01 to 1000000, or max for no pacing"},
    Setting{.name = "threads",
            .runs = SettingRuns::Every,
            .byDefault = "auto",
            .about = "threads that draw each pass, 1 to 256, or auto for every processor it may "
                     "run on"},
    Setting{.name = "scaling",
            .runs = SettingRuns::Window,
            .byDefault = "sharp",
            .about = "how the screen's pixels are enlarged: sharp, nearest or integer"},
    Setting{.name = "fullscreen",
            .runs = SettingRuns::Window,
            .byDefault = "false",
            .about = "start in full screen (Alt+Enter leaves it): true or false"},
    Setting{.name = "window",
            .runs = SettingRuns::Window,
            .standsFor = "scale",
            .example = "1280x960",
            .about = "the window's size, 320x240 to 8192x8192 (default: the largest that fits)"},
    Setting{.name = "scale",
            .runs = SettingRuns::Window,
            .standsFor = "window",
            .example = "4",
            .about = "or a window of N times 320x240 pixels, N from 1 to 16"},
    Setting{.name = "screenshot-dir",
            .runs = SettingRuns::Window,
            .example = "~/Pictures",
            .about = "the existing folder where F12 saves screenshots (default: mazewalk/ in the "
                     "pictures folder, made on first use)"},
    Setting{.name = "hints",
            .runs = SettingRuns::Window,
            .byDefault = "true",
            .about = "the keys' hints over the picture: true or false"},
    Setting{.name = "wasd",
            .runs = SettingRuns::Window,
            .byDefault = "true",
            .about = "W, A, S and D as the Up, Left, Down and Right arrows: true or false"},
};

std::string SettingNames() {
  std::string names;
  for (const Setting& setting : kSettings) {
    names += (names.empty() ? "" : ", ") + std::string(setting.name);
  }
  return names;
}

// The value after "=": quoted (in double or single quotes), or up to a "#" that starts it or
// follows a blank.
std::optional<std::string> ValueOf(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
    const std::size_t closing = text.find(text.front(), 1);
    if (closing == std::string_view::npos) return std::nullopt;
    const std::string_view rest = Trimmed(text.substr(closing + 1));
    if (!rest.empty() && rest.front() != '#') return std::nullopt;
    return std::string(text.substr(1, closing - 1));
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '#' && (at == 0 || IsBlank(text[at - 1])))
      return std::string(Trimmed(text.substr(0, at)));
  }
  return std::string(text);
}

// Longer files are refused unread past this, so that no file can make the reader hold more (a
// settings file is a few short lines; a path in one is at most a line).
constexpr std::size_t kLargestFile = 65536;
constexpr char kDelete = 0x7F;

// Why `content`, a setting's line without its blanks at either end, cannot be one, if it holds a
// control character: a value holding one would reach its option cut short (a NUL) or a terminal
// as a command. A tab is a blank. `line` is the whole line, to count the byte from.
std::optional<std::string> ControlCharacterIn(std::string_view content, std::string_view line) {
  for (std::size_t at = 0; at < content.size(); ++at) {
    const char c = content[at];
    if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == kDelete) {
      return "a control character, " + QuotedExcerpt(content.substr(at, 1)) + ", at byte " +
             std::to_string(static_cast<std::size_t>(content.data() - line.data()) + at + 1) +
             " of the line";
    }
  }
  return std::nullopt;
}

std::string WithHomeFolder(const std::string& value) {
  const char* home = std::getenv("HOME");
  if (!value.starts_with("~/") || home == nullptr || home[0] != '/') return value;
  return std::string(home) + value.substr(1);
}

}  // namespace

std::span<const Setting> AllSettings() {
  return kSettings;
}

const Setting* SettingNamed(std::string_view name) {
  for (const Setting& setting : kSettings) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

std::filesystem::path DefaultSettingsFile() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder;
  if (configHome != nullptr && configHome[0] == '/') {
    folder = configHome;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return folder / "mazewalk" / "mazewalk.conf";
}

Result<std::vector<SettingsLine>> ParseSettings(std::istream& text) {
  std::vector<SettingsLine> settings;
  std::size_t number = 0;
  std::size_t bytes = 0;
  std::string line;
  while (ReadLine(*text.rdbuf(), line, bytes, kLargestFile)) {
    ++number;
    const auto bad = [&](const std::string& why) {
      return Failure{std::to_string(number) + ": " + why, exit_status::kBadInput};
    };
    if (bytes > kLargestFile) {
      return bad("the settings file is longer than " + std::to_string(kLargestFile) + " bytes");
    }
    // Measured before the byte-order mark is taken off, as the line was read.
    if (line.size() > kLongestLine) return bad(LineTooLong(line));
    const Result<std::string_view> checked = LineContent(line, number == 1, "the settings file");
    if (!checked) return bad(checked.failure().message);
    const std::string_view content = *checked;
    if (content.empty() || content.front() == '#') continue;
    if (const std::optional<std::string> control = ControlCharacterIn(content, line)) {
      return bad(*control);
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      return bad("expected \"name = value\", found " + QuotedExcerpt(content));
    }
    const std::string name(Trimmed(content.substr(0, equals)));
    if (SettingNamed(name) == nullptr) {
      return bad(QuotedExcerpt(name) + " is no setting; the settings are " + SettingNames());
    }
    const std::optional<std::string> value = ValueOf(content.substr(equals + 1));
    if (!value) return bad(name + ": a quoted value must end with its quote and the line");
    if (value->empty()) return bad(name + ": no value after \"=\"");
    settings.push_back({number, name, *value});
  }
  return settings;
}

bool SettingsFile::Given(const std::string& name) const {
  const CLI::Option* option = app_.get_option_no_throw("--" + name);
  return option != nullptr && option->count() > 0;
}

std::string SettingsFile::Admit(const std::string& path) const {
  if (Given("no-config")) return {};  // as in Read
  // Looked at, not opened: opening a FIFO to read waits for a writer.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
    return {};
  }
  // The null device reads as an empty file at once: "--config /dev/null", no settings.
  struct stat null {};
  if (S_ISCHR(status.st_mode) && stat("/dev/null", &null) == 0 && null.st_rdev == status.st_rdev) {
    return {};
  }
  refused_ = Failure{path + ": is " + KindOfFile(status.st_mode) + ", not a regular file",
                     exit_status::kBadInput};
  return refused_->message;
}

std::vector<CLI::ConfigItem> SettingsFile::from_config(std::istream& input) const {
  lines_.clear();
  taken_.clear();
  Result<std::vector<CLI::ConfigItem>> taken = Read(input);
  if (!taken) {
    refused_ = std::move(taken).TakeFailure();
    return {};
  }
  return std::move(taken).Take();
}

Result<std::vector<CLI::ConfigItem>> SettingsFile::Read(std::istream& input) const {
  // --config FILE with --no-config: refused once the command line is checked.
  if (Given("no-config")) return std::vector<CLI::ConfigItem>{};
  const std::string path = path_();
  const Result<std::vector<SettingsLine>> parsed = ParseSettings(input);
  if (!parsed) return Failure{path + ":" + parsed.failure().message, exit_status::kBadInput};
  // Every line is checked, also those this run leaves out: a bad file is refused whatever
  // the command line.
  for (const SettingsLine& line : *parsed) {
    const std::string value = WithHomeFolder(line.value);
    if (const Result<void> checked = check_(line.name, value); !checked) {
      return Failure{path + ":" + std::to_string(line.number) + ": " + checked.failure().message,
                     exit_status::kBadInput};
    }
  }
  read_ = true;
  lines_ = *parsed;
  // The benchmark's pace is its own, and it opens no window.
  windowless_ = Given("headless") || Given("benchmark");
  for (const SettingsLine& line : *parsed) {
    const Setting& setting = *SettingNamed(line.name);
    if (windowless_ && setting.runs == SettingRuns::Window) continue;
    if (Given(line.name) || (!setting.standsFor.empty() && Given(std::string(setting.standsFor))))
      continue;
    // A later line replaces an earlier one of the same setting, or of the one it stands for.
    std::erase_if(taken_, [&](const SettingsLine& taken) {
      return taken.name == line.name || taken.name == setting.standsFor;
    });
    taken_.push_back({line.number, line.name, WithHomeFolder(line.value)});
  }
  std::vector<CLI::ConfigItem> taken;
  for (const SettingsLine& line : taken_) taken.push_back({{}, line.name, {line.value}});
  return taken;
}

std::string SettingsFile::SourceOf(const Setting& setting) const {
  const auto lineOf = [&](std::string_view name) {
    return std::find_if(taken_.begin(), taken_.end(),
                        [&](const SettingsLine& line) { return line.name == name; });
  };
  const std::string path = path_();
  const auto place = [&](const SettingsLine& line) {
    return path + ":" + std::to_string(line.number);
  };
  if (const auto taken = lineOf(setting.name); taken != taken_.end()) return place(*taken);
  // The file's last line of the setting, which this run leaves out.
  const auto last = std::find_if(lines_.rbegin(), lines_.rend(), [&](const SettingsLine& line) {
    return line.name == setting.name;
  });
  std::string source = Given(std::string(setting.name)) ? "command line" : "default";
  if (last == lines_.rend()) return source;
  if (windowless_ && setting.runs == SettingRuns::Window) {
    return source + "; " + place(*last) + " is for the window only";
  }
  if (Given(std::string(setting.name))) return source + ", over " + place(*last);
  if (const auto other = lineOf(setting.standsFor); other != taken_.end()) {
    return source + "; " + place(*last) + " gives way to " + place(*other);
  }
  return source + "; " + place(*last) + " gives way to --" + std::string(setting.standsFor);
}

}  // namespace host
