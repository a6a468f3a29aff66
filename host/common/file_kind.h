// A stat kind in words, for the messages that refuse a file by its kind.
#pragma once

#include <sys/types.h>

namespace host {

// "a regular file", "a directory", "a device", "a FIFO", "a socket" or "a symbolic link" (which
// lstat alone gives); "a file of no known kind" for anything else.
const char* KindOfFile(mode_t mode);

}  // namespace host
