// --print-config and --write-config: the settings in effect and where each came from, and a
// settings file with every setting at its default, to start one from.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "host/cli/private/settings_file.h"
#include "host/common/failure.h"

namespace host {

// Why no settings file was read, for a run that read none.
enum class NoFile { Looked, NoneAsked };

// --print-config's text: the file read (or where one was looked for), then a line for each
// setting, "name = value" with its source as a comment; a setting without a value is a comment
// line of its name. `valueOf` gives the value in effect, empty for none.
std::string SettingsInEffect(const SettingsFile& file, NoFile noFile,
                             const std::function<std::string(const Setting&)>& valueOf);

// The file --write-config writes: a comment line on each setting, then the setting at its
// default (commented out, with an example, for one whose default is no value).
std::string DefaultSettingsText();

// Writes DefaultSettingsText() to `path`, making its folders (private to the user, as a
// configuration folder is) where they are missing. A file already there, or a link, is left as
// it is and refused (status 2); a folder or file that cannot be made, status 4.
Result<void> WriteDefaultSettings(const std::filesystem::path& path);

}  // namespace host
