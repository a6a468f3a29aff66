/*
 * Builds the text that shows the settings in effect and the text of a starting settings file, and
 * writes the latter to disk. Both texts walk AllSettings(), so they list the same settings in the
 * same order. Writing goes in steps, folders, then the file, then its contents, and the first
 * failure ends it and comes back as a Failure with its exit status.
 */
#include "host/cli/private/settings_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "host/common/error_text.h"
#include "host/common/exit_status.h"

namespace host {
namespace {

// Where the sources start in --print-config's lines, past most settings and their values.
constexpr std::size_t kSourceColumn = 28;

// At least two blanks always follow the text. With column 28, a text of 17 characters gets 11
// blanks, one of 27 gets 2 and runs past the column. Testing size + 2 first also keeps the
// unsigned subtraction from wrapping on a longer text.
std::string PaddedTo(std::string text, std::size_t column) {
  text.append(text.size() + 2 > column ? 2 : column - text.size(), ' ');
  return text;
}

Failure CannotCreate(const std::filesystem::path& path, int number) {
  return {path.string() + ": cannot create: " + ErrorText(number), exit_status::kOutputFailed};
}

// Each missing folder of `folder`, from the top, as mkdir -p -m 700 would make it.
Result<void> MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    // EEXIST is what a folder already there gives, the root included, and its mode is left alone.
    // A plain file in the way passes here too, and fails at the next mkdir or at the open. An
    // empty `folder` makes nothing.
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return CannotCreate(made, errno);
  }
  return {};
}

Result<void> WriteAll(int descriptor, std::string_view text, const std::filesystem::path& path) {
  // write() may take only part of the text, so the loop drops what was taken and offers the rest;
  // a call interrupted before writing anything is repeated.
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      return Failure{path.string() + ": cannot write: " + ErrorText(errno),
                     exit_status::kOutputFailed};
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::string SettingsInEffect(const SettingsFile& file, NoFile noFile,
                             const std::function<std::string(const Setting&)>& valueOf) {
  std::string text = "# settings file: ";
  if (file.WasRead()) {
    text += file.Path();
  } else if (noFile == NoFile::NoneAsked) {
    text += "none (--no-config)";
  } else if (file.Path().empty()) {
    text += "none (neither XDG_CONFIG_HOME nor HOME is an absolute path to look in)";
  } else {
    text += "none at " + file.Path();
  }
  text += '\n';
  for (const Setting& setting : AllSettings()) {
    // An empty value means the option is unset: the line becomes "# name", still followed by its
    // source.
    const std::string value = valueOf(setting);
    const std::string shown = value.empty() ? "# " + std::string(setting.name)
                                            : std::string(setting.name) + " = " + value;
    text += PaddedTo(shown, kSourceColumn) + "# " + file.SourceOf(setting) + '\n';
  }
  return text;
}

std::string DefaultSettingsText() {
  std::string text =
      "# mazewalk's settings (man 5 mazewalk.conf): \"name = value\" a line, named like the\n"
      "# long options, each below at its default. The command line wins over them; a\n"
      "# headless run and the benchmark take only threads.\n";
  for (const Setting& setting : AllSettings()) {
    text += "\n# " + std::string(setting.about) + '\n';
    // A setting with no default stays commented out, so reading the file back leaves it unset.
    text += setting.byDefault.empty()
                ? "# " + std::string(setting.name) + " = " + std::string(setting.example) + '\n'
                : std::string(setting.name) + " = " + std::string(setting.byDefault) + '\n';
  }
  return text;
}

Result<void> WriteDefaultSettings(const std::filesystem::path& path) {
  MAZEWALK_TRY(MakeFolders(path.parent_path()));
  // O_EXCL: a file there, or a link (even one to nothing), stays as it is.
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // Told apart from other failures because its status is bad input, not a failed output.
  if (descriptor < 0 && errno == EEXIST) {
    return Failure{path.string() +
                       ": already exists, and is left as it is (edit it, or remove it to "
                       "write the default one)",
                   exit_status::kBadInput};
  }
  if (descriptor < 0) return CannotCreate(path, errno);
  Result<void> written = WriteAll(descriptor, DefaultSettingsText(), path);
  // close() runs whether or not the writing succeeded, and can itself report a late write error;
  // an earlier failure is kept over it.
  if (close(descriptor) != 0 && written) {
    written =
        Failure{path.string() + ": cannot write: " + ErrorText(errno), exit_status::kOutputFailed};
  }
  // A file cut short would be read as settings the user did not ask for.
  if (!written) unlink(path.c_str());
  return written;
}

}  // namespace host
