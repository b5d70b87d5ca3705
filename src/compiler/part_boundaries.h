#pragma once

#include <cstdint>

namespace quintora {

struct Compilation;

// Fills the header at `offset` from the compiler state (waves placed by the
// voice layout in force now).
void fillPartHeader(Compilation& compilation, std::uint32_t offset);

// Lays out the list head, its empty frame list and the first header slot.
void startPartList(Compilation& compilation);

// Ends the part being compiled: flushes the voices, writes the terminator,
// links and fills its header and reserves the next header slot. Throws
// CompileError 8 when the arena is full.
void closePart(Compilation& compilation);

}  // namespace quintora
