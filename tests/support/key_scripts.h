// Key scripts a test expects to read: a failure to read one is the test's failure.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "host/run/key_script_reader.h"

namespace testing_support {

// The script's lines; none, and the failure's message among the test's failures, where it
// cannot be read.
inline host::KeyScript LoadedKeyScript(const std::filesystem::path& path) {
  host::Result<host::KeyScript> script = host::LoadKeyScript(path);
  if (!script) {
    ADD_FAILURE() << script.failure().message;
    return {};
  }
  return std::move(script).Release();
}

}  // namespace testing_support
