// The timeline of a watched recording in words, for every host that shows one: playing or
// paused and the speed, the pass of how many, the time of how long at the pace (M:SS.s, or
// H:MM:SS.s from an hour on), and a bar of kTimelineCells cells filled as far as the pass shown
// is from the first to the last. Printable characters only, which the window's font draws: no
// fraction or block glyphs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/run/watch.h"

namespace host {

inline constexpr std::size_t kTimelineCells = 32;

// The two lines of words: "paused  1/4x", "pass 331 of 1159  0:09.4 of 0:33.0".
std::vector<std::string> TimelineWords(const WatchTimeline& timeline);
// The bar: '#' for the cells filled, '-' for the others.
std::string TimelineBar(const WatchTimeline& timeline);
// The words, then the bar.
std::vector<std::string> TimelineLines(const WatchTimeline& timeline);

}  // namespace host
