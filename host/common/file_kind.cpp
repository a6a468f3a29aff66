/*
 * Tests the mode's type bits in turn; the results are string literals, so a caller has nothing to
 * free.
 */
#include "host/common/file_kind.h"

#include <sys/stat.h>

namespace host {

const char* KindOfFile(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a file of no known kind";
}

}  // namespace host
