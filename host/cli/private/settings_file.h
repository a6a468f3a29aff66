// The settings file: the options a user always gives, kept as lines "name = value" named like
// the long options, read through CLI11's own config support. The command line wins over it.
//
//   # ~/.config/mazewalk/mazewalk.conf
//   scaling = integer
//   fullscreen = true
//   pace = 50
//
// Blank lines and lines starting with "#" are skipped, and a "#" after a blank ends a line's
// value; a value in double or single quotes is taken as it stands, without them (files
// written like TOML quote their strings); "~/" at the start of a value is the home folder. The file
// is UTF-8 or ASCII text (a UTF-8 byte-order mark is skipped, as in a key script), at most 65536
// bytes in lines of at most 4096 bytes, and no control character but a tab in a setting's line: a
// refusal then shows the input escaped and short.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/failure.h"

namespace host {

// $XDG_CONFIG_HOME/mazewalk/mazewalk.conf, or ~/.config/mazewalk/mazewalk.conf without it;
// empty when neither gives an absolute path.
std::filesystem::path DefaultSettingsFile();

// Which runs a setting is for: the window's, or every run (a headless run, and the benchmark,
// take their keys and pace from the command line alone, the same wherever they run).
enum class SettingRuns { Window, Every };

// A setting of the file, and what the file --write-config writes says of it.
struct Setting {
  std::string_view name = {};  // its option's long name
  SettingRuns runs = SettingRuns::Window;
  std::string_view standsFor = {};  // another setting that this one replaces, or none
  // The value in effect without the setting; none (empty) where the option is then unset, and
  // the written file shows `example` commented out instead.
  std::string_view byDefault = {};
  std::string_view example = {};
  std::string_view about = {};  // the written file's comment on it
};

// Every setting, in the order the written file and --print-config list them.
std::span<const Setting> AllSettings();
const Setting* SettingNamed(std::string_view name);

struct SettingsLine {
  std::size_t number = 0;  // from 1
  std::string name;
  std::string value;
  friend bool operator==(const SettingsLine&, const SettingsLine&) = default;
};

// The lines that hold a setting, in order; the failure's message starts with the line's
// number ("3: ..."). No more of `text` is read than the longest file allowed, and one byte.
Result<std::vector<SettingsLine>> ParseSettings(std::istream& text);

// CLI11's reader of the file, for an app with the options the settings name. Each line is
// checked as the option would be on the command line (by `check`, given "name" and "value"),
// so that a bad one is refused with its file and line (Refused()). Settings of the window are
// left out of a headless run, and a setting whose option (or the option it stands in for:
// --window and --scale) is on the command line is left out. The settings of the window are left
// out of the benchmark too.
class SettingsFile final : public CLI::Config {
 public:
  using Check = std::function<Result<void>(const std::string& name, const std::string& value)>;

  // `path`: the file being read, as CLI11 picked it from --config or its default.
  SettingsFile(const CLI::App& app, std::function<std::string()> path, Check check)
      : app_(app), path_(std::move(path)), check_(std::move(check)) {}

  // For --config's check, before CLI11 opens the file: a FIFO, a device or a socket (or a link
  // to one) is refused unopened, as it would hold the run until written to, or be read without
  // end; the refusal is then Refused() and its message given to CLI11. What is missing or a
  // directory is CLI11's to judge.
  std::string Admit(const std::string& path) const;

  // None for a file refused.
  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;
  // Never written.
  std::string to_config(const CLI::App*, bool, bool, std::string) const override { return {}; }

  // For --print-config, once the command line is parsed: whether a file was read, its path
  // (the one looked for, when none was read), and where the value of setting `name` came from:
  // "command line", "FILE:LINE" or "default", with the file's line left out, if there is one.
  bool WasRead() const { return read_; }
  std::string Path() const { return path_(); }
  std::string SourceOf(const Setting& setting) const;

  // Once CLI11 has read the file: why it was refused, if it was, its message complete
  // ("FILE:LINE: what is wrong", status 2). A refusal comes before anything CLI11 finds wrong
  // after reading the file, which it goes on to check as if it held no settings.
  const std::optional<Failure>& Refused() const { return refused_; }

 private:
  bool Given(const std::string& name) const;
  Result<std::vector<CLI::ConfigItem>> Read(std::istream& input) const;

  const CLI::App& app_;
  std::function<std::string()> path_;
  Check check_;
  // CLI11 reads the file through a const call that can give no failure back.
  mutable std::optional<Failure> refused_;
  mutable bool read_ = false;
  mutable std::vector<SettingsLine> lines_;  // every setting's line of the file read
  mutable std::vector<SettingsLine> taken_;  // the lines this run takes
  mutable bool windowless_ = false;          // a run that takes no setting of the window
};

}  // namespace host
