// The three colour ramps in entries 0 ... 191 of the colour table.
#pragma once

namespace runtime {
class RunTime;
}

namespace world {

// 577 port writes: the write index 0, then red, green, blue of entries 0 ... 191.
void ProgramPalette(runtime::RunTime& rt);

}  // namespace world
