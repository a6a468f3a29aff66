/*
 * Sizes thread counts from the scheduler's affinity mask.
 */
#include "host/common/processors.h"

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

unsigned DefaultWorkers(unsigned most) {
#if defined(__EMSCRIPTEN__)
  static_cast<void>(most);
  return 0;
#else
  // The subtraction is unsigned and relies on at least 1 processor: 1 gives 0 workers, but 0 would
  // wrap and give `most`.
  return std::min(ProcessorsAvailable() - 1, most);
#endif
}

}  // namespace host
