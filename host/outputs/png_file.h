// Screenshots as 8-bit indexed PNG files: the pixel bytes exactly as in display memory, the
// colour table as the palette, and the 4:3 shape of the 320 x 200 screen as the pixel aspect.
#pragma once

#include <filesystem>

#include "host/common/failure.h"
#include "host/picture/display_snapshot.h"

namespace host {

// Writes a new file beside the target first and renames it into place, so a reader never sees
// half a file; a symbolic link is written through to its target, and a directory, device, FIFO
// or socket is refused. The failure's message names `path`.
Result<void> WriteIndexedPng(const std::filesystem::path& path, const DisplaySnapshot& snapshot);

}  // namespace host
