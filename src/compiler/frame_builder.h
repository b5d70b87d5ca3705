#pragma once

namespace quintora {

struct Compilation;

// Merges the five voice buffers into frames at the arena's write cursor,
// computing every pitch index with the settings in force now, then empties
// the buffers and selects voice 0. Throws CompileError 8 when a frame would
// not fit in the arena.
void buildFrames(Compilation& compilation);

}  // namespace quintora
