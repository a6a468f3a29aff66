// How many processors this process may run on.
#pragma once

namespace host {

// The processors of this process's affinity mask (which taskset limits); at least 1.
unsigned ProcessorsAvailable();

}  // namespace host
