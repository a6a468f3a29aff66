// How many threads an output's work on other threads (base/ordered_work.h) takes by default.
#pragma once

namespace host {

// One fewer than the processors, at most `most`; none in the WebAssembly build, where a thread
// would need a web worker started before the run.
unsigned DefaultWorkers(unsigned most);

}  // namespace host
