// The walk the benchmark plays, read from the first of its places that holds it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/common/failure.h"
#include "host/run/key_script_reader.h"

namespace host {

struct BundledWalk {
  KeyScript script;
  std::string hash;  // FNV-1a 64 of the file's bytes
};

// The walk at the first of `places` that can be opened; a failure (status 70, the install's
// fault) says where it looked, or what is wrong with the file found.
Result<BundledWalk> LoadBundledWalk(const std::vector<std::filesystem::path>& places);

}  // namespace host
