// Files written whole beside their place and then renamed into it, so that a reader never sees
// half of one (the screenshots). Only a regular file is ever replaced: a symbolic link is
// followed to the file it leads to, and a directory, device, FIFO or socket is refused.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>

#include "host/common/failure.h"

namespace host {

// The regular file that writing `path` replaces or creates: `path` itself, or where its
// symbolic links lead. A path that names something no file can replace fails as bad input
// (kBadPath); one the system refuses (no such folder, no permission, ...) as an output that
// cannot be written. The message names the path as the user gave it.
Result<std::filesystem::path> ReplacementTarget(const std::filesystem::path& path);

// Writes the file at `path` whole through `write`, given the open file beside its target, and
// puts it in place. The failure's message names `path`: `write` returning false is "cannot
// write the image".
Result<void> ReplaceFile(const std::filesystem::path& path,
                         const std::function<bool(std::FILE*)>& write);

// Whether a file written at `path` by replacement can be put there: its target resolves and a
// file can be made beside it (made and removed at once).
Result<void> CheckReplaceable(const std::filesystem::path& path);

}  // namespace host
