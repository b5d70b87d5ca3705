#pragma once

#include <memory>
#include <string>

#include "audio/wave_device.h"

namespace quintora {

// The system's own sound output, where a person expects a player to sound:
// the default output device of the platform. `name` picks another output
// where the platform names its outputs; empty for the default. Each platform's
// backend file defines it; the build links exactly one.
std::unique_ptr<WaveDevice> makeSystemWaveDevice(const std::string& name = {});

}  // namespace quintora
