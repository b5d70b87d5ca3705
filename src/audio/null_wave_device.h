#pragma once

#include <memory>

#include "audio/wave_device.h"

namespace quintora {

// A device that takes every block at once and plays nothing: for silent runs
// (QUINTORA_OUTPUT=null), tests and benchmarks. It counts what it was given as
// heard.
std::unique_ptr<WaveDevice> makeNullWaveDevice();

}  // namespace quintora
