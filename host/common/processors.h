// How many processors this process may run on, and so how many threads its work takes: every
// count of threads in the hosts starts here.
#pragma once

namespace host {

// The processors of this process's affinity mask (which taskset limits); at least 1.
unsigned ProcessorsAvailable();

// How many threads an output's work on other threads (base/ordered_work.h) takes by default:
// one fewer than the processors, at most `most`; none in the WebAssembly build, where a thread
// would need a web worker started before the run.
unsigned DefaultWorkers(unsigned most);

}  // namespace host
