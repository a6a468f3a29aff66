// --help for people: the options in groups without the parser's own tags, the keys of the
// window and a pointer to the manual; and the nearest option to one that was mistyped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}  // namespace CLI

namespace host {

// Help's option groups, in the order --help shows them.
inline constexpr const char* kWalkingGroup = "Walking";
inline constexpr const char* kOutputsGroup = "Outputs";
inline constexpr const char* kWindowGroup = "Window (not with --headless)";
inline constexpr const char* kSpeedGroup = "Speed";
inline constexpr const char* kHelpGroup = "Help";

// Gives `app` the formatter, usage lines and footer of --help.
void FormatHelpForPeople(CLI::App& app);

// The refusal of `typed`, an argument starting with "--" that names no option of `app`, with
// the option it most likely meant ("did you mean --fullscreen?") when one is near enough.
std::string UnknownOptionMessage(const CLI::App& app, std::string_view typed);

// The refusal of `typed` when it is a dash and a letter that no option of `app` has, but one
// has in the other case ("-v" for "-V"), naming that one; none otherwise.
std::optional<std::string> UnknownShortOption(const CLI::App& app, std::string_view typed);

}  // namespace host
