/*
 * Lays out the help that CLI11 prints and words the answers to mistyped options. CLI11 calls the
 * formatter's overrides while it builds the help; most of them take the text the library made, or
 * the option's own, and trim it to what a reader needs. The two message functions run after a
 * failed parse and look the typed word up among the app's registered options. Long names are
 * compared by edit distance and by their beginning, short ones by letter case alone.
 */
#include "host/cli/private/help_text.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <vector>

namespace host {
namespace {

// Descriptions get what the name column leaves: 80 - 25 = 55 characters a line.
constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kNameColumn = 25;  // "  --screenshot FILE.png" and two blanks

constexpr const char* kUsage =
    "Usage: mazewalk [OPTIONS]                           walk in a window\n"
    "       mazewalk --headless --script FILE [OPTIONS]  play a key script\n"
    "       mazewalk --benchmark [--repeat N]            measure the drawing speed\n";

// Broken into lines by hand, as this text does not go through Wrapped; a new line here has to keep
// to the width itself.
constexpr const char* kKeys =
    "Keys in the window (the first key shows the maze):\n"
    "  Up, Down               walk forward, backward (the keypad's arrows too)\n"
    "  Left, Right            turn\n"
    "  W, S, A, D             as Up, Down, Left, Right (unless --no-wasd)\n"
    "  Escape                 end the walk; the rate stays until one more key\n"
    "  Alt+Enter              full screen on or off\n"
    "  F12                    save a screenshot\n"
    "  F10                    the next window size (whole multiples of 320x240)\n"
    "  F11                    the next scaling (sharp, nearest, integer)\n"
    "Watching a recording played from a file (mazewalk FILE):\n"
    "  Space                  pause, play (from the first pass again at the last)\n"
    "  , and .                a pass back, on, while paused\n"
    "  - and +                slower, faster: 1/4 to 16 times the pace, then unpaced\n"
    "  Left, Right            3 seconds back, on (at the pace)\n"
    "  Down, Up               10 seconds back, on (Page Down and Page Up too)\n"
    "  Home, End              the first, the last pass\n"
    "  Enter                  take over: walk on from the pass shown\n"
    "A game controller, plugged in at any time:\n"
    "  D-pad, left stick      as the arrows\n"
    "  Start, B               as Escape\n"
    "  A                      while watching: pause, play\n"
    "  D-pad                  while watching: seek 3 s (left, right), 10 s (down, up)\n"
    "  LB, RB                 while watching: a pass back, on\n"
    "  Y                      while watching: take over\n"
    "\n"
    "Key scripts, traces, outputs and exit statuses: man mazewalk";

// `text` broken at blanks into lines of at most `width` characters, joined by line feeds.
std::string Wrapped(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::size_t lineLength = 0;
  // Reading word by word drops the original spacing: a run of blanks or a line feed in the text
  // counts as a single break.
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The 1 is the blank before the word. At width 10, "walk in a" holds 9 characters, and
    // "window" would make 16, so it starts a new line. A word longer than the width stays whole on
    // a line of its own; the test for a non-empty line keeps a blank line from coming before it.
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      wrapped += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      wrapped += ' ';
      ++lineLength;
    }
    wrapped += word;
    lineLength += word.size();
  }
  return wrapped;
}

// Overrides only the pieces of CLI11's formatter whose wording or spacing differs here; the rest
// of the layout stays the library's.
class HelpFormatter final : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(kNameColumn); }

  // The usage is fixed text, so a new way to call the program must be added to kUsage by hand.
  std::string make_usage(const CLI::App* /*app*/, std::string /*name*/) const override {
    return std::string("\n") + kUsage + "\n";
  }
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    // A flag's value when given ("--no-hints{false}") is the flag's business, not the reader's.
    for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{')) {
      const std::size_t close = name.find('}', open);
      // An unclosed brace would be found again on every turn, so the loop has to stop here.
      if (close == std::string::npos) break;
      name.erase(open, close - open + 1);
    }
    if (const std::size_t comma = name.find(','); comma != std::string::npos) {
      name.insert(comma + 1, " ");  // "-h, --help"
    }
    return name;
  }
  // A group's heading after one blank line, not two.
  std::string make_group(std::string group, bool positional,
                         std::vector<const CLI::Option*> options) const override {
    std::string text = CLI::Formatter::make_group(std::move(group), positional, options);
    return text.substr(text.front() == '\n' ? 1 : 0);
  }
  // The value's name alone: the checks, Needs and Excludes that CLI11 would add are said in
  // words in the description.
  std::string make_option_opts(const CLI::Option* option) const override {
    // A text set with option_text, as --config has, comes before the type's name.
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    // A flag takes no value, so nothing follows its name.
    if (option->get_type_size() == 0) return "";
    const std::string type = option->get_type_name();
    // CLI11 appends the names of checks after a colon, as in "TEXT:FILE", which becomes "TEXT".
    // Without a colon, find gives npos and the whole name is kept.
    return " " + type.substr(0, type.find(':'));
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrapped(option->get_description(), kLineWidth - kNameColumn);
  }
};

// The fewest insertions, deletions and substitutions of a character, and swaps of two
// neighbours, that turn `from` into `to` (optimal string alignment).
std::size_t EditDistance(std::string_view from, std::string_view to) {
  // distance[i][j] is the cost of turning the first i characters of `from` into the first j of
  // `to`; the extra row and column stand for the empty beginnings.
  std::vector<std::vector<std::size_t>> distance(from.size() + 1,
                                                 std::vector<std::size_t>(to.size() + 1));
  // To reach an empty text, every character is deleted; from an empty one, every character is
  // inserted.
  for (std::size_t i = 0; i <= from.size(); ++i) distance[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) distance[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t substitution = from[i - 1] == to[j - 1] ? 0 : 1;
      // In order: delete from `from`, insert from `to`, or substitute, which is free where the
      // characters match.
      distance[i][j] = std::min(
          {distance[i - 1][j] + 1, distance[i][j - 1] + 1, distance[i - 1][j - 1] + substitution});
      // Swapped neighbours cost 1 in place of two substitutions: "ab" to "ba" is distance[0][0] +
      // 1. The tests of i and j come first, because i - 2 and j - 2 would wrap around below zero.
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        distance[i][j] = std::min(distance[i][j], distance[i - 2][j - 2] + 1);
      }
    }
  }
  return distance[from.size()][to.size()];
}

}  // namespace

// Can be called before the last options are added, since the formatter reads them only when the
// help is made.
void FormatHelpForPeople(CLI::App& app) {
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(kKeys);
}

std::string UnknownOptionMessage(const CLI::App& app, std::string_view typed) {
  // The value is left out of the comparison and the message: "--trase=x" is looked up as
  // "--trase". Without "=", the whole text is the name.
  const std::string_view name = typed.substr(0, typed.find('='));
  // Near enough: a slip of a character in every three, or the start of one option's name.
  std::string nearest;
  std::size_t nearestDistance = 0;
  std::vector<std::string> startingSo;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& longName : option->get_lnames()) {
      const std::string candidate = "--" + longName;
      const std::size_t distance = EditDistance(name, candidate);
      // The allowance grows with the name, its dashes not counted: 1 for "pace" (4 / 3), 3 for
      // "screenshot" (10 / 3), and at least 1 for the shortest. Among equally near names the first
      // registered is kept.
      if (distance <= std::max<std::size_t>(1, longName.size() / 3) &&
          (nearest.empty() || distance < nearestDistance)) {
        nearest = candidate;
        nearestDistance = distance;
      }
      // Longer than 4 means at least three characters after the dashes, so that a shorter
      // beginning suggests nothing.
      if (name.size() > 4 && candidate.starts_with(name)) startingSo.push_back(candidate);
    }
  }
  // A beginning counts only when no name was near enough and just one name starts so. "--bench" is
  // 4 edits from "--benchmark", which allows 3, yet is still answered by it; "--screen" begins
  // several names and gets no suggestion.
  if (nearest.empty() && startingSo.size() == 1) nearest = startingSo.front();
  std::string message = "unknown option " + std::string(name);
  return nearest.empty() ? message + " (see --help)" : message + "; did you mean " + nearest + "?";
}

// Answers only when the same letter in the other case is an option; otherwise the empty result
// lets the caller go on to its next argument or CLI11's own message.
std::optional<std::string> UnknownShortOption(const CLI::App& app, std::string_view typed) {
  // Exactly a dash and one letter. The cast is needed because isalpha is undefined for a negative
  // char.
  if (typed.size() != 2 || typed[0] != '-' ||
      std::isalpha(static_cast<unsigned char>(typed[1])) == 0)
    return std::nullopt;
  const char letter = typed[1];
  const char other = static_cast<char>(std::isupper(static_cast<unsigned char>(letter))
                                           ? std::tolower(static_cast<unsigned char>(letter))
                                           : std::toupper(static_cast<unsigned char>(letter)));
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& shortName : option->get_snames()) {
      if (shortName == std::string(1, other)) {
        // "-v" is answered with "did you mean -V (--version)?". Naming the long form requires that
        // an option with a short name has a long one as well.
        return "unknown option " + std::string(typed) + "; did you mean -" + shortName + " (--" +
               option->get_lnames().front() + ")?";
      }
    }
  }
  return std::nullopt;
}

}  // namespace host
