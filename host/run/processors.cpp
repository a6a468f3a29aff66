#include "host/run/processors.h"

#include <sched.h>

#include <algorithm>

namespace host {

unsigned ProcessorsAvailable() {
#if defined(__EMSCRIPTEN__)
  return 1;  // the program's own thread is all there is
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
}

}  // namespace host
