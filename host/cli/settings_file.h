// The settings file: the options a user always gives, kept as lines "name = value" named like
// the long options, read through CLI11's own config support. The command line wins over it.
//
//   # ~/.config/mazewalk/mazewalk.conf
//   scaling = integer
//   fullscreen = true
//   pace = 50
//
// Blank lines and lines starting with "#" are skipped, and a "#" after a blank ends a line's
// value; a value in double quotes is taken as it stands; "~/" at the start of a value is the
// home folder.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/failure.h"

namespace host {

// $XDG_CONFIG_HOME/mazewalk/mazewalk.conf, or ~/.config/mazewalk/mazewalk.conf without it;
// empty when neither gives an absolute path.
std::filesystem::path DefaultSettingsFile();

struct SettingsLine {
  std::size_t number = 0;  // from 1
  std::string name;
  std::string value;
  friend bool operator==(const SettingsLine&, const SettingsLine&) = default;
};

// The lines that hold a setting, in order; the failure's message starts with the line's
// number ("3: ...").
Result<std::vector<SettingsLine>> ParseSettings(std::istream& text);

// A bad line, its message complete: "FILE:LINE: what is wrong".
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// CLI11's reader of the file, for an app with the options the settings name. Each line is
// checked as the option would be on the command line (by `check`, given "name" and "value"),
// so that a bad one is refused with its file and line (SettingsError, thrown out of the
// parse). Settings of the window are left out of a headless run, and a setting whose option
// (or the option it stands in for: --window and --scale) is on the command line is left out.
class SettingsFile final : public CLI::Config {
 public:
  using Check = std::function<Result<void>(const std::string& name, const std::string& value)>;

  // `path`: the file being read, as CLI11 picked it from --config or its default.
  SettingsFile(const CLI::App& app, std::function<std::string()> path, Check check)
      : app_(app), path_(std::move(path)), check_(std::move(check)) {}

  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;
  // Never written.
  std::string to_config(const CLI::App*, bool, bool, std::string) const override { return {}; }

 private:
  bool Given(const std::string& name) const;

  const CLI::App& app_;
  std::function<std::string()> path_;
  Check check_;
};

}  // namespace host
