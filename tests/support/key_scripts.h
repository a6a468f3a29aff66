// Key scripts a test expects to read: a failure to read one is the test's failure.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "host/run/key_script_reader.h"

namespace testing_support {

// The script's lines, read as the hosts read it; those before a fault, and the failure's
// message among the test's failures, where it cannot be read.
inline host::KeyScript LoadedKeyScript(const std::filesystem::path& path) {
  host::KeyScript script;
  host::Result<std::unique_ptr<host::KeyScriptLines>> lines = host::OpenKeyScript(path);
  if (!lines) {
    ADD_FAILURE() << lines.failure().message;
    return script;
  }
  while (true) {
    const host::NextKeyScriptLine line = (*lines)->Next();
    if (!line) {
      ADD_FAILURE() << line.failure().message;
      return script;
    }
    if (!*line) return script;
    script.lines.push_back(**line);
  }
}

}  // namespace testing_support
