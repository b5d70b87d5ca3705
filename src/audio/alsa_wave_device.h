#pragma once

#include <memory>
#include <string>

#include "audio/wave_device.h"

namespace quintora {

// Plays on an ALSA PCM, "default" unless told otherwise: the system's default
// output, which a person redirects in ~/.asoundrc. Opened for the device
// format (8-bit unsigned stereo at exactly 11025 Hz), with ALSA's plug layer
// converting where the hardware cannot; an underrun is recovered and counted.
// The output named "alsa" in the table of outputs.
std::unique_ptr<WaveDevice> makeAlsaWaveDevice(const std::string& pcmName = "default");

}  // namespace quintora
