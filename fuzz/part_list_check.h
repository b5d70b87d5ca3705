#pragma once

#include <string>

#include "score/compiled_score.h"

namespace quintora {

// Checks every promise that a compiled score makes to the sound tables and
// the mixer, which trust them without a check of their own:
//  - the part list runs from the list head at offset 0 along `next` to 0, each
//    header wholly inside the arena, no header visited twice (no cycle);
//  - the list head is empty and has the initial settings, and at least one
//    part follows it;
//  - every header's frame list is ended by a terminator whose whole 6-byte
//    slot lies inside the arena;
//  - durations 1..254, pitch indices 0, 1..71 or 73..88, waves 0..4, tempo
//    1..127, tempo unit 1, 2, 4, 8 or 16;
//  - each waveform definition has form 0 or 1 and parameters 0..15.
// Returns a description of the first broken promise, empty when all hold.
std::string brokenPromise(const CompiledScore& score);

}  // namespace quintora
