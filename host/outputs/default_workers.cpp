/*
 * Sizes worker pools from the processor count: 8 processors with `most` 16 give 7.
 */
#include "host/outputs/default_workers.h"

#include <algorithm>

#include "host/run/processors.h"

namespace host {

unsigned DefaultWorkers(unsigned most) {
#if defined(__EMSCRIPTEN__)
  static_cast<void>(most);
  return 0;
#else
  return std::min(ProcessorsAvailable() - 1, most);
#endif
}

}  // namespace host
